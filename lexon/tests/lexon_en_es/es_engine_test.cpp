// The Spanish engine over a small resource folder: loading and its errors,
// the letter-name table, letter-to-sound (lexicon, spelled capitals, model,
// pauses, the line-stop rule, the first-word exemption) and the exported
// functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "StringUtils.h"
#include "engines/es/EsEngine.h"
#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace {

namespace fx = lexon_fixtures::en_es;
namespace fs = std::filesystem;
using lexon::SuperStringU32;

// Runs the Spanish engine in its plain and IPA variants over resources written to a scratch
// folder, and compares the phones it gives. Both engines are loaded once per suite and shared, so
// a test that needs other resources works on a copy of the folder or loads an engine of its own.
// phones() enters at letter-to-sound and skips normalisation, process() runs both stages, and the
// last test goes through the exported functions. Where a word falls to the model, the expected
// text comes from model() instead of being written out.
struct Case {
  std::string input;
  std::string expected;
};

class EsFixture : public ::testing::Test {
protected:
  // The folder must hold both resource sets before either load. release() hands the engines to the
  // raw static pointers, so TearDownTestSuite has to delete them.
  static void SetUpTestSuite() {
    dir_ = new lexon_fixtures::ScratchDir();
    fx::writeSpanish(dir_->path(), false);
    fx::writeSpanish(dir_->path(), true);
    es_ = lexon::es::load(path(), false).release();
    esIpa_ = lexon::es::load(path(), true).release();
  }
  static void TearDownTestSuite() {
    delete es_;
    delete esIpa_;
    delete dir_;
  }
  static std::string path() { return dir_->path().string(); }
  // The default argument is evaluated at each call, so it picks up the engine loaded by
  // SetUpTestSuite and not the initial null.
  static std::string phones(const std::string& text, const lexon::es::EsEngine* engine = es_) {
    return lexon::es::textToPhones(engine, StringUtils::u8_to_u32(text));
  }
  static std::string model(const std::string& word) { return es_->crf->process(word); }

  static lexon_fixtures::ScratchDir* dir_;
  static lexon::es::EsEngine* es_;
  static lexon::es::EsEngine* esIpa_;
};

lexon_fixtures::ScratchDir* EsFixture::dir_ = nullptr;
lexon::es::EsEngine* EsFixture::es_ = nullptr;
lexon::es::EsEngine* EsFixture::esIpa_ = nullptr;

