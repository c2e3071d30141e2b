// German and French through the built liblexon.so, loaded with dlopen as
// voxhost loads it, over one fixture folder: liblexon brings libspellnet with
// it, and both languages answer from their real engines.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixture_folder.h"
#include "lexon.h"

namespace {

std::string binDir() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return bin ? bin : TALVEX_BINARY_DIR "/bin";
}

template <typename F>
F bind(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

TEST(GermanAndFrenchThroughLiblexon, EveryLanguageAnswersFromItsEngine) {
  lexon_fixtures::FixtureFolder resources({"de", "fr_fr_ipa"});
  void* lexon = dlopen((binDir() + "/liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lexon, nullptr) << dlerror();
  // libspellnet came in as liblexon's dependency.
  void* spellnet = dlopen("libspellnet.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(spellnet, nullptr);
  if (spellnet) dlclose(spellnet);

  auto initializeOptions = bind<decltype(&lexon_InitializeOptions)>(lexon, "lexon_InitializeOptions");
  auto initializeEx = bind<decltype(&lexon_InitializeEx)>(lexon, "lexon_InitializeEx");
  auto enable = bind<decltype(&lexon_EnableLanguage)>(lexon, "lexon_EnableLanguage");
  auto phoneticize = bind<decltype(&lexon_PhoneticizeUTF8)>(lexon, "lexon_PhoneticizeUTF8");
  auto freeString = bind<decltype(&lexon_Free)>(lexon, "lexon_Free");
  auto finalize = bind<decltype(&lexon_Finalize)>(lexon, "lexon_Finalize");
  ASSERT_TRUE(initializeOptions && initializeEx && enable && phoneticize && freeString && finalize);

  lexon_InitOptions options{};
  initializeOptions(&options);
  const std::string dataPath = resources.string();
  options.dataPath = dataPath.c_str();
  initializeEx(&options);
  for (const char* language : {"de", "de_ipa", "fr_fr_ipa", "fr_ca_ipa"}) enable(language);

  struct Case {
    const char* language;
    const char* text;
    const char* phonemes;
  };
  const Case cases[] = {
      {"de", "Das Haus", "das hWs"},
      {"de_ipa", "Das Haus", "das haʊ̯s"},
      {"fr_fr_ipa", "Tu dis", "tydis"},
      {"fr_ca_ipa", "Tu dis", "tsydzis"},
  };
  for (const Case& c : cases) {
    int err = -1;
    char* phonemes = phoneticize(c.text, c.language, &err);
    EXPECT_EQ(err, LEXON_OK) << c.language;
    EXPECT_STREQ(phonemes, c.phonemes) << c.language;
    freeString(phonemes);
  }
  finalize();
  dlclose(lexon);
}

}  // namespace
