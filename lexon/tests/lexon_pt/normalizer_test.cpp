// The Portuguese normaliser end to end, the acronym stage and the sanitiser:
// stage order, line handling, letter case, the character filter, pauses,
// leftover digits and the tidying of commas, points and spaces.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>

#include "StringUtils.h"
#include "engines/pt/pt_engine.h"
#include "engines/pt/pt_normalizer.h"

namespace {

using lexon::SuperStringU32;
using namespace lexon::pt;

struct Case {
  const char* input;
  const char* expected;
  const char* lang = "pt_br";
};

SuperStringU32 u32(const std::string& text) { return SuperStringU32(StringUtils::u8_to_u32(text)); }
std::string u8(const SuperStringU32& text) { return StringUtils::u32_to_u8(text); }

std::string pipeline(const std::string& text, const std::string& lang = "pt_br") {
  return u8(TextProcessor::process_text(u32(text), lang));
}

class PtNormalizer : public ::testing::Test {
protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("pt_BR", &status);  // a decimal comma by default: must change nothing
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
  }
};

TEST_F(PtNormalizer, AcronymsAreSpacedLetterByLetter) {
  const Case cases[] = {
      {"ONU", "O N U"},
      {"PIB", "P I B"},
      {"123", "1 2 3"},
      {"OK", "O K"},
      {"BRASIL", "B R A S I L"},
      {"NASA", "NASA"},  // four characters without two consonants in a row
      {"2020", "2020"},
      {"CNPJ", "C N P J"},
      {"AWYA", "A W Y A"},  // "w" and "y" count as consonants
      {"AWAY", "AWAY"},
      {"AB&C", "AB&C"},  // "&" is no consonant
      {"A&B", "A & B"},
      {"ABCDEFG", "ABCDEFG"},  // seven capitals: not matched
      {"Brasil", "Brasil"},
      {"ONU\nPIB", "O N U\nP I B"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u8(AcronymousStringFormatter::AcronymProcessor::process_text(u32(c.input))), c.expected)
        << "input: " << c.input;
    EXPECT_EQ(u8(AcronymousStringFormatter::acronym_main(u32(c.input), "pt_br")), c.expected);
  }
}

TEST_F(PtNormalizer, SanitiserFiltersCharactersAndMarksPauses) {
  const Case cases[] = {
      // Accented Portuguese letters in either case pass; other characters become spaces.
      {"àèìòùáéíóúçâêîôûãõ", "àèìòùáéíóúçâêîôûãõ"},
      {"ÀÈÌÒÙÁÉÍÓÚÇÂÊÎÔÛÃÕ", "ÀÈÌÒÙÁÉÍÓÚÇÂÊÎÔÛÃÕ"},
      {"niño über", "ni o ber"},
      {"nº 5 ª € x", "n cinco x"},
      {"a😀b", "a b"},
      {"Ωmega", "mega"},
      {"a\tb", "a b"},
      // Brackets, braces, slashes and quotes become pauses; empty ones vanish.
      {"(ii) a (iv) b (IV) c (V) d", "a b c d"},
      {"( vii ) e", "e"},
      {"(i) a", "i, a"},
      {"(viii) a", "viii, a"},
      {"x (texto) y", "x, texto, y"},
      {"x {a} [b] y", "x, a, b, y"},
      {"x () {} [ ] y", "x y"},
      {"a/b", "a, b"},
      {"disse \"olá\" ontem", "disse, olá, ontem"},
      {"a | b * c ^ d ~ e @ f $ g # h", "a b c d e f g h"},
      {"a=b%c", "abc"},
      {"ver pp. 10", "ver páginas dez"},
      {"a+b", "amaisb"},
      {"a - b", "a b"},
      {"bem-vindo", "bem-vindo"},
      {"José Jr esteve", "José Júnior esteve"},
      {"a;b:c\\d_e", "a, b, c, d, e"},
      {"' a 's b'", "a 's b'"},
      {"a,,, b", "a, b"},
      {"a... b", "a. b"},
      {"a , . b", "a . b"},
      {"a ., b", "a, b"},
      {",, a", "a"},
      {"a ,", "a"},
      {"a `b` c", "a b c"},
      {"   a   b", "a b"},
      {"-- ; --", ""},
      // Leftover digits: cardinals, glued runs spaced, ten digits or more one by one.
      {"a1b2", "a um b dois"},
      {"casa 16", "casa dezesseis"},
      {"casa 16", "casa dezasseis", "pt"},
      {"123456789012", "um dois três quatro cinco seis sete oito nove zero um dois"},
      {"x123456789012y", "x um dois três quatro cinco seis sete oito nove zero um dois y"},
      {"1114", "mil, cento e catorze"},
      {"1114", "mil cento e catorze", "pt"},
  };
  for (const Case& c : cases) {
    // The sanitiser leaves a single trailing space in place: compare stripped.
    EXPECT_EQ(u8(StringSanitizer::StringCleaner::clean_text(u32(c.input), c.lang).strip()), c.expected)
        << "input: " << c.input;
  }
  EXPECT_EQ(u8(StringSanitizer::string_cleaner_main(u32("a\n(b)"), "pt_br")), "a\nb");
  EXPECT_EQ(u8(StringSanitizer::StringCleaner::clean_text_line(u32("fim. "), "pt_br")), "fim. ");
}

