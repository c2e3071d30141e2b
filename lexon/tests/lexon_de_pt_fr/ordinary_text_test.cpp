// Times and measures in ordinary French text through the built liblexon.so
// (which opens libspellnet beside it), in both French names. French gives no
// normalised text, so the readings are checked on the phonemes: the fixture
// model sounds each letter of the normalised text, blanks left out, so a
// word's sounds show whether the word was said.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fixture_folder.h"
#include "lexon.h"

namespace {

std::string binDir() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin";
}

template <typename F>
F bind(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

TEST(FrenchOrdinaryTextThroughLiblexon, HourMarksAndUnitsAreSaidAsWordsInEveryFrenchName) {
  lexon_fixtures::FixtureFolder resources({"fr_fr_ipa", "fr_ca_ipa"});
  void* lexon = dlopen((binDir() + "/liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lexon, nullptr) << dlerror();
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

  // Sounds of the fixture model: "heures" həyʁəs, "mètres" mɛtʁəs, "grammes"
  // ɡʁamməs; the letter names "ach" akh, "èm" ɛm, "gé" ɡe.
  struct Case {
    const char* text;
    const char* word;        // said once
    const char* letterName;  // never said
  };
  const Case cases[] = {
      {"Rendez-vous à 8 h.", "həyʁəs", "akh"},
      {"À 14 h 30.", "həyʁəs", "akh"},
      {"Il court 100 m.", "mɛtʁəs", "ɛm"},
      {"Ajoutez 5 g de sel.", "ɡʁamməs", "ɡe"},
  };
  for (const char* language : {"fr_fr_ipa", "fr_ca_ipa"}) {
    enable(language);
    for (const Case& c : cases) {
      int err = -1;
      char* out = phoneticize(c.text, language, &err);
      ASSERT_EQ(err, LEXON_OK) << language << " " << c.text;
      ASSERT_NE(out, nullptr) << language << " " << c.text;
      const std::string phonemes = out;
      freeString(out);
      EXPECT_EQ(occurrences(phonemes, c.word), 1u) << language << " " << c.text << " -> " << phonemes;
      EXPECT_EQ(occurrences(phonemes, c.letterName), 0u) << language << " " << c.text << " -> " << phonemes;
    }
  }
  finalize();
}

}  // namespace
