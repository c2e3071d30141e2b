// Spanish normaliser: the whole pipeline, and each handler on its own pattern
// (abbreviations, words with digits, symbols, e-mail addresses, numbers).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engines/es/es_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;

namespace nz = lexon::es::normalizer;

TEST(EsNormalizerPipeline, ReadsTextIntoWordsPausesAndMarkers) {
  const std::vector<Case> cases = {
      {"", ""},
      {"Hola, mundo!", "Hola , mundo , "},
      {"café", "café"},
      {"ÑANDÚ corre", "&%ÑANDÚ%& corre"},
      {"línea uno\nlínea dos", "línea uno\nlínea dos"},
      {"a\u00a0b", "a b"},
      {"Tom & Jerry", "Tom y Jerry"},
      {"50%", "cincuenta por ciento"},
      {"#7", "número siete"},
      {"1º y 1ª y 2os", "primero y primero y segundo"},
      {"1984", "mil novecientos ochenta y cuatro"},
      {"3.14", "tres punto uno cuatro"},
      {"Sr. García", "señor García"},
      {"EE.UU.", "&%ESTADOS%& &%UU%& , "},
      {"æøß", ""},
      {"bien-hecho", "bien hecho"},
      {"john.doe@example.com", "john , doe arroba example punto com"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

// As in English: the digits after a comma with no space, and both sides of a
// colon between digits that is no clock time, are read each on its own, as
// the last pass finds them; a clock time needs two digits of minutes.
TEST(EsNormalizerPipeline, DigitsNoNumberPassTakesAreReadApart) {
  const std::vector<Case> cases = {
      {"1,1,1", "uno , uno , uno "},
      {"rated 1,2,3 stars", "rated uno , dos , tres stars"},
      {"score 3:2 today", "score tres  dos today"},
      {"1:1", " uno  uno "},
      {"1, 1, 1", "uno , uno , uno"},
      {"score 3:20 today", "score las tres y veinte today"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

// The text is checked with the strict decoder, which refuses the lead bytes
// of the old five- and six-byte forms too; then the first pass reads it with
// the regex library's UTF-8 decoder, which refuses a character cut off at
// the end of the text.
TEST(EsNormalizerPipeline, IllFormedUtf8Throws) {
  for (const std::string text : {"a\xff b", "tu dis\xE4\xB8", "\xC3", "tu \xF9\x80\x80\x80 dis",
                                 "tu \xF8\x90\x80\x80 dis", "tu \xFC\x80\x80\x80 dis", "\xF8\xBF\xBF\xBF"})
    EXPECT_THROW(lexon::es::normalize(nullptr, text), std::out_of_range) << text;
}

TEST(EsNormalizerSteps, StripRemovesAsciiWhiteSpaceOnly) {
  const std::vector<Case> cases = {
      {" \t hola \r\n", "hola"}, {"", ""}, {" \n ", ""}, {"\u00a0hola\u00a0", "\u00a0hola\u00a0"}};
  for (const Case& c : cases) EXPECT_EQ(nz::strip(c.input), c.expected) << "input: " << c.input;
}

TEST(EsNormalizerAbbreviations, TitlesAreWrittenOut) {
  expectPass(nz::traps_words_abrv_list, nz::norm_word_abrv,
             {
                 {"Sr.", "señor "},
                 {"SRA.", "SEÑORA "},
                 {"núm.", "número "},
                 {"NÚM.", "NÚMERO "},
                 {"Ud.", "usted "},
                 {"Pdta.", "presidenta "},
                 {"EE.UU.", "ESTADOS UU."},
                 {"Avda, 5", "avenida,  5"},
                 {"Srx", "Srx"},
             });
}

TEST(EsNormalizerWordsWithDigits, LetterAndDigitRunsAreSplit) {
  expectPass(nz::traps_words_nums, nz::norm_words_nums,
             {{"abc123", "abc 123"},
              {"a1b2", "a 1 b 2"},
              {"4x4", "4 x 4"},
              // Also before a mark that ends a word.
              {"mp3,", "mp 3,"},
              {"14h21.", "14 h 21."},
              {"v2.5", "v2.5"}});
}

TEST(EsNormalizerSymbols, SymbolsNumbersAndEmail) {
  expectPass(nz::traps_misc, nz::norm_misc_symbols, {{"Tom & Jerry", "Tom  y  Jerry"}, {"a@b", "a a las b"}});
  expectPass(nz::traps_bidirectional_symbols, nz::norm_bidirectional_symbols,
             {
                 {"50%", "cincuenta por ciento"},
                 {"%50", "cincuenta por ciento"},
                 {"#5", "número cinco"},
                 {"5#", "número cinco"},
                 {"2.5%", "dos punto cinco por ciento"},
             });
  expectPass(nz::traps_email, nz::norm_email,
             {
                 {"john.doe@example.com", "john.doe arroba example punto com"},
                 {"a@b.co.uk", "a arroba b punto co.uk"},
             });
}

}  // namespace