// Turns the outcome of a load into text that can be compared: the exception's message, or
// "loaded". The engine itself is dropped at once.
std::string loadError(const std::string& dataPath, bool ipa) {
  try {
    lexon::es::load(dataPath, ipa);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "loaded";
}

TEST_F(EsFixture, EachMissingResourceStopsLoadingWithItsReadersMessage) {
  const std::vector<Case> cases = {
      {"es_us_lex_dict.txt.lexdict", "file doesn't exist: |lexon_resources/es_us/es_us_lex_dict.txt.lexdict|"},
      {"es_us_crf.crf", "file is empty (vfs)"},
      {"es_us_letter_names.txt", "file doesn't exist: |lexon_resources/es_us/es_us_letter_names.txt|"},
  };
  for (const Case& c : cases) {
    for (bool ipa : {false, true}) {
      // A fresh copy for each round keeps one removed file from affecting the next round or the
      // shared folder.
      lexon_fixtures::ScratchDir copy;
      fs::copy(dir_->path(), copy.path(), fs::copy_options::recursive);
      std::string file = c.input;
      std::string message = c.expected;
      if (ipa) {
        // Swaps the five characters of "es_us" at the start, so "es_us_crf.crf" becomes
        // "es_us_ipa_crf.crf".
        file.replace(0, 5, "es_us_ipa");
        // Searching for folder and file prefix together, 11 characters, changes the file name and
        // leaves the folder as es_us. The message for the model file holds no path, so it stays
        // the same for both variants.
        const size_t at = message.find("es_us/es_us");
        if (at != std::string::npos) message.replace(at, 11, "es_us/es_us_ipa");
      }
      // Without a file really removed, the checks below would prove nothing, so the test stops
      // here.
      ASSERT_TRUE(fs::remove(copy.path() / "lexon_resources" / "es_us" / file)) << file;
      EXPECT_EQ(loadError(copy.path().string(), ipa), message) << file;
      EXPECT_EQ(loadError(copy.path().string(), !ipa), "loaded") << file;  // the other variant's files suffice
    }
  }
  EXPECT_EQ(loadError("", false), "data path must be provided");
}

TEST_F(EsFixture, LetterNamesKeyTheFirstCodePointOfField1) {
  lexon_fixtures::ScratchDir copy;
  fs::copy(dir_->path(), copy.path(), fs::copy_options::recursive);
  const fs::path file = copy.path() / "lexon_resources" / "es_us" / "es_us_letter_names.txt";
  // A later row for A wins; a two-letter field keys its first letter; a row
  // of two fields is left out; an empty letter keys U+0000.
  fx::writeFile(file, fx::readFile(file) + "90\tA\taa\n91\tBX\tbebe\n92\tC\n93\t\tnada\n");
  auto engine = lexon::es::load(copy.path().string(), false);
  EXPECT_EQ(engine->letter_names.at(U'A'), "aa");
  EXPECT_EQ(engine->letter_names.at(U'B'), "bebe");
  EXPECT_EQ(engine->letter_names.at(U'C'), "se");
  EXPECT_EQ(engine->letter_names.at(U'\0'), "nada");
  // Ñ takes two bytes in UTF-8, so this key shows that the table goes by code point and not by
  // byte.
  EXPECT_EQ(engine->letter_names.at(U'Ñ'), "enye");
  EXPECT_EQ(esIpa_->letter_names.at(U'Ñ'), "ˈe.ɲe");
}

// The lexicon comes before spelling: "&%CIEN%&" is found there and gives "syen", while "&%ONU%&"
// is not and joins its letter names o, ene and u into "oeneu". Pauses at either end of a line are
// dropped. A line break at the very end goes too, but in "  \n " a space follows the break and it
// stays.
TEST_F(EsFixture, WordsTakeTheLexiconThenLetterNamesThenTheModel) {
  const std::vector<Case> cases = {
      {"", ""},
      {"hola , adiós", "ola _ adyos"},
      {", hola ,", "ola"},
      {"hola, adiós.", "ola adyos"},          // marks glued to words are dropped, no pause
      {"hola\n\nadiós", "ola\n\nadyos"},
      {"hola\n", "ola"},
      {"  \n ", "\n"},
      {"&%ONU%&", "oeneu"},                   // spelled: O, N, U
      {"&%CIEN%& &%DOS%&", "syen dos"},        // in the lexicon
      {"&%ESPAÑA%&", "espanya"},
      {"&%ÑU%&", "enyeu"},
      {"punto", "punto"},                     // a leading "." of an entry goes
      {"gato gato perro", model("gato") + " " + model("gato") + " " + model("perro")},
      {"Gato", model("gato")},
  };
  for (const Case& c : cases) EXPECT_EQ(phones(c.input), c.expected) << c.input;
  // Ties the model to an independent spelling; the rows above that use model() on both sides could
  // not notice a wrong model.
  EXPECT_EQ(model("gato"), fx::toySpelling("gato", fx::soundsEs(false)));
  EXPECT_EQ(phones("hola , mundo", esIpa_), "ˈo.la _ ˈmun.do");
}

// A "." standing alone stops its line, so "dos" is lost, yet the next line is still read. A bare
// "&%" is merely skipped and the words after it remain.
TEST_F(EsFixture, AWordNoSourceCoversEndsItsLine) {
  const std::vector<Case> cases = {
      {"hola . adiós", "ola"},
      {"hola &% adiós", "ola adyos"},
      {"uno . dos\ntres", "uno\ntres"},
  };
  for (const Case& c : cases) EXPECT_EQ(phones(c.input), c.expected) << c.input;
}

// No-break spaces such as U+00A0 and U+2007 count as well, and a run of two separators leaves a
// single space. A tab before a line break leaves nothing at the end of the line.
TEST_F(EsFixture, AnyWhiteSpaceSeparatesWords) {
  const std::vector<Case> cases = {
      {"hola\tadiós casa uno", "ola adyos " + model("casa") + " uno"},
      {"uno hola\tadiós casa", "uno ola adyos " + model("casa")},
      {"hola\u2009adiós", "ola adyos"},
      {"hola\u202f\u3000adiós", "ola adyos"},
      {"hola\u00a0adiós\u2007uno", "ola adyos uno"},
      {"hola\t\nadiós", "ola\nadyos"},
  };
  for (const Case& c : cases) EXPECT_EQ(phones(c.input), c.expected) << c.input;
}

TEST_F(EsFixture, AFirstWordAEOrYIsNeverSpelled) {
  const std::vector<Case> cases = {
      {"&%Y%& casa", "i " + model("casa")},                // Y is in the lexicon
      {"&%A%& casa", model("a") + " " + model("casa")},    // not in the lexicon: the model
      {"&%E%&", model("e")},
      {"casa &%A%&", model("casa") + " a"},                // not first: spelled
      // The exemption holds for the first word of every line, but only the
      // first piece of the text went to the model: the later line ends at once.
      {"&%A%& casa\n&%ONU%& hola", model("a") + " " + model("casa") + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(phones(c.input), c.expected) << c.input;
}

TEST_F(EsFixture, ALetterWithoutANameIsSkipped) {
  // Loads its own engine because the next line alters the letter table, which other tests read
  // through es_.
  auto engine = lexon::es::load(path(), false);
  engine->letter_names.erase(U'N');
  EXPECT_EQ(phones("&%ONU%& hola", engine.get()), "ou ola");
}

// Dots and hashes are counted together over the whole token, so ".o#la" holds two marks and keeps
// both. An empty token throws, so callers must rule it out first.
TEST(EsTokens, LeadingMarkGoesOnlyWhenItIsTheOnlyOne) {
  const std::vector<Case> cases = {{".ola", "ola"}, {"#", ""}, {"..ola", "..ola"}, {".o#la", ".o#la"}, {"ola", "ola"}};
  for (const Case& c : cases) {
    SuperStringU32 token(c.input.c_str());
    EXPECT_EQ(StringUtils::u32_to_u8(lexon::es::remove_dotshashes_from_start(token)), c.expected) << c.input;
  }
  SuperStringU32 empty;
  EXPECT_THROW(lexon::es::remove_dotshashes_from_start(empty), std::range_error);
}

// The pause comes from normalisation: phones() drops a comma glued to a word, but here "Hola,
// mundo." gives "ola _ mundo". The closing full stop leaves no pause at the end. Both variants
// share the same normalized text and differ only in phonemes.
TEST_F(EsFixture, ProcessNormalisesThenConverts) {
  const lexon::EngineOutput empty = es_->process("");
  EXPECT_EQ(empty.normalized, "");
  EXPECT_EQ(empty.phonemes, "");
  EXPECT_TRUE(empty.debug.empty());
  const lexon::EngineOutput greeting = es_->process("Hola, mundo.");
  EXPECT_EQ(greeting.phonemes, "ola _ mundo");
  EXPECT_TRUE(greeting.debug.empty());
  EXPECT_EQ(esIpa_->process("Hola, mundo.").phonemes, "ˈo.la _ ˈmun.do");
  EXPECT_EQ(esIpa_->process("Hola, mundo.").normalized, greeting.normalized);
}

// Initialising, enabling a language and converting must run in this order. The folder string is a
// named local so that options.dataPath stays valid through the calls.
TEST_F(EsFixture, ExportedFunctionsReachTheRealEngine) {
  lexon_InitOptions options{};
  const std::string folder = path();
  options.dataPath = folder.c_str();
  lexon_InitializeEx(&options);
  lexon_EnableLanguage("es_us");
  lexon_EnableLanguage("es_us_ipa");
  const struct {
    const char* language;
    const char* text;
    const char* expected;
  } cases[] = {
      {"es_us", "Hola, mundo.", "ola _ mundo"},
      {"es_us", "Buenos días, señor.", "buenos dias _ senyor"},
      {"es_us_ipa", "Gracias, amigo.", "ˈɡɾa.sjas _ a.ˈmi.ɣo"},
  };
  for (const auto& c : cases) {
    // Starting at -1 means the check for 0 passes only if the call writes the code.
    int err = -1;
    char* phonemes = lexon_PhoneticizeUTF8(c.text, c.language, &err);
    ASSERT_NE(phonemes, nullptr) << c.text;
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(phonemes, c.expected) << c.text;
    lexon_Free(phonemes);
  }
  lexon_Finalize();
}

}  // namespace
