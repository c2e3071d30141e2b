// Spanish number passes: signs, fractions, decimal commas, slash pairs and
// clock times with seconds, each handler on its own pattern; the start test
// of each pass finds exactly the matches of the whole-text substitution; and
// long runs of digits and separators are read without error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringUtils.h"
#include "engines/en/normalizer_shared.h"
#include "engines/es/es_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;

namespace nz = lexon::es::normalizer;
namespace ns = lexon::normalizer_shared;

TEST(EsNumberPasses, SignsBeforeADigitAreRead) {
  expectPass(nz::traps_sign, nz::norm_sign,
             {
                 {"-5", "menos 5"},
                 {"+5", "más 5"},
                 {"\u22125", "menos 5"},
                 {"a -30 y +2.5", "a menos 30 y más 2.5"},
                 // Not a sign: inside a word, before no digit, or a range.
                 {"10-20", "10-20"},
                 {"- 5", "- 5"},
                 {"-x", "-x"},
                 {"x+5", "x+5"},
             });
}

TEST(EsNumberPasses, FractionCharactersAreRead) {
  expectPass(nz::traps_fraction_char, nz::norm_fraction_char,
             {
                 {"½", "un medio"},
                 {"¼ ¾", "un cuarto tres cuartos"},
                 {"⅓ ⅔ ⅛ ⅝ ⅒", "un tercio dos tercios un octavo cinco octavos un décimo"},
                 {"1½", "uno y medio"},
                 {"2¾,", "dos y tres cuartos,"},
                 {"10⅕.", "diez y un quinto."},
                 {"3 ¾", "tres y tres cuartos"},
                 {"3\n¾", "3\ntres cuartos"},
                 // Glued to a word on either side, it is not a number.
                 {"x½", "x½"},
                 {"½x", "½x"},
             });
}

TEST(EsNumberPasses, DecimalCommaBeforeOneOrTwoDigits) {
  expectPass(nz::traps_decimal_comma, nz::norm_decimal_comma,
             {
                 {"0,5", "cero coma cinco"},
                 {"12,5.", "doce coma cinco."},
                 {"28,79", "veintiocho coma siete nueve"},
                 {"12,0", "doce"},
                 // Thousands grouped with points before a decimal comma.
                 {"1.234,56", "mil doscientos treinta y cuatro coma cinco seis"},
                 {"10.000,5.", "diez mil coma cinco."},
                 // Ten characters or more keep the decimal comma: the whole
                 // part is read as a number (from ten digits on digit by
                 // digit), the decimals digit by digit.
                 {"12345678,9", "doce millones trescientos cuarenta y cinco mil seiscientos setenta y ocho coma nueve"},
                 {"1234567890,25", "uno dos tres cuatro cinco seis siete ocho nueve cero coma dos cinco"},
                 // Three digits after a comma are a thousands group; a comma
                 // before a further ",digit" belongs to a list.
                 {"1,000", "1,000"},
                 {"1,2,3", "1,2,3"},
                 {"1,234", "1,234"},
                 {"1.234", "1.234"},
                 {"1.23,4", "1.23,4"},
             });
  const std::vector<Case> numbers = {
      {"12,5", "doce coma cinco"},   {"1,250", "mil doscientos cincuenta"}, {"1,5", "uno coma cinco"},
      {"1.250,5", "mil doscientos cincuenta coma cinco"},
      {"1,250.5", "mil doscientos cincuenta punto cinco"}, {"3", "tres"},
      {"1,234,567.80", "un millón doscientos treinta y cuatro mil quinientos sesenta y siete punto ocho"},
  };
  for (const Case& c : numbers) EXPECT_EQ(nz::readNumber(c.input), c.expected) << "input: " << c.input;
}

