// Well-formed runs of digits about 10,000 characters long, through the built
// liblexon.so over the build's fixture folder, in every language name: runs
// of numbers joined by one separator, and the grouped numbers, amounts and
// lists of French writing. Each call succeeds; a pattern that gives up on a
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

using lexon_built::bind;
using lexon_built::binDir;
const auto buildFixtureFolder = lexon_built::fixtureFolder;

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
  void* handle = dlopen((binDir() + "/liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto initializeOptions = bind<decltype(&lexon_InitializeOptions)>(handle, "lexon_InitializeOptions");
  const auto initializeEx = bind<decltype(&lexon_InitializeEx)>(handle, "lexon_InitializeEx");
  const auto supported = bind<decltype(&lexon_IsLanguageSupported)>(handle, "lexon_IsLanguageSupported");
  const auto enable = bind<decltype(&lexon_EnableLanguage)>(handle, "lexon_EnableLanguage");
  const auto phoneticize = bind<decltype(&lexon_PhoneticizeUTF8)>(handle, "lexon_PhoneticizeUTF8");
  const auto freeString = bind<decltype(&lexon_Free)>(handle, "lexon_Free");
  const auto finalize = bind<decltype(&lexon_Finalize)>(handle, "lexon_Finalize");
  ASSERT_TRUE(initializeOptions && initializeEx && supported && enable && phoneticize && freeString && finalize);

  const std::string dataPath = buildFixtureFolder();
  lexon_InitOptions options{};
  initializeOptions(&options);
  options.dataPath = dataPath.c_str();
  initializeEx(&options);
  const std::vector<Text> texts = longTexts();
  for (const char* language : kLanguages) {
    ASSERT_TRUE(supported(language)) << language;
    enable(language);
    for (const Text& t : texts) {
      int err = -1;
      testing::internal::CaptureStderr();  // a failure's log line; the expectation below says what failed
      char* phonemes = phoneticize(t.text.c_str(), language, &err);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, LEXON_OK) << language << ": " << t.what;
      EXPECT_NE(phonemes, nullptr) << language << ": " << t.what;
      freeString(phonemes);
    }
  }
  finalize();
}

}  // namespace
