// The German engine over resources written by lexon-make-fixture: loading and
// its failure for each missing file, the letter-to-sound step's choice between
// lexicon and CRF model, and "de" / "de_ipa" through the lexon_ functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "data_utils.h"
#include "engines/de/de_engine.h"
#include "fixture_folder.h"
#include "lexicon.h"
#include "lexon.h"

namespace {

namespace fs = std::filesystem;
using lexon_fixtures::FixtureFolder;

// The fixture's pronunciations of the words these tests use: lexicon entries
// ("das", "haus", "hallo", "ja", "gut"), and what its CRF model says for
// words of its training list ("haus", "welt").
const char* const kDas = "das";
const char* const kHausCrf = "hWs";
const char* const kWeltCrf = "vElt";

class GermanEngine : public testing::Test {
protected:
  static void SetUpTestSuite() { resources_ = new FixtureFolder({"de"}); }
  static void TearDownTestSuite() {
    delete resources_;
    resources_ = nullptr;
  }

  // An engine over the lexicon rows given (no letter names) and the fixture's CRF model.
  static std::unique_ptr<lexon::de::DeEngine> engineWith(const std::vector<std::vector<std::string>>& rows) {
    auto root = lexon::openArchive(resources_->string());
    auto engine = std::make_unique<lexon::de::DeEngine>();
    engine->lexicon = std::make_shared<lexon::CombinedLexicon>();
    engine->lexicon->lexicons.push_back(lexon::VectorLexicon::load(rows));
    engine->crf = lexon::createCRFFromVFS(root, "lexon_resources/de/de_crf.crf");
    return engine;
  }

  // The library started anew over the fixture with "de" and "de_ipa" enabled.
  static void startWithGerman() {
    lexon_Finalize();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    const std::string dataPath = resources_->string();
    options.dataPath = dataPath.c_str();
    lexon_InitializeEx(&options);
    lexon_EnableLanguage("de");
    lexon_EnableLanguage("de_ipa");
  }

