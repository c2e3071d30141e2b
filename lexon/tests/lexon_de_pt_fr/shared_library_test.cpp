// German and French through the built liblexon.so, loaded with dlopen as
// voxhost loads it, over one fixture folder: both languages answer from their
// real engines, and libspellnet with its tensor runtime comes into the process
// only when French is enabled; times and measures in French text are read as
// words. The tests run in this order in one process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixture_folder.h"
#include "lexon.h"
#include "../BuiltLexon.h"

namespace {

using lexon_built::binDir;

using Liblexon = lexon_built::Exports;

// Whether a file whose name holds part is mapped into this process.
bool mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(part) != std::string::npos;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

// A copy of liblexon.so alone in a folder, with libspellnet nowhere to be
// found: French fails to enable as a failed start of libspellnet does, and
// German is untouched.
TEST(GermanAndFrenchThroughLiblexon, WithoutLibspellnetOnlyFrenchFails) {
  lexon_fixtures::FixtureFolder resources({"de", "fr_fr_ipa"});
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "lexon-alone";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(binDir() + "/liblexon.so", folder / "liblexon.so");
  Liblexon lexon;
  ASSERT_EQ(lexon.open((folder / "liblexon.so").string()), "");

  const std::string dataPath = resources.string();
  lexon.start(dataPath);
  testing::internal::CaptureStderr();
  lexon.enable("fr_fr_ipa");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[lexon] language fr_fr_ipa not loaded: libspellnet could not load its model from |" +
                     dataPath + "|\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("libspellnet not opened: "), std::string::npos) << log;  // the loader's reason
  lexon.enable("de");
  struct Case {
    const char* language;
    const char* phonemes;
    int err;
  };
  const Case cases[] = {{"fr_fr_ipa", nullptr, LEXON_ERR_NOT_LOADED}, {"de", "das hWs", LEXON_OK}};
  for (const Case& c : cases) {
    int err = -1;
    char* phonemes = lexon.phoneticize("Das Haus", c.language, &err);
    EXPECT_EQ(err, c.err) << c.language;
    EXPECT_STREQ(phonemes, c.phonemes) << c.language;
    lexon.freeString(phonemes);
  }
  EXPECT_FALSE(mapped("libspellnet.so"));
  EXPECT_FALSE(mapped("libtorch"));
  lexon.finalize();
  dlclose(lexon.handle);
}

TEST(GermanAndFrenchThroughLiblexon, EveryLanguageAnswersFromItsEngine) {
  lexon_fixtures::FixtureFolder resources({"de", "fr_fr_ipa"});
  Liblexon lexon;
  ASSERT_EQ(lexon.open(binDir() + "/liblexon.so"), "");

  const std::string dataPath = resources.string();
  lexon.start(dataPath);
  // German alone leaves libspellnet and the tensor runtime out of the process.
  for (const char* language : {"de", "de_ipa"}) lexon.enable(language);
  int err = -1;
  char* german = lexon.phoneticize("Das Haus", "de", &err);
  EXPECT_STREQ(german, "das hWs");
  lexon.freeString(german);
  EXPECT_FALSE(mapped("libspellnet.so"));
  EXPECT_FALSE(mapped("libtorch"));
  // French opens libspellnet, found beside liblexon, and the runtime with it.
  for (const char* language : {"fr_fr_ipa", "fr_ca_ipa"}) lexon.enable(language);
  EXPECT_TRUE(mapped(std::filesystem::canonical(binDir() + "/libspellnet.so").string()));
  EXPECT_TRUE(mapped("libtorch"));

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
    char* phonemes = lexon.phoneticize(c.text, c.language, &err);
    EXPECT_EQ(err, LEXON_OK) << c.language;
    EXPECT_STREQ(phonemes, c.phonemes) << c.language;
    lexon.freeString(phonemes);
  }
  lexon.finalize();
  dlclose(lexon.handle);
}

// Times and measures in ordinary French text, in both French names. French
// gives no normalised text, so the readings are checked on the phonemes: the
// fixture model sounds each letter of the normalised text, blanks left out, so
// a word's sounds show whether the word was said.
TEST(FrenchOrdinaryTextThroughLiblexon, HourMarksAndUnitsAreSaidAsWordsInEveryFrenchName) {
  lexon_fixtures::FixtureFolder resources({"fr_fr_ipa", "fr_ca_ipa"});
  Liblexon lexon;
  ASSERT_EQ(lexon.open(binDir() + "/liblexon.so"), "");

  lexon.start(resources.string());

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
    lexon.enable(language);
    for (const Case& c : cases) {
      int err = -1;
      char* out = lexon.phoneticize(c.text, language, &err);
      ASSERT_EQ(err, LEXON_OK) << language << " " << c.text;
      ASSERT_NE(out, nullptr) << language << " " << c.text;
      const std::string phonemes = out;
      lexon.freeString(out);
      EXPECT_EQ(occurrences(phonemes, c.word), 1u) << language << " " << c.text << " -> " << phonemes;
      EXPECT_EQ(occurrences(phonemes, c.letterName), 0u) << language << " " << c.text << " -> " << phonemes;
    }
  }
  lexon.finalize();
  dlclose(lexon.handle);
}

}  // namespace