TEST_F(PtNormalizer, PipelineStageOrderLinesAndCase) {
  const Case cases[] = {
      {"", ""},
      {"  \n  ", ""},
      // Money before the number stages, percentages before the numbers.
      {"Custa R$ 1.234,56 hoje.",
       "Custa mil, duzentos e trinta e quatro reais e cinquenta e seis centavos hoje."},
      {"Custa R$ 1.234,56 hoje.", "Custa mil duzentos e trinta e quatro reais e cinquenta e seis centavos hoje.", "pt"},
      {"Subiu 16% em 2020", "Subiu dezesseis por cento em dois mil e vinte"},
      {"Subiu 16% em 2020", "Subiu dezasseis por cento em dois mil e vinte", "pt"},
      {"A estrada tem 12 km", "A estrada tem doze quilômetros"},
      {"Use 3/4 do copo", "Use três quartos do copo"},
      {"Em 15/03/2020 às 10:30", "Em quinze de março de dois mil e vinte às dez horas e trinta minutos"},
      // The fraction stage runs first but leaves the day and month of a date
      // to the date stage (it read them as the fraction "um segundos").
      {"Em 1/2/2020", "Em primeiro de fevereiro de dois mil e vinte"},
      {"O 1º colocado", "O primeiro colocado"},
      {"De 10-20 pessoas", "De dez até vinte pessoas"},
      {"Vale 3,5 pontos", "Vale três vírgula cinco pontos"},
      {"Dados da ONU e da NASA", "Dados da O N U e da NASA"},
      // a point before exactly three digits groups thousands
      {"O CNPJ 12.345", "O C N P J doze mil, trezentos e quarenta e cinco"},
      // An upper-case marker of two letters is spaced before the sanitiser sees it.
      {"(IV) a (iv) b (V) c", "I V, a b c"},
      {"Olá\nMundo", "Olá\nMundo"},
      {"linha 1\nlinha 2", "linha um\nlinha dois"},
      {" a \n b ", "a \nb"},  // the sanitiser leaves one space at a line's end
      {"COVID-19 em 2021", "C O V I D dezenove em dois mil e vinte e um"},
      {"Rua Ñandú 5", "Rua andú cinco"},
      {"2147483648", "dois um quatro sete quatro oito três seis quatro oito"},
      {"0º C", "zero C"},
  };
  for (const Case& c : cases) EXPECT_EQ(pipeline(c.input, c.lang), c.expected) << "input: " << c.input;
}

// A decimal number is read through its floating-point value, whose words
// stop at the seventh decimal place: later decimals are cut off, not rounded.
TEST_F(PtNormalizer, DecimalsAreReadToTheSeventhPlace) {
  const Case cases[] = {
      {"0,1234567890", "zero vírgula um dois três quatro cinco seis sete"},
      {"0,1234567", "zero vírgula um dois três quatro cinco seis sete"},
      {"3,14159265", "três vírgula um quatro um cinco nove dois seis"},
      {"0,05", "zero vírgula zero cinco"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pipeline(c.input, c.lang), c.expected) << "input: " << c.input;
    EXPECT_EQ(u8(FloatConverter::integer_float_main(u32(c.input), c.lang)), c.expected) << "input: " << c.input;
  }
}