  static FixtureFolder* resources_;
};

FixtureFolder* GermanEngine::resources_ = nullptr;

// A copy of the fixture folder without one file.
class FolderWithout {
public:
  FolderWithout(const fs::path& from, const std::string& missing) {
    std::string pattern = (fs::temp_directory_path() / "lexon-de-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    fs::copy(from, path, fs::copy_options::recursive);
    fs::remove(path / missing);
  }
  ~FolderWithout() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

std::string loadError(const std::string& dataPath, bool ipa) {
  try {
    lexon::de::load(dataPath, ipa);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<loaded>";
}

TEST_F(GermanEngine, EachMissingResourceFailsTheLoadWithItsOwnMessage) {
  struct Case {
    bool ipa;
    const char* missing;
    const char* error;
  };
  const Case cases[] = {
      {false, "lexon_resources/de/de_lex_dict.txt.lexdict",
       "file doesn't exist: |lexon_resources/de/de_lex_dict.txt.lexdict|"},
      {false, "lexon_resources/de/de_letter_names.txt", "file doesn't exist: |lexon_resources/de/de_letter_names.txt|"},
      {false, "lexon_resources/de/de_crf.crf", "file is empty (vfs)"},
      {true, "lexon_resources/de/de_ipa_lex_dict.txt.lexdict",
       "file doesn't exist: |lexon_resources/de/de_ipa_lex_dict.txt.lexdict|"},
      {true, "lexon_resources/de/de_ipa_letter_names.txt",
       "file doesn't exist: |lexon_resources/de/de_ipa_letter_names.txt|"},
      {true, "lexon_resources/de/de_ipa_crf.crf", "file is empty (vfs)"},
  };
  for (const Case& c : cases) {
    FolderWithout folder(resources_->path(), c.missing);
    EXPECT_EQ(loadError(folder.path.string(), c.ipa), c.error) << c.missing;
    // The other variant reads none of the missing file and still loads.
    EXPECT_EQ(loadError(folder.path.string(), !c.ipa), "<loaded>") << c.missing;
  }
  EXPECT_EQ(loadError("", false), "data path must be provided");
  EXPECT_EQ(loadError(resources_->string(), false), "<loaded>");
}

TEST_F(GermanEngine, LexiconOrCrfModelIsChosenByCaseAndPosition) {
  // Only lower-case entries, so every capitalised word's path shows.
  auto engine = engineWith(
      {{"das", "DAS"}, {"haus", "HAUS"}, {"ja", "JA"}, {"gut", "GUT"}, {"hallo", "HA.LO#"}, {"USA", "U.S.A"}});
  struct Case {
    const char* text;
    const char* phonemes;
  };
  const Case cases[] = {
      // The first word may be capitalised for the sentence; later ones are not lower-cased.
      {"Das Haus", "DAS hWs"},
      {"das Haus", "DAS hWs"},
      {"Haus", "HAUS"},
      // A line's first word is read in lower case from the lexicon even when
      // the first pass sent it to the CRF model.
      {"ja\nHaus", "JA\nHAUS"},
      {" Haus", "HAUS"},
      {"Welt", kWeltCrf},
      {"welt Welt welt", "vElt vElt vElt"},
      {"Ja , gut", "JA _ GUT"},
      {"ja\n\ngut", "JA\n\nGUT"},
      {"ja \n gut \n", "JA\nGUT"},
      {"&%USA%& ja", "USA JA"},  // a word in capitals keeps its case in both passes
      {"Hallo", "HALO"},
      {"", ""},
      // Every white-space character separates words, as a run of them does.
      {"ja\tgut", "JA GUT"},
      {"Das\u2009Haus", "DAS hWs"},
      {"ja\u202f\u00a0 gut\r\nja\vgut", "JA GUT\nJA GUT"},
      {"ja\u3000,\u2028gut", "JA _ GUT"},
  };
  for (const Case& c : cases) {
    lexon::EngineOutput output;
    EXPECT_EQ(lexon::de::textToPhones(engine.get(), c.text, output), c.phonemes) << '"' << c.text << '"';
  }
}

TEST_F(GermanEngine, MarksStayInTheBaseStageOnly) {
  auto engine = engineWith({{"hallo", "#ha.lo"}, {"ja", "ja"}});
  lexon::EngineOutput output;
  EXPECT_EQ(lexon::de::textToPhones(engine.get(), "hallo , ja\n", output), "halo _ ja");
  using Stages = std::vector<std::tuple<std::string, std::string>>;
  EXPECT_EQ(output.debug, (Stages{{"phonemes_base", "#ha.lo _ ja"}, {"phonemes_smoothed", "halo _ ja"}}));

  lexon::EngineOutput empty;
  EXPECT_EQ(lexon::de::textToPhones(engine.get(), "", empty), "");
  EXPECT_EQ(empty.debug, (Stages{{"phonemes_base", ""}, {"phonemes_smoothed", ""}}));
}

TEST_F(GermanEngine, WordsNeitherPassCanPlaceFailTheCall) {
  auto engine = engineWith({{"ja", "ja"}, {"kaputt", "ka\xFFput"}});
  lexon::EngineOutput output;
  // A pronunciation that is not UTF-8 never reaches the result.
  EXPECT_THROW(lexon::de::textToPhones(engine.get(), "ja kaputt", output), std::range_error);
  // The first pass drops the final mark, the second keeps it.
  EXPECT_THROW(lexon::de::textToPhones(engine.get(), "ja Haus.", output), std::bad_optional_access);
  EXPECT_THROW(lexon::de::textToPhones(engine.get(), "ja &%%&", output), std::range_error);
}

TEST_F(GermanEngine, LetterNamesComeBeforeTheMainLexicon) {
  auto engine = lexon::de::load(resources_->string(), false);
  lexon::EngineOutput output;
  // "a" is a letter name ("a") and a lexicon word ("?a").
  EXPECT_EQ(lexon::de::textToPhones(engine.get(), "a das", output), std::string("a ") + kDas);
}

TEST_F(GermanEngine, DasHausThroughTheExportedFunctions) {
  startWithGerman();

  struct Case {
    const char* language;
    const char* text;
    const char* phonemes;
  };
  const Case cases[] = {
      {"de", "Das Haus", "das hWs"},
      {"de_ipa", "Das Haus", "das haʊ̯s"},
      {"de", "Hallo, Welt!", "halo _ vElt"},
      {"de", "  ", ""},
  };
  for (const Case& c : cases) {
    int err = -1;
    char* phonemes = lexon_PhoneticizeUTF8(c.text, c.language, &err);
    EXPECT_EQ(err, LEXON_OK) << c.text;
    EXPECT_STREQ(phonemes, c.phonemes) << c.language << " " << c.text;
    lexon_Free(phonemes);
  }
  int err = -1;
  char* normalized = lexon_NormalizeUTF8("Das Haus", "de", &err);
  EXPECT_STREQ(normalized, "Das Haus");
  lexon_Free(normalized);
  lexon_Finalize();
}

TEST_F(GermanEngine, EveryWhiteSpaceCharacterSeparatesWordsThroughTheExportedFunctions) {
  startWithGerman();

  // Each text reads as the same text written with plain spaces.
  struct Case {
    const char* text;
    const char* withSpaces;
  };
  const Case cases[] = {
      {"Das\tHaus", "Das Haus"},
      {"Das ist\u2009gut", "Das ist gut"},
      {"5\u202fEuro", "5 Euro"},
      {"Ja,\u00a0gut", "Ja, gut"},
      {"heute\u3000um\u2002drei\u205fUhr", "heute um drei Uhr"},
      {"Das\u1680Haus\u2028ist gut", "Das Haus ist gut"},
      {"Das\t\tHaus \v ist\f\rgut", "Das Haus ist gut"},
      {"am 3.\u00a0Mai", "am 3. Mai"},
  };
  auto phonetize = [](const char* text, const char* language) {
    int err = -1;
    char* phonemes = lexon_PhoneticizeUTF8(text, language, &err);
    std::string out = phonemes ? phonemes : "<null>";
    lexon_Free(phonemes);
    return std::make_tuple(err, out);
  };
  for (const char* language : {"de", "de_ipa"}) {
    for (const Case& c : cases) {
      const auto [err, phonemes] = phonetize(c.text, language);
      EXPECT_EQ(err, LEXON_OK) << language << " " << c.text;
      EXPECT_EQ(phonemes, std::get<1>(phonetize(c.withSpaces, language))) << language << " " << c.text;
    }
  }
  lexon_Finalize();
}

TEST_F(GermanEngine, AMissingFileLeavesTheLanguageUnloaded) {
  FolderWithout folder(resources_->path(), "lexon_resources/de/de_ipa_crf.crf");
  lexon_Finalize();
  lexon_InitOptions options{};
  lexon_InitializeOptions(&options);
  const std::string dataPath = folder.path.string();
  options.dataPath = dataPath.c_str();
  lexon_InitializeEx(&options);
  testing::internal::CaptureStderr();
  lexon_EnableLanguage("de_ipa");
  lexon_EnableLanguage("de");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[lexon] language de_ipa not loaded: file is empty (vfs)\n"), std::string::npos) << log;
  int err = -1;
  EXPECT_EQ(lexon_PhoneticizeUTF8("Das Haus", "de_ipa", &err), nullptr);
  EXPECT_EQ(err, LEXON_ERR_NOT_LOADED);
  char* phonemes = lexon_PhoneticizeUTF8("Das Haus", "de", &err);
  EXPECT_EQ(err, LEXON_OK);
  EXPECT_STREQ(phonemes, "das hWs");
  lexon_Free(phonemes);
  lexon_Finalize();
}

}  // namespace