TEST(EsNumberPasses, DecadesReadAsTheirNumber) {
  expectPass(nz::traps_decade, nz::norm_decade,
             {
                 {"los 90s", "los 90"},
                 {"Los '80s", "Los 80"},
                 {"años 70's,", "años 70,"},
                 {"LOS 1990s", "LOS 1990"},
                 // Only after "los" or "años", and only a number ending in 0.
                 {"en 90s", "en 90s"},
                 {"los 95s", "los 95s"},
                 {"los 90", "los 90"},
             });
  const std::vector<Case> cases = {
      {"los '90", "los noventa"},
      {"en el '85", "en el ochenta y cinco"},
      {"los 90s", "los noventa"},
      {"corre 90s", "corre noventa segundos"},
      // Three digits are no year: the apostrophe is only a quotation mark.
      {"'hola' '123", "'hola' ciento veintitrés"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

TEST(EsNumberPasses, SlashPairsAreDatesFractionsOrTwoNumbers) {
  expectPass(nz::traps_slash_pair, nz::norm_slash_pair,
             {
                 // After "el", "del" or "al", a day and a month.
                 {"el 15/6", "el quince de junio"},
                 {"Del 1/12", "Del uno de diciembre"},
                 {"al\u00a03/3", "al\u00a0tres de marzo"},
                 {"el 05/01.", "el cinco de enero."},
                 // A simple fraction.
                 {"3/4", "tres cuartos"},
                 {"1/2", "un medio"},
                 {"10/3", "diez tercios"},
                 // No day and month after the article: the fraction or the numbers.
                 {"el 32/12", "el treinta y dos doce"},
                 {"el 1/13", "el uno trece"},
                 {"el 2/3", "el dos de marzo"},
                 // Any other pair: the two numbers.
                 {"24/7", "veinticuatro siete"},
                 {"50/50", "cincuenta cincuenta"},
                 {"0/5", "cero cinco"},
                 {"123/4567", "ciento veintitrés cuatro mil quinientos sesenta y siete"},
                 // Not a pair standing as a word.
                 {"x1/2", "x1/2"},
                 {"1/2x", "1/2x"},
                 {"1/2/", "1/2/"},
                 {"miel 1/2", "miel un medio"},
             });
}

TEST(EsNumberPasses, PipelineReadsTheNewForms) {
  const std::vector<Case> cases = {
      {"Es la 10:30.", "Es las diez y treinta , "},
      {"a las 13:15", "a la una y quince"},
      {"-5 °C", "menos cinco grados centígrados"},
      {"12,5 %", "doce coma cinco por ciento "},
      {"28,79 €", "veintiocho coma siete nueve euros"},
      {"$1,50", "uno coma cinco dólares"},
      {"12,50 EUR", "doce coma cinco euros"},
      {"7,5 m", "siete coma cinco metros"},
      {"el 15/6", "el quince de junio"},
      {"-3/4", "menos tres cuartos"},
      {"1½ kg", "uno y medio kg"},
      {"10:30:45", "las diez y treinta con cuarenta y cinco segundos"},
      // A date with a year stays the numeric date pass's.
      {"1/2/05", "el uno de febrero de cinco"},
      {"Costó 1.234,56 €", "Costó mil doscientos treinta y cuatro coma cinco seis euros"},
      {"1.000,5 kg", "mil coma cinco kilogramos"},
      // A point without a decimal comma stays a decimal point.
      {"1.000", "uno"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

struct Pass {
  const char* name;
  const lexon::RegexWrapper& pattern;
  ns::StartTest start;
};

std::u32string marked(const lexon::Match& m) { return U"<" + static_cast<std::u32string>(m.group()) + U">"; }

TEST(EsNumberPasses, StartTestsMissNoMatch) {
  const std::vector<std::string> texts = {
      "Llega el 15/6, al 3/3 y DEL 1/2; 24/7 50/50 x1/2 1/2x 1/2/05 el  3/4 el\u00a05/5 el\n6/6 el x 7/7",
      "-5 +5 \u22125 10-20 a -3 x+4 - 5 -x --5 +-5 \u00a0-7 \u2028+8 \U00012028-9",
      "½ 1½ 12¾, x½ ½x 3 ⅓ ⅞. \u00a0⅔ \u2028¼ 1 ½",
      "0,5 12,5. 28,79 € 1,000 1,2,3 12,345 1,5% 7,5 km 12,50 EUR $1,50 \u00a01,5 x1,5 1,50,000",
      "10:30:45 la 13:15:01 las 1:00:00PM 9:30:4 24:00:00 LA 10:30 la\u017f 9:00",
      "el el 1/2 al al 3/4 del del 5/6 el",
      "1.234,56 € 1.000,5 kg 10.000,00% $1.234,5 1.234,567 1.23,4 12.345.678,90 USD",
      "los 90s Los '80s años 70's LOS 1990s en 90s los 95s '90 '85 x'90 '123 '9 años\u00a0'60s los\n80s",
      "",
  };
  const std::vector<Pass> passes = {
      {"sign", nz::traps_sign, nz::startsSign},
      {"fraction character", nz::traps_fraction_char, nz::startsFractionChar},
      {"slash pair", nz::traps_slash_pair, nz::startsSlashPair},
      {"decimal comma", nz::traps_decimal_comma, ns::starts::numberAtWordStart},
      {"decade", nz::traps_decade, nz::startsDecade},
      {"year apostrophe", nz::traps_year_apostrophe, nz::startsYearApostrophe},
      {"hours", nz::traps_hours, ns::starts::esClock},
      {"bidirectional", nz::traps_bidirectional_symbols, ns::starts::percentOrNumber},
      {"SI", nz::traps_SI, ns::starts::unit},
      {"currency", nz::traps_currency, ns::starts::esCurrency},
      {"currency long", nz::traps_currency_long, ns::starts::currencyCode},
  };
  for (const Pass& pass : passes) {
    for (const std::string& utf8 : texts) {
      const std::u32string text = StringUtils::u8_to_u32(utf8);
      std::u32string fast = text;
      ns::passAt(pass.pattern, fast, pass.start, lexon::MatchCallbackU32(marked));
      const std::u32string plain = pass.pattern.sub(lexon::MatchCallbackU32(marked), text);
      EXPECT_EQ(StringUtils::u32_to_u8(fast), StringUtils::u32_to_u8(plain)) << pass.name << " on: " << utf8;
    }
  }
}

// Runs of about 10,000 characters of digits joined by one separator, long
// grouped numbers before a sign or a unit, and long amounts and lists: each is normalised without
// an error (the regular-expression library would report running out of its
// stack as an exception) and leaves no digit behind.
TEST(EsNumberPasses, LongRunsOfDigitsAndSeparators) {
  std::vector<std::string> texts;
  for (const char* separator : {".", ",", " ", ":", "/", "-"}) {
    for (const char* digits : {"1", "12", "123", "1234"}) {
      std::string text = digits;
      while (text.size() < 10000) text += std::string(separator) + digits;
      texts.push_back(text);
    }
  }
  std::string groups;
  for (int i = 0; i < 2500; ++i) groups += ",000";
  for (const std::string& text : {"1" + groups, "$1" + groups, "1" + groups + " km", "1" + groups + "%",
                                  "1" + groups + " USD", "1" + groups + ".5", "1,5" + groups})
    texts.push_back(text);
  // Long French amounts and lists, as Spanish text may hold them too.
  std::string points = "1", amounts, commas = "1,5", list;
  for (int i = 0; i < 2500; ++i) {
    points += ".000";
    commas += ",500";
    list += "100 ";
  }
  for (int i = 0; i < 1250; ++i) amounts += "1.250,99";
  texts.insert(texts.end(), {points, amounts, commas, list + "x"});
  std::string pairs, halves;
  for (int i = 0; i < 1500; ++i) {
    pairs += "el 1/2 -3 ";
    halves += "1½ 2,5 ";
  }
  texts.push_back(pairs);
  texts.push_back(halves);
  // Grouped by spaces and points, in quotation marks, joined to letters.
  std::string spaced = "1", quoted, dotted = "1", units = "5";
  for (int i = 0; i < 2500; ++i) {
    spaced += "\u202f000";
    quoted += "«12» \"3\" ";
    dotted += ".2";
    units += "kk";
  }
  texts.insert(texts.end(), {spaced, quoted, dotted, units + "\u00a7", units + "»", "a" + units + "1\u00a7"});
  for (const std::string& text : texts) {
    std::string out;
    EXPECT_NO_THROW(out = lexon::es::normalize(nullptr, text)) << text.substr(0, 40);
    EXPECT_EQ(out.find_first_of("0123456789"), std::string::npos) << text.substr(0, 40);
  }
}

// A grouped number longer than the patterns' bound on groups keeps every
// digit: its groups past the bound are read as a number of their own.
TEST(EsNumberPasses, GroupsPastThePatternsBoundKeepTheirDigits) {
  for (int groups : {2499, 2500, 2501, 3000, 7501}) {
    std::string text = "Son 1";
    for (int i = 0; i < groups; ++i) text += ",000";
    text += " pesos.";
    std::string out;
    ASSERT_NO_THROW(out = lexon::es::normalize(nullptr, text)) << groups;
    size_t zeros = 0;
    for (size_t at = out.find("cero"); at != std::string::npos; at = out.find("cero", at + 4)) ++zeros;
    EXPECT_EQ(zeros, static_cast<size_t>(groups) * 3) << groups;
    EXPECT_EQ(out.find_first_of("0123456789"), std::string::npos) << groups;
    EXPECT_NE(out.find("pesos"), std::string::npos) << groups;
  }
}

}  // namespace