TEST_F(PtNormalizer, NormalizeUsesTheEnginesLanguageAndIsRepeatable) {
  struct Probe : BasePtEngine {
    lexon::EngineOutput process(const std::string&) const override { return {}; }
  } engine;
  engine.language = "pt_br";
  const SuperStringU32 text = u32("São 16 horas, R$ 2,00 e 50%.");
  const SuperStringU32 first = normalize(&engine, text);
  EXPECT_EQ(u8(first), "São dezesseis horas, dois reais e cinquenta por cento.");
  EXPECT_EQ(normalize(&engine, text), first);
  engine.language = "pt";
  EXPECT_EQ(u8(normalize(&engine, text)), "São dezasseis horas, dois reais e cinquenta por cento.");
}

// A number of 60 digits in any reading (date, amount, fraction, ordinal,
// range, measurement, plain) keeps the rest of the text and is read digit by digit.
TEST_F(PtNormalizer, SixtyDigitNumbersAreReadDigitByDigitInEveryStage) {
  const std::string big(60, '7');
  std::string spoken;
  for (size_t i = 0; i < big.size(); ++i) spoken += i ? " sete" : "sete";
  struct BigCase {
    std::string input;
    std::string expected;
  };
  const BigCase rows[] = {
      {"Em 12/05/" + big + " foi.", "Em doze e cinco, " + spoken + " foi."},
      {"Custa R$ " + big + ",50 hoje.", "Custa " + spoken + " reais e cinquenta centavos hoje."},
      {"Custa R$ 99999999999999999999 hoje.", "Custa nove nove nove nove nove nove nove nove nove nove nove nove "
                                              "nove nove nove nove nove nove nove nove reais hoje."},
      {"São " + big + "/4 do bolo.", "São " + spoken + " e quatro do bolo."},
      {"O " + big + "º lugar.", "O " + spoken + " lugar."},
      {"De " + big + "-" + big + " dias.", "De " + spoken + " até " + spoken + " dias."},
      {"Pesa " + big + "kg.", "Pesa " + spoken + " quilogramas."},
      {"Pesa 99999999999999999999kg.", "Pesa nove nove nove nove nove nove nove nove nove nove nove nove "
                                       "nove nove nove nove nove nove nove nove quilogramas."},
      {"Tenho " + big + " reais.", "Tenho " + spoken + " reais."},
  };
  for (const BigCase& row : rows) EXPECT_EQ(pipeline(row.input), row.expected) << "input: " << row.input;
}

// Long runs of one character or a short pattern are read like short ones:
// no pass gives up on them (the expression library bounds the work of one
// search) and none fails the text.
TEST_F(PtNormalizer, LongRunsAreReadLikeShortOnes) {
  const size_t count = 20000;
  const auto repeat = [count](const std::string& piece, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? separator : "") + piece;
    return out;
  };
  struct RunCase {
    std::string input;
    std::string expected;
  };
  const RunCase cases[] = {
      {repeat("a", ""), repeat("a", "")},
      {repeat("B", ""), repeat("B", "")},
      {repeat("1", ""), repeat("um", " ")},
      {repeat("\n", ""), ""},
      {repeat("ab1", " "), repeat("ab um", " ")},
      {repeat("x1", ""), repeat("x um", " ")},
      {repeat("5%", " "), repeat("cinco por cento", " ")},
      {repeat(".", ""), "."},
      {"a" + repeat(",", " ") + "b", "a, b"},
      {"a" + repeat(".", " ") + "b", "a. b"},
      {"a" + repeat("/", "") + "b", "a, b"},
  };
  for (const RunCase& c : cases) EXPECT_EQ(pipeline(c.input), c.expected) << "input: " << c.input.substr(0, 12);
}

}  // namespace
