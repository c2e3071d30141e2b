// Number words: the dispatch and its errors, the digit-text entry points, the
// shared decomposition helpers, and one table of readings per language
// (cardinals, ordinals, years, fractional numbers, the max_value boundary).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <map>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "number_words.h"

namespace {

using lexon::number_words;
using lexon::number_words_as_double;
using lexon::number_words_as_int;

// These two values sit on the largest number the converters read as words: 10^9 for es and pt,
// 10^12 for en, de and pt_br. Adding one to the right constant switches the reading to single
// digits. The long long type keeps 2 * kTenPow9 from overflowing an int.
constexpr long long kTenPow9 = 1000000000LL;
constexpr long long kTenPow12 = 1000000000000LL;

// The words for each digit of the text, each followed by a space.
std::string digitWords(const std::string& digits, const std::vector<std::string>& words) {
  // The text may hold only '0' to '9', because the character minus '0' is used as an index without
  // a check. The space after the last word is kept on purpose, since the digit readings end that
  // way: "10" gives "one zero ".
  std::string out;
  for (char c : digits) out += words[static_cast<size_t>(c - '0')] + " ";
  return out;
}

// The position in each of these tables is the digit itself, so the order can't change and each
// needs ten entries.
const std::vector<std::string> kEnDigits = {"zero", "one", "two",   "three", "four",
                                            "five", "six", "seven", "eight", "nine"};
const std::vector<std::string> kEsDigits = {"cero",  "uno",  "dos",   "tres", "cuatro",
                                            "cinco", "seis", "siete", "ocho", "nueve"};
const std::vector<std::string> kDeDigits = {"null", "eins",  "zwei",   "drei", "vier",
                                            "fünf", "sechs", "sieben", "acht", "neun"};
// Used for both pt and pt_br, whose digit words are the same.
const std::vector<std::string> kPtDigits = {"zero",  "um",   "dois", "três", "quatro",
                                            "cinco", "seis", "sete", "oito", "nove"};

// One call of number_words: to names the form ("cardinal", "ordinal" or "year") and value is the
// number passed with it.
struct Case {
  const char* to;
  long long value;
  std::string expected;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run lists each wrong row. The streamed
// language, form and value tell the rows apart.
void expectReadings(const std::string& language, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(number_words(language, c.value, c.to), c.expected) << language << " " << c.to << " " << c.value;
}

struct DoubleCase {
  double value;
  std::string expected;
};

// Passing a double selects the fractional overload. The form is fixed because fractional input
// accepts no ordinal or year.
void expectFractions(const std::string& language, const std::vector<DoubleCase>& cases) {
  for (const DoubleCase& c : cases)
    EXPECT_EQ(number_words(language, c.value, "cardinal"), c.expected) << language << " " << c.value;
}

TEST(NumberWordsEnglish, ReadsCardinalsOrdinalsYearsAndFractions) {
  // 10^12 + 1 is the first English number past the word range. The reading ends in "one ", so the
  // ordinal row cuts those four characters and appends "first".
  const std::string maxPlusOne = digitWords("1000000000001", kEnDigits);
  // Years from 1066 to 2010 are read as two pairs, 1984 as 19 and 84, with "oh" before a single
  // low digit. 2000, 2005, 800 and 99 read like cardinals instead. A negative year drops its minus
  // and gains BC. For LLONG_MIN the digit words already end in a space, so two blanks stand before
  // BC.
  expectReadings(
      "en",
      {
          {"cardinal", 0, "zero"},
          {"cardinal", 1, "one"},
          {"cardinal", 21, "twenty-one"},
          {"cardinal", 101, "one hundred and one"},
          {"cardinal", 234, "two hundred and thirty-four"},
          {"cardinal", 1100, "one thousand, one hundred"},
          {"cardinal", 1234, "one thousand, two hundred and thirty-four"},
          {"cardinal", 2000000, "two million"},
          {"cardinal", kTenPow9, "one billion"},
          {"cardinal", kTenPow12, "one thousand billion"},
          {"cardinal", kTenPow12 + 1, maxPlusOne},
          {"cardinal", -1, "minus one"},
          {"cardinal", LLONG_MIN, "minus " + digitWords("9223372036854775808", kEnDigits)},
          {"ordinal", 0, "zeroth"},
          {"ordinal", 1, "first"},
          {"ordinal", 5, "fifth"},
          {"ordinal", 12, "twelfth"},
          {"ordinal", 13, "thirteenth"},
          {"ordinal", 20, "twentieth"},
          {"ordinal", 21, "twenty-first"},
          {"ordinal", 90, "ninetieth"},
          {"ordinal", 92, "ninety-second"},
          {"ordinal", 100, "one hundredth"},
          {"ordinal", 1000000, "one millionth"},
          // Digit by digit: the ending goes onto the last digit, no trailing space.
          {"ordinal", kTenPow12 + 1, maxPlusOne.substr(0, maxPlusOne.size() - 4) + "first"},
          {"year", 1984, "nineteen eighty-four"},
          {"year", 1905, "nineteen oh-five"},
          {"year", 1900, "nineteen hundred"},
          {"year", 1066, "ten sixty-six"},
          {"year", 2010, "twenty ten"},
          {"year", 2000, "two thousand"},
          {"year", 2005, "two thousand and five"},
          {"year", 800, "eight hundred"},
          {"year", 99, "ninety-nine"},
          {"year", 12000, "twelve thousand"},
          {"year", -44, "forty-four BC"},
          {"year", -1, "one BC"},
          // The most negative value has no 64-bit magnitude: read digit by digit.
          {"year", LLONG_MIN, digitWords("9223372036854775808", kEnDigits) + " BC"},
      });
  // The word "point" appears only when a nonzero digit survives within the seven places. 7.0 and
  // 0.00000001 therefore read as whole numbers, while the inner zero of 2.05 is kept. -0.5 shows
  // that the sign is not lost with a zero integer part. 2147483647 is the largest integer part
  // accepted.
  expectFractions("en", {
                            {3.14, "three point one four"},
                            {2.05, "two point zero five"},
                            {7.0, "seven"},
                            {0.00000001, "zero"},
                            {2.5, "two point five"},
                            // Cut after seven places, not rounded.
                            {0.123456789, "zero point one two three four five six seven"},
                            {-2.5, "minus two point five"},
                            {-0.5, "minus zero point five"},
                            {2147483647.0, "two billion, one hundred and forty-seven million, four hundred and "
                                           "eighty-three thousand, six hundred and forty-seven"},
                        });
}

TEST(NumberWordsSpanish, ReadsCardinalsOrdinalsYearsAndFractions) {
  // 10^18 is a one and eighteen zeros, far past the Spanish word range, so its cardinal is read
  // digit by digit. The expected ordinal drops the last space of this string because that reading
  // is trimmed.
  const std::string eighteenZeros = digitWords("000000000000000000", kEsDigits);
  // Spanish leaves the word range right after 10^9, a thousand times earlier than English. The
  // rows also cover words that depend on what follows: 100 is cien alone and before mil, but
  // ciento in 101. The ordinal of zero is an empty string, not an error.
  expectReadings("es",
                 {
                     {"cardinal", 0, "cero"},
                     {"cardinal", 16, "dieciseis"},
                     {"cardinal", 26, "veintiséis"},
                     {"cardinal", 31, "treinta y uno"},
                     {"cardinal", 100, "cien"},
                     {"cardinal", 101, "ciento uno"},
                     {"cardinal", 200, "doscientos"},
                     {"cardinal", 500, "quinientos"},
                     {"cardinal", 700, "setecientos"},
                     {"cardinal", 999, "novecientos noventa y nueve"},
                     {"cardinal", 1001, "mil uno"},
                     {"cardinal", 2000, "dos mil"},
                     {"cardinal", 100000, "cien mil"},
                     {"cardinal", 1000000, "un millón"},
                     {"cardinal", 2000000, "dos millones"},
                     {"cardinal", kTenPow9, "mil millones"},
                     {"cardinal", kTenPow9 + 1, digitWords("1000000001", kEsDigits)},
                     {"cardinal", -5, "menos cinco"},
                     {"ordinal", 0, ""},
                     {"ordinal", 1, "primero"},
                     {"ordinal", 3, "tercero"},
                     {"ordinal", 10, "décimo"},
                     {"ordinal", 11, "décimoprimero"},
                     {"ordinal", 12, "décimosegundo"},
                     {"ordinal", 13, "décimo tercero"},
                     {"ordinal", 20, "vigésimo"},
                     {"ordinal", 21, "vigésimo primero"},
                     {"ordinal", 42, "quadragésimo segundo"},
                     {"ordinal", 100, "centésimo"},
                     {"ordinal", 101, "centésimo primero"},
                     {"ordinal", 1000, "milésimo"},
                     {"ordinal", 1001, "milésimo primero"},
                     {"ordinal", 1500, "milésimo quingentésimo"},
                     {"ordinal", 2000, "dosmilésimo"},
                     {"ordinal", 1000000, "millonésimo"},
                     {"ordinal", 2000000, "dosmillonésimo"},
                     // No stem for 10^18: the cardinal, trimmed.
                     {"ordinal", 1000000000000000000LL, "uno " + eighteenZeros.substr(0, eighteenZeros.size() - 1)},
                     {"year", 1984, "mil novecientos ochenta y cuatro"},
                     {"year", 2000, "dos mil"},
                 });
  // The zero after the point must be spoken, or 2.05 would read like 2.5.
  expectFractions("es", {{2.5, "dos punto cinco"}, {2.05, "dos punto cero cinco"}});
}

TEST(NumberWordsGerman, ReadsCardinalsOrdinalsYearsAndFractions) {
  // German glues everything below a million into one word and sets the millions apart, as 1500000
  // shows. The years 1100, 1900 and 1990 count in hundreds, while 1066 and 2000 read as cardinals.
  // Ordinals take -te up to twelve here and -ste from twenty on. A bare 100 or 1000 loses its
  // "ein" in the ordinal, but 101 keeps it.
  expectReadings("de",
                 {
                     {"cardinal", 0, "null"},
                     {"cardinal", 1, "eins"},
                     {"cardinal", 21, "einundzwanzig"},
                     {"cardinal", 99, "neunundneunzig"},
                     {"cardinal", 100, "einhundert"},
                     {"cardinal", 101, "einhunderteins"},
                     {"cardinal", 200, "zweihundert"},
                     {"cardinal", 2021, "zweitausendeinundzwanzig"},
                     {"cardinal", 1000000, "eine Million"},
                     {"cardinal", 1500000, "eine Million fünfhunderttausend"},
                     {"cardinal", 2000000, "zwei Millionen"},
                     {"cardinal", kTenPow9, "eine Milliard"},
                     {"cardinal", 2 * kTenPow9, "zwei Milliarden"},
                     {"cardinal", kTenPow12, "eintausend Milliarden"},
                     {"cardinal", kTenPow12 + 1, digitWords("1000000000001", kDeDigits)},
                     {"cardinal", -5, "minus fünf"},
                     {"ordinal", 1, "erste"},
                     {"ordinal", 2, "zweite"},
                     {"ordinal", 3, "dritte"},
                     {"ordinal", 7, "siebte"},
                     {"ordinal", 8, "achte"},
                     {"ordinal", 12, "zwölfte"},
                     {"ordinal", 20, "zwanzigste"},
                     {"ordinal", 21, "einundzwanzigste"},
                     {"ordinal", 30, "dreißigste"},
                     {"ordinal", 100, "hundertste"},
                     {"ordinal", 101, "einhunderterste"},
                     {"ordinal", 1000, "tausendste"},
                     {"ordinal", 1000000, "millionste"},
                     {"ordinal", 2000000, "zweimillionste"},
                     {"ordinal", 2 * kTenPow9, "zweimilliardste"},
                     {"ordinal", kTenPow9, "eine milliardte"},
                     {"year", 1990, "neunzehnhundertneunzig"},
                     {"year", 1900, "neunzehnhundert"},
                     {"year", 1100, "elfhundert"},
                     {"year", 800, "achthundert"},
                     {"year", 2000, "zweitausend"},
                     {"year", 2023, "zweitausenddreiundzwanzig"},
                     {"year", 1066, "eintausendsechsundsechzig"},
                     {"year", 50, "fünfzig"},
                     // Negative years read as the negative cardinal.
                     {"year", -1990, "minus eintausendneunhundertneunzig"},
                 });
  expectFractions("de", {{3.5, "drei Komma fünf"}});
}

TEST(NumberWordsPortuguese, ReadsEuropeanCardinalsOrdinalsYearsAndFractions) {
  // European Portuguese has no own word for 10^9 and reads it as mil milhões, which is also the
  // last number read as words. Both 10^9 + 1 and 2 * 10^9 fall back to digits. "e" joins a round
  // hundred to the thousands (1100), but not a hundred with more after it (1114). The LLONG_MIN
  // row carries two blanks before "antes", as digitWords ends in a space.
  expectReadings("pt",
                 {
                     {"cardinal", 0, "zero"},
                     {"cardinal", 16, "dezasseis"},
                     {"cardinal", 21, "vinte e um"},
                     {"cardinal", 100, "cem"},
                     {"cardinal", 101, "cento e um"},
                     {"cardinal", 110, "cento e dez"},
                     {"cardinal", 200, "duzentos"},
                     {"cardinal", 1001, "mil e um"},
                     {"cardinal", 1100, "mil e cem"},
                     {"cardinal", 1114, "mil cento e catorze"},
                     {"cardinal", 1000000, "um milhão"},
                     {"cardinal", 2000000, "dois milhões"},
                     {"cardinal", kTenPow9, "mil milhões"},
                     {"cardinal", kTenPow9 + 1, digitWords("1000000001", kPtDigits)},
                     {"cardinal", 2 * kTenPow9, digitWords("2000000000", kPtDigits)},
                     {"ordinal", 0, ""},
                     {"ordinal", 1, "primeiro"},
                     {"ordinal", 11, "décimo primeiro"},
                     {"ordinal", 21, "vigésimo primeiro"},
                     {"ordinal", 100, "centésimo"},
                     {"ordinal", 101, "centésimo primeiro"},
                     {"ordinal", 1000, "milésimo"},
                     {"ordinal", 1001, "milésimo primeiro"},
                     {"ordinal", 2000, "segundo milésimo"},
                     {"ordinal", 1000000, "milionésimo"},
                     {"ordinal", 2000000, "segundo milionésimo"},
                     {"ordinal", kTenPow9, "milésimo milionésimo"},
                     {"year", -1, "um antes de Cristo"},
                     {"year", 1984, "mil novecentos e oitenta e quatro"},
                     {"year", LLONG_MIN, digitWords("9223372036854775808", kPtDigits) + " antes de Cristo"},
                 });
  expectFractions("pt", {{2.5, "dois vírgula cinco"}});
}

TEST(NumberWordsPortuguese, ReadsBrazilianCardinalsOrdinalsYearsAndFractions) {
  // The Brazilian table repeats many European inputs so that the differences stand out: dezesseis
  // for dezasseis, a comma after mil in 1114 and 1984, and bilhão for 10^9. With that extra word
  // the range reaches 10^12, so 10^9 + 1 is still read as words here.
  expectReadings("pt_br",
                 {
                     {"cardinal", 0, "zero"},
                     {"cardinal", 16, "dezesseis"},
                     {"cardinal", 17, "dezessete"},
                     {"cardinal", 19, "dezenove"},
                     {"cardinal", 18, "dezoito"},
                     {"cardinal", 21, "vinte e um"},
                     {"cardinal", 100, "cem"},
                     {"cardinal", 101, "cento e um"},
                     {"cardinal", 110, "cento e dez"},
                     {"cardinal", 200, "duzentos"},
                     {"cardinal", 1001, "mil e um"},
                     {"cardinal", 1100, "mil e cem"},
                     {"cardinal", 1114, "mil, cento e catorze"},
                     {"cardinal", 1000000, "um milhão"},
                     {"cardinal", 2000000, "dois milhões"},
                     {"cardinal", kTenPow9, "um bilhão"},
                     {"cardinal", kTenPow9 + 1, "um bilhão e um"},
                     {"cardinal", 2 * kTenPow9, "dois bilhões"},
                     {"cardinal", kTenPow12, "mil bilhões"},
                     {"cardinal", kTenPow12 + 1, digitWords("1000000000001", kPtDigits)},
                     {"ordinal", 0, ""},
                     {"ordinal", 1, "primeiro"},
                     {"ordinal", 1001, "milésimo primeiro"},
                     {"ordinal", 1000000, "milionésimo"},
                     {"ordinal", kTenPow9, "bilionésimo"},
                     {"year", -1, "um antes de Cristo"},
                     {"year", 1984, "mil, novecentos e oitenta e quatro"},
                 });
  expectFractions("pt_br", {{2.5, "dois vírgula cinco"}});
}

TEST(NumberWords, MaxValueReadsAsWordsAndOneMoreDigitByDigit) {
  // The readings above the limit are written out in full and not built with digitWords, so a
  // mistake in that helper can't hide one in the converters.
  struct MaxCase {
    const char* language;
    unsigned long long maxValue;
    std::string aboveMax;  // the reading of maxValue + 1
  };
  const MaxCase cases[] = {
      {"en", 1000000000000ULL, "one zero zero zero zero zero zero zero zero zero zero zero one "},
      {"es", 1000000000ULL, "uno cero cero cero cero cero cero cero cero uno "},
      {"de", 1000000000000ULL, "eins null null null null null null null null null null null eins "},
      {"pt", 1000000000ULL, "um zero zero zero zero zero zero zero zero um "},
      {"pt_br", 1000000000000ULL, "um zero zero zero zero zero zero zero zero zero zero zero um "},
  };
  for (const MaxCase& c : cases) {
    // Pins the limit itself, so that moving it fails here and not just through a changed reading.
    EXPECT_EQ(lexon::getConverter(c.language)->get_max_value(), c.maxValue) << c.language;
    const std::string atMax = number_words(c.language, static_cast<long long>(c.maxValue), "cardinal");
    // A digit-by-digit reading ends in a space and a reading in words does not, so the last
    // character alone tells which route the limit value took.
    EXPECT_NE(atMax.back(), ' ') << c.language << ": " << atMax;
    const std::string above = number_words(c.language, static_cast<long long>(c.maxValue + 1), "cardinal");
    EXPECT_EQ(above, c.aboveMax) << c.language;
  }
}

TEST(NumberWords, DispatchNormalisesOnlyCaseAndRejectsUnknownNamesFirst) {
  EXPECT_EQ(number_words("EN", 7LL, "cardinal"), "seven");
  EXPECT_EQ(number_words("PT_BR", 16LL, "cardinal"), "dezesseis");
  // The overload that starts with the value takes the form second and the language last, the
  // reverse of the one above. All three strings look alike to the compiler, so a swap shows up
  // only at run time.
  EXPECT_EQ(number_words(7LL, "cardinal", "de"), "sieben");
  EXPECT_EQ(number_words(2.5, "cardinal", "en"), "two point five");

  struct ErrorCase {
    std::string language;
    std::string to;
    bool fractional;
    std::string message;
  };
  // The pair "fr" and "bogus" is wrong twice and must report the language, which proves the order
  // of the checks. A hyphen or a leading blank in the language is not repaired, and the form,
  // unlike the language, is case-sensitive: "Cardinal" is refused.
  const ErrorCase cases[] = {
      {"pt-br", "cardinal", false, "invalid 'lang'"}, {" en", "cardinal", false, "invalid 'lang'"},
      {"fr", "cardinal", false, "invalid 'lang'"},    {"fr", "bogus", false, "invalid 'lang'"},
      {"fr", "cardinal", true, "invalid 'lang'"},     {"en", "Cardinal", false, "invalid 'to'"},
      {"en", "", false, "invalid 'to'"},              {"en", "ordinal", true, "invalid 'to'"},
      {"en", "year", true, "invalid 'to'"},
  };
  for (const ErrorCase& c : cases) {
    try {
      if (c.fractional)
        number_words(c.language, 1.5, c.to);
      else
        number_words(c.language, 1LL, c.to);
      // Reached only when the call returned normally. Without it a missing exception would let the
      // row pass unnoticed.
      ADD_FAILURE() << "no error for [" << c.language << "] [" << c.to << "]";
    } catch (const std::runtime_error& error) {
      // The whole message is compared, because both errors share the type runtime_error and differ
      // in their text alone.
      EXPECT_EQ(std::string(error.what()), c.message) << "[" << c.language << "] [" << c.to << "]";
    }
  }
  EXPECT_THROW(lexon::getConverter("xx"), std::runtime_error);
}

TEST(NumberWords, DigitTextsOfTenBytesOrMoreAreReadDigitByDigit) {
  struct TextCase {
    bool fractional;
    std::string digits;
    std::string to;
    std::string expected;
  };
  // The length in bytes picks the route before the form matters: nine digits are parsed and read
  // as words, ten are read digit by digit even for ordinal and year. Short texts follow the rules
  // of the standard parsers, so leading blanks are skipped and "12abc" stops at 12. "1.10" loses
  // its last zero by becoming a double.
  const TextCase cases[] = {
      {false, "100000000", "cardinal", "one hundred million"},
      {false, "1000000000", "cardinal", digitWords("1000000000", kEnDigits)},
      {false, "1000000000", "ordinal", digitWords("1000000000", kEnDigits)},
      {false, "1000000000", "year", digitWords("1000000000", kEnDigits)},
      {false, "12abc", "cardinal", "twelve"},
      {false, " -5", "cardinal", "minus five"},
      {false, "21", "ordinal", "twenty-first"},
      {false, "1984", "year", "nineteen eighty-four"},
      {true, "1.10", "cardinal", "one point one"},
      {true, "2.05", "cardinal", "two point zero five"},
      // Eleven bytes: digit by digit, the point skipped. The seven-place reading
      // of this number belongs to the double form only.
      {true, "0.123456789", "cardinal", digitWords("0123456789", kEnDigits)},
      {true, "0.1234567", "cardinal", "zero point one two three four five six seven"},
  };
  for (const TextCase& c : cases) {
    // Both entry points share one table. The flag picks the one for fractional texts, and the
    // expected strings show the same length rule in both.
    const std::string got = c.fractional ? number_words_as_double("en", c.digits, c.to)
                                         : number_words_as_int("en", c.digits, c.to);
    EXPECT_EQ(got, c.expected) << c.digits << " " << c.to;
  }
  EXPECT_EQ(number_words("en", 0.123456789, "cardinal"), "zero point one two three four five six seven");
  // Characters that aren't digits are skipped without an error, the minus included, so a text
  // without digits yields an empty string.
  EXPECT_EQ(lexon::digitByDigit("en", "1-2"), "one two ");
  EXPECT_EQ(lexon::digitByDigit("en", "abc"), "");
  EXPECT_EQ(lexon::digitByDigit("de", ""), "");
}

TEST(NumberWords, BadDigitTextsAndNonFiniteValuesRaise) {
  // Returns the text of the exception, or "no error" when the call comes back, so a missing throw
  // fails the comparison with a clear value.
  auto message = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_THROW(number_words_as_int("en", "abc", "cardinal"), std::invalid_argument);
  // The bare name "stoll" is what libstdc++ puts into this exception. Other standard libraries
  // word it differently, so this check, like those for "stod", depends on the library in use.
  EXPECT_EQ(message([] { number_words_as_int("en", "abc", "cardinal"); }), "stoll");
  EXPECT_THROW(number_words_as_double("en", "abc", "cardinal"), std::invalid_argument);
  EXPECT_EQ(message([] { number_words_as_double("en", "abc", "cardinal"); }), "stod");
  // Five bytes is short enough to be parsed, and 10^999 is beyond the range of a double, so the
  // parser itself reports the overflow.
  EXPECT_THROW(number_words_as_double("en", "1e999", "cardinal"), std::out_of_range);
  EXPECT_EQ(message([] { number_words_as_double("en", "1e999", "cardinal"); }), "stod");

  // The standard parser accepts these three words as valid doubles, so no parse error stops them.
  // They have to be refused afterwards, as they have no digits to read.
  for (const char* text : {"inf", "-inf", "nan"}) {
    EXPECT_THROW(number_words_as_double("en", text, "cardinal"), std::invalid_argument) << text;
    EXPECT_EQ(message([text] { number_words_as_double("en", text, "cardinal"); }), "number is not finite");
  }
  EXPECT_THROW(number_words("en", std::numeric_limits<double>::infinity(), "cardinal"), std::invalid_argument);
  EXPECT_THROW(number_words("en", std::nan(""), "cardinal"), std::invalid_argument);
  // 2147483648 is one more than the largest 32-bit signed integer, which the English table still
  // reads as words. The larger values make sure the range is checked before any narrowing, which
  // could turn them into a wrong but plausible number.
  for (double big : {2147483648.0, 9e9, -3e9, 1e300}) {
    EXPECT_THROW(number_words("en", big, "cardinal"), std::out_of_range) << big;
    EXPECT_EQ(message([big] { number_words("en", big, "cardinal"); }), "integer part out of range");
  }
  // Three bytes long, so the text is parsed and not read digit by digit. It then meets the same
  // range check as a double passed directly.
  EXPECT_THROW(number_words_as_double("de", "9e9", "cardinal"), std::out_of_range);
}

TEST(NumberWords, DecompositionAndFoldOfTwoHundredThirtyFour) {
  auto converter = lexon::getConverter("en");
  // 234 splits into what stands before the hundred, the hundred, and the rest of 34. Nested groups
  // keep their parts in children, while a leaf holds its words and value.
  const auto entries = converter->splitnum(234);
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_EQ(entries[0].children.size(), 2u);  // group(one, two)
  EXPECT_EQ(entries[0].children[1].words, "two");
  EXPECT_EQ(entries[1].words, "hundred");
  EXPECT_EQ(entries[1].value, 100u);
  ASSERT_EQ(entries[2].children.size(), 3u);  // group(one, thirty, group(one, four))
  EXPECT_EQ(entries[2].children[1].words, "thirty");
  ASSERT_EQ(entries[2].children[2].children.size(), 2u);
  EXPECT_EQ(entries[2].children[2].children[1].words, "four");
  // The fold multiplies and adds while it joins the words: 2 times 100, plus 30 and 4, gives 234.
  // The value comes back with the text, so an error in the structure shows even if the words look
  // right.
  const auto [words, value] = converter->clean(entries);
  EXPECT_EQ(words, "two hundred and thirty-four");
  EXPECT_EQ(value, 234u);

  // Zero still gets the leading "one", as other numbers do, and is not an empty list. The fold has
  // to drop that "one", since the cardinal reads plain "zero".
  const auto zero = converter->splitnum(0);
  ASSERT_EQ(zero.size(), 2u);
  EXPECT_EQ(zero[0].words, "one");
  EXPECT_EQ(zero[1].words, "zero");
}

TEST(NumberWords, SplitInflectAndTwoPartReadings) {
  struct SplitCase {
    std::string text;
    std::string separator;
    std::vector<std::string> expected;
  };
  // A separator at the end adds no empty piece, but one at the start or a doubled one does. Empty
  // input gives one empty string and not an empty list, so a caller can read the first piece
  // without a check. A separator may be longer than one character.
  const SplitCase splits[] = {
      {"a b ", " ", {"a", "b"}},       {" a", " ", {"", "a"}},          {"a  b", " ", {"a", "", "b"}},
      {"abc", " ", {"abc"}},           {"", " ", {""}},                 {"hundred/s", "/", {"hundred", "s"}},
      {"x--y", "--", {"x", "y"}},
  };
  for (const SplitCase& c : splits) EXPECT_EQ(lexon::split(c.text, c.separator), c.expected) << c.text;

  auto en = lexon::getConverter("en");
  // The part after the slash is a plural ending: 1 takes only the stem, 2 takes both joined. A
  // text without a slash is returned as it is, whatever the number.
  EXPECT_EQ(en->inflect(1, "hundred/s"), "hundred");
  EXPECT_EQ(en->inflect(2, "hundred/s"), "hundreds");
  EXPECT_EQ(en->inflect(2, "hundred"), "hundred");

  struct TwoPartCase {
    long long high, low;
    std::string highText, lowText, joining;
    bool longForm, lowAsCardinal;
    std::string expected;
  };
  // The unit texts and the joining word appear only in the long form, so the same 2 and 5 read as
  // "two five" without it. A low part of zero vanishes together with its unit and the "and", and
  // two zeros leave nothing. With lowAsCardinal off, the low part is written as two digits, so 5
  // becomes "05".
  const TwoPartCase parts[] = {
      {19, 84, "hundred/s", "", "", true, true, "nineteen hundreds eighty-four"},
      {1, 1, "dollar/s", "cent/s", "and", true, true, "one dollar and one cent"},
      {2, 5, "dollar/s", "cent/s", "and", true, true, "two dollars and five cents"},
      {2, 5, "dollar/s", "cent/s", "and", false, true, "two five"},
      {2, 0, "dollar/s", "cent/s", "and", true, true, "two dollars"},
      {20, 5, "", "", "", true, false, "twenty 05"},
      {0, 0, "dollar/s", "cent/s", "and", true, true, ""},
  };
  for (const TwoPartCase& c : parts)
    EXPECT_EQ(en->_to_splitnum(c.high, c.low, c.highText, c.lowText, c.joining, c.longForm, c.lowAsCardinal),
              c.expected)
        << c.high << " " << c.low;

  auto de = lexon::getConverter("de");
  // gen_high_numwords is reached through the European base class, hence the cast. The pointer owns
  // nothing and is valid only as long as the converter held by de.
  auto* eu = dynamic_cast<lexon::NumberWords_EU*>(de.get());
  ASSERT_NE(eu, nullptr);
  // Both lists are walked from the back, with the first one running fastest: b and a before y,
  // then b and a before x. The third list follows unchanged, so the largest number words come
  // first.
  EXPECT_EQ(eu->gen_high_numwords({"a", "b"}, {"x", "y"}, {"L"}),
            (std::vector<std::string>{"by", "ay", "bx", "ax", "L"}));
  // With nothing to combine, the second list is left out as well and just the low words remain.
  EXPECT_EQ(eu->gen_high_numwords({}, {"x"}, {"L", "M"}), (std::vector<std::string>{"L", "M"}));
  EXPECT_EQ(lexon::merge_vectors<std::string>({"a"}, {"b", "c"}), (std::vector<std::string>{"a", "b", "c"}));

  const std::map<int, std::string> table = {{1, "one"}};
  EXPECT_EQ(lexon::map_get_throw(table, 1), "one");
  try {
    // A missing key must raise and not insert an entry, as operator[] on a map would. The result
    // is unused because only the exception matters.
    lexon::map_get_throw(table, 2);
    ADD_FAILURE() << "no error for a missing key";
  } catch (const lexon::key_not_found_exception& error) {
    EXPECT_STREQ(error.what(), "key not found");
  }
}

// The shared converters read exactly as a fresh converter per call would.
TEST(NumberWords, SharedConvertersReadLikeFreshOnesAcrossThreads) {
  const char* languages[] = {"en", "es", "de", "pt", "pt_br"};
  std::vector<long long> values;
  // 0 to 2100 takes in the irregular small numbers and the change of year style around 2000.
  for (long long v = 0; v <= 2100; ++v) values.push_back(v);
  // The extra values lie on both sides of a million, beyond the limit of es and pt but within that
  // of the others (987654321012), and below zero.
  for (long long v : {999999LL, 1000001LL, 123456789LL, 987654321012LL, -42LL}) values.push_back(v);

  for (const char* language : languages) {
    auto fresh = lexon::getConverter(language);
    for (long long v : values) {
      // ASSERT_EQ stops at the first mismatch, since over two thousand values in five languages
      // could otherwise flood the output.
      ASSERT_EQ(number_words(language, v, "cardinal"), fresh->to_cardinal(v)) << language << " " << v;
      // For -42 the cast wraps to 2^64 - 42, so this also checks that number_words converts a
      // negative value in the same way before reading its ordinal.
      ASSERT_EQ(number_words(language, v, "ordinal"), fresh->to_ordinal(static_cast<unsigned long long>(v)))
          << language << " " << v;
      ASSERT_EQ(number_words(language, v, "year"), fresh->to_year(v, "", true)) << language << " " << v;
    }
  }

  // The expected readings are made on one thread before the others start and are only read
  // afterwards, so they need no lock. The outer index follows the order of languages and the inner
  // one is the number.
  std::vector<std::vector<std::string>> expected;
  for (const char* language : languages) {
    expected.emplace_back();
    for (long long v = 0; v < 3000; ++v) expected.back().push_back(number_words(language, v, "ordinal"));
  }
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write the same element. The size has to match the
  // number of threads started below.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop changes it while the threads run. The rest is captured by
    // reference, so the threads must be joined before these locals go out of scope.
    threads.emplace_back([&, t] {
      // Each thread starts at its own number and steps by seven. Threads 0 to 6 together cover
      // every value below 3000, and thread 7 walks the numbers of thread 0 again from 7 on, so
      // some readings are requested by two threads at once. Three rounds give them more chances to
      // overlap.
      for (int round = 0; round < 3; ++round)
        for (size_t l = 0; l < std::size(languages); ++l)
          for (long long v = t; v < 3000; v += 7)
            if (number_words(languages[l], v, "ordinal") != expected[l][static_cast<size_t>(v)]) ++mismatches[t];
    });
  }
  // The join also makes the counters visible to this thread, so they may be read only after it.
  // Checking them here keeps the test macros out of the workers.
  for (auto& thread : threads) thread.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
