// The Portuguese converters one by one: money and percentages, unit symbols,
// fractions, ordinals, numbers attached to letters, plain and decimal
// numbers, dates, clock times and ranges. Brazilian ("pt_br") readings unless
// a row names the European ones ("pt").
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "StringUtils.h"
#include "engines/pt/pt_normalizer.h"
#include "re.h"

namespace {

using lexon::SuperStringU32;
using namespace lexon::pt;

using Converter = std::function<SuperStringU32(const SuperStringU32&, const std::string&)>;

struct Case {
  const char* input;
  const char* expected;
  const char* lang = "pt_br";
};

std::string run(const Converter& convert, const std::string& input, const std::string& lang) {
  return StringUtils::u32_to_u8(convert(SuperStringU32(StringUtils::u8_to_u32(input)), lang));
}

void expectAll(const Converter& convert, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(run(convert, c.input, c.lang), c.expected) << "input: " << c.input;
}

// The parse of numbers is bound to a fixed locale inside the library; a
// different process default must change nothing.
class PtConverters : public ::testing::Test {
protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("de_DE", &status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
  }
};

const Converter money = [](const SuperStringU32& t, const std::string& l) {
  return MonetaryValueConverter::TextNormalizer::normalize_text(t, l);
};

TEST_F(PtConverters, MoneyInReaisAndDollars) {
  expectAll(money, {
                       {"R$ 1,00", "um real"},
                       {"R$ 0,50", "zero reais e cinquenta centavos"},
                       {"R$ 2,01", "dois reais e um centavo"},
                       {"US$ 1", "um dólar"},
                       {"$ 1", "um dólar"},
                       {"$1", "um dólar"},
                       {"US$ 0,01", "zero dólares e um cent de dólar"},
                       {"US $5", "cinco dólares"},  // first rewritten to US$5
                       {"R$ 1.000,00", "mil reais"},
                       {"R$1.000", "mil reais"},
                       {"R$ 1,000", "mil reais"},
                       {"R$ 1,505", "mil, quinhentos e cinco reais"},
                       {"R$ 10,5", "dez reais e cinco centavos"},  // the cents are not scaled
                       {"R$ 1.50", "um real e cinquenta centavos"},
                       {"R$ 1.000.000,00", "um milhão reais"},
                       {"R$ ,5", "zero reais e cinco centavos"},
                       {"R$ 5,", "cinco reais,"},  // the amount ends at the last digit
                       {"r$ 3", "três reais"},
                       {"us$ 2,5", "dois dólares e cinco cents de dólar"},
                       {"R$100mil", "R$100mil"},  // no word boundary after the amount
                       {"custa R$ 16 hoje", "custa dezesseis reais hoje"},
                       {"custa R$ 16 hoje", "custa dezasseis reais hoje", "pt"},
                       // Symbols the word choice does not know: the number words alone.
                       {"R $ 5", "cinco "},
                       {"U$ 5", "cinco "},
                       {"U$ 5,25", "cinco  e vinte e cinco "},
                       {"", ""},
                       {"a\nR$ 2", "a\ndois reais"},
                   });
}

TEST_F(PtConverters, Percentages) {
  expectAll(money, {
                       {"50%", "cinquenta por cento"},
                       {"50 %", "cinquenta por cento"},
                       {"3,5%", "três vírgula cinco por cento"},
                       {"10000%", "dez mil por cento"},
                       // Read as the plain-number step reads the number, not removed
                       // above 10000 nor for a point grouping thousands before a comma.
                       {"de 10001% a", "de dez mil e um por cento a"},
                       {"1.000,5% x", "mil vírgula cinco por cento x"},
                       {"1.000%", "mil por cento"},  // a point before three digits groups thousands
                       {"3.5%", "três vírgula cinco por cento"},
                       {"0%", "zero por cento"},
                   });
}

TEST_F(PtConverters, EntryPointOfTheMoneyStage) {
  const Converter entry = [](const SuperStringU32& t, const std::string& l) {
    return MonetaryValueConverter::currency_main(t, l);
  };
  expectAll(entry, {{"R$ 2,50 e 5%", "dois reais e cinquenta centavos e cinco por cento"}});
}


const Converter metric = [](const SuperStringU32& t, const std::string& l) {
  return MetricSymbolConverter::metric_main(t, l);
};

TEST_F(PtConverters, UnitSymbols) {
  expectAll(metric, {
                        {"", ""},
                        {"10ha²", "10 hectares quadrados"},
                        {"10 ha", "10  hectares"},
                        {"10ha", "10ha"},
                        {"10 ha³", "10  hectares cúbicos"},
                        {"120 km/h", "120  quilômetros por hora"},
                        {"3 km / s", "3  quilômetros por segundo"},
                        {"50 hab/km²", "50  habitantes por quilômetro quadrado"},
                        {"50 hab/km³", "50  habitantes por quilômetro cúbico"},
                        {"7 hab/m³", "7  habitantes por metro cúbico"},
                        {"5 km²", "5  quilômetros quadrados"},
                        {"5 km ³", "5  quilômetros cúbicos"},
                        {"5 m ²", "5  metros quadrados"},
                        {"5 m³", "5  metros cúbicos"},
                        {"9 m/s", "9  metros por segundo"},
                        {"5g", "cinco gramas"},
                        {"5 g", "5 g"},
                        {"2kg", "dois quilogramas"},
                        {"2 kg", "dois quilogramas"},
                        {"16kg", "dezesseis quilogramas"},
                        {"16kg", "dezasseis quilogramas", "pt"},
                        {"5G", "5G"},
                        {"3c", "três graus celsius"},
                        // A "c" beginning a word of its own is no degree sign (it read
                        // "três graus celsiusm"); the later stages read "3cm".
                        {"3cm", "3cm"},
                        {"3c.", "três graus celsius."},
                        {"12 km", "12  quilômetros"},
                        {"bkmx", "b quilômetrosx"},  // also inside a word
                        {"5 KM", "5 KM"},             // case matters
                        {"5 ha\n3 km", "5  hectares\n3  quilômetros"},
                        // The number before g, kg and °C is taken whole, never its last group alone.
                        {"1.000,5 kg", "mil vírgula cinco quilogramas"},
                        {"1.000g", "mil gramas"},
                        {"2,5g", "dois vírgula cinco gramas"},
                        {"25ºC", "vinte e cinco graus Celsius"},  // the ordinal indicator written for the degree sign
                        {"0º C", "0º C"},
                        {"1.234,56 °C", "mil, duzentos e trinta e quatro vírgula cinco seis graus Celsius"},
                        {"1.2.3.4.5.6.7.8 kg", "1.2.3.4.5.6.7.8 kg"},  // more groups than a value has: no measure
                    });
}

const Converter minus = [](const SuperStringU32& t, const std::string& l) {
  return MinusSignConverter::minus_main(t, l);
};

// A "-" where a word begins or a U+2212 before a digit is the minus word;
// a "-" joining words or numbers is left to the stages that read them.
TEST_F(PtConverters, MinusSigns) {
  expectAll(minus, {
                       {"", ""},
                       {"-5", "menos 5"},
                       {"a -5,5 b", "a menos 5,5 b"},
                       {"(-5)", "(menos 5)"},
                       {"\u221230", "menos 30"},
                       {"10\u22125", "10 menos 5"},
                       {"10-20", "10-20"},
                       {"COVID-19", "COVID-19"},
                       {"1.-5 1,-5 --5 - 5 -x", "1.-5 1,-5 --5 - 5 -x"},
                       {"10%-20% x:-5 /-5", "10%-20% x:-5 /-5"},
                       {"«-5» \"-5\"", "«menos 5» \"menos 5\""},
                       {"-", "-"},
                       {"-5\n-6", "menos 5\nmenos 6"},
                   });
}

const Converter fractions = [](const SuperStringU32& t, const std::string& l) {
  return FractionConverter::fraction_main(t, l);
};

TEST_F(PtConverters, Fractions) {
  expectAll(fractions, {
                           {"", ""},
                           {"3/4", "três quartos"},
                           {"1/2", "um segundos"},
                           {"2/1", "dois primeiro"},
                           {"9/9", "nove nonos"},
                           {"10/20", "10/20"},
                           {"0/5", "0/5"},
                           {"12/3", "12/3"},
                           // The day and month of a date are no fraction: left to the date stage.
                           {"1/2/2020", "1/2/2020"},
                           {"5/3/21 e 1/2", "5/3/21 e um segundos"},
                           // Fractions of one character read as the slash form.
                           {"½", "um segundos"},
                           {"1½ e ¾", "1 e um segundos e três quartos"},
                           {"½¼", "um segundos um quartos"},
                           {"⅞3", "sete oitavos 3"},
                           {"1/2\n3/4", "um segundos\ntrês quartos"},
                       });
}

const Converter ordinals = [](const SuperStringU32& t, const std::string& l) {
  return OrdinalNumberConverter::ordinal_main(t, l);
};

TEST_F(PtConverters, Ordinals) {
  expectAll(ordinals, {
                          {"", ""},
                          {"o 1º lugar", "o primeiro lugar"},
                          {"1º", "primeiro"},
                          {"2ª", "segunda"},
                          {"8ª", "oitava"},  // each word's final "o" becomes "a"
                          {"9ª", "nona"},
                          {"81ª", "octogésima primeira"},
                          {"4.ª", "quarta"},
                          {"2 ª", "segunda"},
                          {"2.ª", "segunda"},
                          {"3 º", "terceiro"},
                          {"11º", "décimo primeiro"},
                          {"11ª", "décima primeira"},
                          {"1º\n2ª", "primeiro\nsegunda"},
                          {"0º", "0º"},  // no ordinal word for zero: kept for the later stages
                      });
}

// Every feminine ordinal is its masculine with each word's final "o" made "a";
// the other letters stay ("oitava", not "aitava").
TEST_F(PtConverters, FeminineOrdinalsChangeOnlyEachWordsEnding) {
  for (int n = 1; n <= 2000; n = n < 130 ? n + 1 : n + 37) {
    const std::string masculine = run(ordinals, std::to_string(n) + "º", "pt_br");
    const std::string feminine = run(ordinals, std::to_string(n) + "ª", "pt_br");
    ASSERT_EQ(masculine.size(), feminine.size()) << n;
    for (size_t i = 0; i < masculine.size(); ++i) {
      const bool wordEnd = i + 1 == masculine.size() || masculine[i + 1] == ' ';
      if (wordEnd && masculine[i] == 'o')
        EXPECT_EQ(feminine[i], 'a') << n << ": " << feminine;
      else
        EXPECT_EQ(feminine[i], masculine[i]) << n << ": " << masculine << " / " << feminine;
    }
  }
}

const Converter floats = [](const SuperStringU32& t, const std::string& l) {
  return FloatConverter::integer_float_main(t, l);
};

TEST_F(PtConverters, NumbersAttachedToLettersAndPlainNumbers) {
  expectAll(floats, {
                        {"", ""},
                        {"COVID-19", "COVID dezenove"},
                        {"COVID-19", "COVID dezanove", "pt"},
                        {"A-1-2", "A um dois"},
                        {"A-1-2-3", "A um três"},
                        {"3x", "três x"},
                        // Digits before letters are read with their decimals and groups.
                        {"1,80m", "um vírgula oito m"},
                        {"1.500m", "mil e quinhentos m"},
                        {"v1.2b", "v um .2b"},  // digits inside a number are left to the sanitiser
                        {"mp3 player", "mp três  player"},
                        {"abc7def", "abc sete def"},
                        {"12", "doze"},
                        {"3,5", "três vírgula cinco"},
                        {"3.5", "três vírgula cinco"},
                        {"-5", "cinco"},
                        // points before groups of three digits separate thousands
                        {"1.234.567", "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete"},
                        {"1.234", "mil, duzentos e trinta e quatro"},
                        {"1.2345", "um vírgula dois três quatro cinco"},  // not groups of three: a decimal
                        {"0.500", "zero vírgula cinco"},
                        // Points grouping thousands before a decimal comma are read as
                        // such (they made the number unreadable); the sign stays unread
                        // here, the pipeline reads it before any stage.
                        {"1.234,56", "mil, duzentos e trinta e quatro vírgula cinco seis"},
                        {"-1.234,56", "mil, duzentos e trinta e quatro vírgula cinco seis"},
                        {"1.234,5,6", "1.234,5,6"},
                        // A number after an opening bracket, quote or currency sign is
                        // read here too, whole, instead of cut at its points later.
                        {"(5)", "(cinco)"},
                        {"(1.234)", "(mil, duzentos e trinta e quatro)"},
                        {"€1.500,5", "€mil e quinhentos vírgula cinco"},
                        {"-(5) x-5", "-(cinco) x cinco"},
                        {"a 16 b", "a dezesseis b"},
                        {"a 16 b", "a dezasseis b", "pt"},
                        {"1000000000000000000", "1000000000000000000"},
                        {"x\n7", "x\nsete"},
                    });
}

// Plain numbers are found as "(?<!\S)-?(\d+(?:[\.,]\d+)*)" finds them, or
// right after an opening bracket or quote (a plain "'" included) or a currency sign (the second
// alternative, added since such numbers were cut at their points later);
// each is read as its digits alone are read.
TEST_F(PtConverters, PlainNumbersAreFoundWhereTheExpressionFindsThem) {
  const lexon::RegexWrapper plain = lexon::re.compile(
      std::string("(?<!\\S)-?(\\d+(?:[\\.,]\\d+)*)|(?<=\\p{Ps}|\\p{Pi}|\\p{Sc}|\"|')(\\d+(?:[\\.,]\\d+)*)"), 0);
  const auto readAlone = [](const lexon::Match& m) -> std::u32string {
    const SuperStringU32 digits = m.group_opt(1) ? m.group(1) : m.group(2);
    return FloatConverter::NumberReplacer::replace_numbers_with_text(digits, "pt_br");
  };
  const char* const texts[] = {
      "", "5", "-5", "a -5 x-5 -x 5- --5 - 5", "1.234,56 1,2,3 1.2.3 1. .5 ,5 5, 5,a 5.x",
      "x5 5x 5 x\t7\n8\u00a09\u20095 \u0661\u0662 1\u0663", "12-13 12/13 (5) [6] 7%", "1.1.1.1.1.1.1.1 2,2,2,2,2",
      "(-5) «5» \"5\" €5 $5 '5 x(5 5(5 )5 -(5 (1.2,3",
  };
  for (const char* text : texts) {
    const SuperStringU32 input(StringUtils::u8_to_u32(text));
    const std::string expected = StringUtils::u32_to_u8(plain.sub(lexon::MatchCallbackU32(readAlone), input));
    EXPECT_EQ(StringUtils::u32_to_u8(FloatConverter::NumberReplacer::replace_numbers_with_text(input, "pt_br")),
              expected)
        << "input: " << text;
  }
}

TEST_F(PtConverters, LargePlainNumbersKeepTheirDigits) {
  // The floating-point number words stop at 2147483647; larger values below
  // the 1e18 bound keep their digits here (the sanitiser reads them later).
  expectAll(floats, {
                        {"2147483647", "dois bilhões, cento e quarenta e sete milhões, quatrocentos e oitenta e "
                                       "três mil, seiscentos e quarenta e sete"},
                        {"2147483648", "2147483648"},
                        {"999999999999999872", "999999999999999872"},
                        {"-999999999999999872", "999999999999999872"},
                    });
}

const Converter dates = [](const SuperStringU32& t, const std::string& l) {
  return DateFormatConverter::date_format_main(t, l);
};

TEST_F(PtConverters, Dates) {
  expectAll(dates, {
                       {"", ""},
                       {"15/03/2020", "quinze de março de dois mil e vinte"},
                       {"03/10/2020", "terceiro de outubro de dois mil e vinte"},
                       {"04/10/2020", "quatro de outubro de dois mil e vinte"},
                       {"01/01/2000", "primeiro de janeiro de dois mil"},
                       {"12/25/2020", "vinte e cinco de dezembro de dois mil e vinte"},
                       {"13/13/2020", "13/13/2020"},
                       {"10/00/2020", "10/00/2020"},
                       {"45/10/2020", "quarenta e cinco de outubro de dois mil e vinte"},
                       {"10/10/10000", "10/10/10000"},
                       {"100/10/2020", "100/10/2020"},
                       {"16/05/1916", "dezasseis de maio de mil novecentos e dezasseis", "pt"},
                       {"1/1/1\n2/2/2", "primeiro de janeiro de um\nsegundo de fevereiro de dois"},
                   });
}

const Converter times = [](const SuperStringU32& t, const std::string& l) { return TimeConverter::time_main(t, l); };

TEST_F(PtConverters, ClockTimes) {
  expectAll(times, {
                       {"", ""},
                       {"00:00", "meia-noite"},
                       {"00:30", "meia-noite e trinta minutos"},
                       {"00:01", "meia-noite e um minuto"},
                       {"12:00", "meio-dia"},
                       {"12:01", "doze horas e um minuto"},
                       {"12:15", "doze horas e quinze minutos"},
                       {"01:00", "uma hora"},
                       {"01:01", "uma hora e um minuto"},
                       {"13:00", "treze horas"},
                       {"07h05", "sete horas e cinco minutos"},
                       {"02:00", "dois horas"},
                       {"25:99", "vinte e cinco horas e noventa e nove minutos"},
                       {"9:30", "nove horas e trinta minutos"},  // one-digit hours are clock times too
                       {"9h", "nove horas"},                     // an hour without minutes
                       {"16h.", "dezesseis horas."},
                       {"123:45", "123:45"},
                       {"16:16", "dezesseis horas e dezesseis minutos"},
                       {"16:16", "dezasseis horas e dezasseis minutos", "pt"},
                       {"10:00\n11:00", "dez horas\nonze horas"},
                       // Seconds after the minutes, and a unit mark after the minutes.
                       {"10:30:45", "dez horas e trinta minutos e quarenta e cinco segundos"},
                       {"00:00:01", "meia-noite e um segundo"},
                       {"10:30:00", "dez horas e trinta minutos"},
                       {"12:30:4", "doze horas e trinta minutos:4"},
                       {"16:30h", "dezesseis horas e trinta minutos"},
                       {"16h30min", "dezesseis horas e trinta minutos"},
                       {"16h30mins", "16h30mins"},
                   });
}

const Converter ranges = [](const SuperStringU32& t, const std::string& l) {
  return RangeDateConverter::range_date_main(t, l);
};

TEST_F(PtConverters, Ranges) {
  expectAll(ranges, {
                        {"", ""},
                        {"10-20", "dez até vinte"},
                        {"3/15", "três e quinze"},
                        {"1-2-3", "um até dois-3"},
                        {"16-17", "dezesseis até dezessete"},
                        {"16-17", "dezasseis até dezassete", "pt"},
                        {"1-2\n3/4", "um até dois\ntrês e quatro"},
                    });
}

// The Brazilian word of each digit, separated by spaces.
std::string eachDigit(const std::string& digits) {
  static const char* const kWords[] = {"zero", "um",    "dois", "três", "quatro",
                                       "cinco", "seis", "sete", "oito", "nove"};
  std::string out;
  for (char c : digits) out += (out.empty() ? "" : " ") + std::string(kWords[c - '0']);
  return out;
}

// Numbers too large for the converters' 64-bit (ordinals: 32-bit) values are
// read digit by digit instead of failing the whole text.
// A chain of numbers after letters and hyphens of any length reads its first
// and last number, as a short one does.
TEST_F(PtConverters, LongHyphenChainsAreReadLikeShortOnes) {
  std::string chain = "A";
  for (int i = 0; i < 5000; ++i) chain += "-1";
  EXPECT_EQ(run(floats, chain + "-2 x", "pt_br"), "A um dois x");
}

TEST_F(PtConverters, NumbersTooLargeToReadAreReadDigitByDigit) {
  const std::string big = "123456789012345678901234567890123456789012345678901234567890";  // 60 digits
  const std::string twenty = "99999999999999999999";
  struct BigCase {
    const Converter* convert;
    std::string input;
    std::string expected;
  };
  const BigCase cases[] = {
      {&money, "R$ " + twenty, eachDigit(twenty) + " reais"},
      {&money, "R$ " + big + ",50", eachDigit(big) + " reais e cinquenta centavos"},
      {&money, "R$ 1," + big, "um real e " + eachDigit(big) + " centavos"},
      {&money, "US$ " + big, eachDigit(big) + " dólares"},
      {&money, "$" + big, eachDigit(big) + " dólares"},
      {&metric, big + "kg", eachDigit(big) + " quilogramas"},
      {&metric, twenty + "g", eachDigit(twenty) + " gramas"},
      {&fractions, big + "/3", big + "/3"},  // not a fraction of one-digit terms: left for the later stages
      {&fractions, "1/" + big, "1/" + big},
      {&ordinals, "99999999999º", eachDigit("99999999999")},
      {&ordinals, "o " + big + "ª vez", "o " + eachDigit(big) + " vez"},
      {&ranges, twenty + "-1", eachDigit(twenty) + " até um"},
      {&ranges, "3/" + big, "três e " + eachDigit(big)},
      {&floats, "COVID-" + big, "COVID " + eachDigit(big)},
      {&floats, "mp" + big, "mp " + eachDigit(big) + " "},
      {&floats, big + "x", eachDigit(big) + " x"},
      {&floats, "a" + big + "b", "a " + eachDigit(big) + " b"},
  };
  for (const BigCase& c : cases) EXPECT_EQ(run(*c.convert, c.input, "pt_br"), c.expected) << "input: " << c.input;
}

}  // namespace
