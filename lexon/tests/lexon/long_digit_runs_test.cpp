// Well-formed runs of digits about 10,000 characters long, through the built
// liblexon.so over the build's fixture folder, in every language name: runs
// of numbers joined by one separator, the grouped numbers, amounts and lists
// of French writing, grouped numbers between signs, blanks after a digit,
// digit runs, fraction characters and slash pairs. Each call succeeds; a pattern that gives up on a
// long run (the regular-expression library's limit on saved states) fails
// the whole text, and the caller would lose the sentence while its call
// reports a failure it may not look at.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lexon.h"
#include "../BuiltLexon.h"

namespace {

const char* const kLanguages[] = {"de",        "de_ipa", "en_uk",     "en_uk_ipa", "en_us",
                                  "en_us_ipa", "es_us",  "es_us_ipa", "fr_ca_ipa", "fr_fr_ipa",
                                  "he_il",     "he_il_ipa", "pt_br",  "pt_br_ipa", "zh_cn"};

std::string repeated(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

struct Text {
  std::string what;  // how the text is made, for the failure message
  std::string text;
};

std::vector<Text> longTexts() {
  constexpr size_t kCharacters = 10000;
  std::vector<Text> texts = {
      {"\"1\" + \".000\" x 2500", "1" + repeated(".000", 2500)},
      {"\"1.250,99\" x 1250", repeated("1.250,99", 1250)},
      {"\"1,5\" + \",500\" x 2500", "1,5" + repeated(",500", 2500)},
      {"\"100 \" x 2500 + \"x\"", repeated("100 ", 2500) + "x"},
  };
  // Grouped numbers with signs around them, blanks after a digit, runs of
  // digits, fraction characters and slash pairs.
  std::string slashPairs;
  for (size_t i = 0; slashPairs.size() + 3 <= kCharacters; ++i) {
    const char pair[] = {static_cast<char>('0' + (i / 10) % 10), static_cast<char>('0' + i % 10), '/', '\0'};
    slashPairs += pair;
  }
  const std::vector<Text> more = {
      {"\"$1\" + \",000\" x 2500 + \".5%\"", "$1" + repeated(",000", 2500) + ".5%"},
      {"\"#1\" + \",000\" x 2500 + \"%\"", "#1" + repeated(",000", 2500) + "%"},
      {"\"1\" + \" \" x 9998 + \"\u00BD\"", "1" + repeated(" ", 9998) + "\u00BD"},
      {"\"P\u00E1gina 1\" + \"\\t\" x 9990 + \"fim\"", "P\u00E1gina 1" + repeated("\t", 9990) + "fim"},
      {"\"1\" x 10000", repeated("1", kCharacters)},
      {"\"1,\" + \"5\" x 10000", "1," + repeated("5", kCharacters)},
      {"\"1\" x 10000 + \"%\"", repeated("1", kCharacters) + "%"},
      {"\"\u00BD\" x 10000", repeated("\u00BD", kCharacters)},
      {"\"00/01/02/...\" to 10000", slashPairs},
  };
  texts.insert(texts.end(), more.begin(), more.end());
  for (const char* separator : {".", ",", " ", ":", "/", "-"}) {
    for (const char* number : {"1", "12", "123", "2023"}) {
      const std::string piece = std::string(number) + separator;
      texts.push_back({"\"" + piece + "\" x " + std::to_string(kCharacters / piece.size()),
                       repeated(piece, kCharacters / piece.size())});
    }
  }
  return texts;
}

TEST(LongDigitRuns, EveryLanguageNameReadsThemWithoutAnError) {
  lexon_built::Exports lexon;
  const std::string failure = lexon.open();
  ASSERT_EQ(failure, "");
  lexon.startOverFixtures();
  const std::vector<Text> texts = longTexts();
  const size_t languageCount = sizeof kLanguages / sizeof kLanguages[0];
  for (size_t l = 0; l < languageCount; ++l) {
    const char* language = kLanguages[l];
    ASSERT_TRUE(lexon.isSupported(language)) << language;
    lexon.enable(language);
    for (size_t i = 0; i < texts.size(); ++i) {
      const Text& t = texts[i];
#if defined(__SANITIZE_ADDRESS__)
      // The checked tree reads a sample: each text once, by the names in
      // turn, so every engine reads texts of several shapes. The normal tree
      // reads the whole table in every name.
      if (i % languageCount != l) continue;
#endif
      int err = -1;
      testing::internal::CaptureStderr();  // a failure's log line; the expectation below says what failed
      char* phonemes = lexon.phoneticize(t.text.c_str(), language, &err);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, LEXON_OK) << language << ": " << t.what;
      EXPECT_NE(phonemes, nullptr) << language << ": " << t.what;
      lexon.freeString(phonemes);
    }
  }
  lexon.finalize();
}

}  // namespace
