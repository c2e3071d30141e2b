// Every language from the build's own fixture folder (bin/resources.dat, the
// folder the demo uses), through the built liblexon.so as voxhost loads it:
// all fifteen names answer, and "he_il_ipa" goes through libmarknet. Also the
// generator's command line, and the Hebrew fixture's readings against the
// engine's symbols.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "fixture_folder.h"
#include "lexon.h"
#include "lexon_fixtures.h"
#include "../BuiltLexon.h"

namespace {

using lexon_built::binDir;
const auto buildFixtureFolder = lexon_built::fixtureFolder;

struct GeneratorRun {
  int status;
  std::string out, err;
};

// Runs lexon-make-fixture with args in folder (its working folder).
GeneratorRun runGenerator(const std::string& args, const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / ".out", err = folder / ".err";
  const std::string command = "cd '" + folder.string() + "' && '" + binDir() + "/lexon-make-fixture' " + args +
                              " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  GeneratorRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

TEST(FixtureGenerator, ListsEveryLanguageAndTheLibrariesResources) {
  const lexon_fixtures::ScratchDir dir;
  const GeneratorRun run = runGenerator("--list", dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<std::string> listed;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) listed.insert(line);
  const std::set<std::string> expected = {
      "de",    "de_ipa",    "en_uk",     "en_uk_ipa", "en_us",     "en_us_ipa",         "es_us",
      "es_us_ipa", "fr_ca_ipa", "fr_fr_ipa", "he_il",     "he_il_ipa", "marknet_resources", "pt_br",
      "pt_br_ipa", "spellnet_resources", "zh_cn"};
  EXPECT_EQ(listed, expected);
}

TEST(FixtureGenerator, AnOptionPrintsTheUsageAndWritesNothing) {
  const char* const cases[] = {"--help", "-h", "--bogus", "out --help", "out de --verbose"};
  for (const char* args : cases) {
    const lexon_fixtures::ScratchDir dir;
    const GeneratorRun run = runGenerator(args, dir.path());
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.err.rfind("usage: ", 0), 0u) << args << ": " << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << args;
  }
}

// The built liblexon.so, opened once; libspellnet and libmarknet are found
// beside it.
class Lexon {
public:
  Lexon() : ready_(exports_.open().empty()), enable(exports_.enable), finalize(exports_.finalize) {}
  bool ready() const { return ready_; }

  void start(const std::string& dataPath) {
    finalize();
    dataPath_ = dataPath;
    lexon_InitOptions options{};
    exports_.initializeOptions(&options);
    options.dataPath = dataPath_.c_str();
    exports_.initializeEx(&options);
  }

  struct Outcome {
    std::string text;
    int err;
  };
  Outcome phoneticize(const std::string& text, const char* language) {
    return call(exports_.phoneticize, text, language);
  }
  Outcome normalize(const std::string& text, const char* language) { return call(exports_.normalize, text, language); }

private:
  lexon_built::Exports exports_;
  bool ready_;

public:
  decltype(&lexon_EnableLanguage) enable;
  decltype(&lexon_Finalize) finalize;

private:
  Outcome call(decltype(&lexon_PhoneticizeUTF8) function, const std::string& text, const char* language) {
    int err = -1;
    char* result = function(text.c_str(), language, &err);
    Outcome outcome{result ? result : "<null>", err};
    exports_.freeString(result);
    return outcome;
  }

  std::string dataPath_;
};

Lexon& lexon() {
  static Lexon instance;
  return instance;
}

const std::string kShalom = "\u05E9\u05DC\u05D5\u05DD";

TEST(BuildFixtureFolder, EveryLanguageAnswersAndHebrewIpaGoesThroughLibmarknet) {
  ASSERT_TRUE(lexon().ready()) << dlerror();
  lexon().start(buildFixtureFolder());
  struct Case {
    const char* language;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"de", "Hallo Welt.", "halo vElt"},
      {"de_ipa", "Hallo Welt.", "halo v\u025Blt"},
      {"en_uk", "Hello world.", "hAlo wRld"},
      {"en_uk_ipa", "Hello world.", "h\u0259l\u0259\u028A w\u025C\u02D0ld"},
      {"en_us", "Hello world.", "hAlo wRld"},
      {"en_us_ipa", "Hello world.", "h\u0259lo\u028A w\u025Dld"},
      {"es_us", "Hola mundo.", "ola mundo"},
      {"es_us_ipa", "Hola mundo.", "\u02C8o.la \u02C8mun.do"},
      {"fr_ca_ipa", "tu dis", "tsydzis"},
      {"fr_fr_ipa", "tu dis", "tydis"},
      {"he_il", kShalom + " 15", "Sa.lom xa.meS Aes.re"},
      // libmarknet's dictionary entry, stress mark included (the rule-based
      // engine reads "\u0283alom").
      {"he_il_ipa", kShalom, "\u0283al\u02C8om"},
      {"pt_br", "ol\u00E1 mundo", "ola mUdu"},
      {"pt_br_ipa", "ol\u00E1 mundo", "ola mUdu"},
      {"zh_cn", "\u4F60\u597D\u4E16\u754C", "niC haoC shiD jieD"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    lexon().enable(c.language);
    const std::string log = testing::internal::GetCapturedStderr();
    if (std::string(c.language) == "he_il_ipa") {
      EXPECT_EQ(log.rfind("[he_il] use marknet\n", 0), 0u) << log;
    }
    testing::internal::CaptureStderr();
    const Lexon::Outcome got = lexon().phoneticize(c.text, c.language);
    testing::internal::GetCapturedStderr();  // libmarknet reports its inference
    EXPECT_EQ(got.err, LEXON_OK) << c.language;
    EXPECT_EQ(got.text, c.expected) << c.language;
  }
  lexon().finalize();
}

// Digits that no number reading takes are left out of the reading, and the
// call still succeeds: in English and Spanish a number must start a word (so
// the digits after a comma with no space are not read) and a clock time needs
// two digits of minutes; in Portuguese a decimal is read to its seventh place.
// The phonemes are those of the words the normaliser keeps.
TEST(BuildFixtureFolder, DigitsNoNumberReadingTakesAreReadApart) {
  ASSERT_TRUE(lexon().ready()) << dlerror();
  lexon().start(buildFixtureFolder());
  struct Case {
    const char* language;
    std::string text;
    std::string normalized;
    std::string words;  // what the phonemes are read from
  };
  const std::string sevenPlaces = "zero v\u00EDrgula um dois tr\u00EAs quatro cinco seis sete";
  const Case cases[] = {
      // English and Spanish read the numbers after a comma and on both sides
      // of a colon that is no clock time, each on its own (they used to be
      // left out, and the numbers were lost).
      {"en_us", "1,1,1", "one , one , one", "one , one , one"},
      {"en_us", "rated 1,2,3 stars", "rated one , two , three stars", "rated one , two , three stars"},
      {"en_us", "score 3:2 today", "score three two today", "score three two today"},
      {"en_us", "1:1", "one one", "one one"},
      {"es_us", "1,1,1", "uno , uno , uno ", "uno , uno , uno"},
      {"es_us", "rated 1,2,3 stars", "rated uno , dos , tres stars", "rated uno , dos , tres stars"},
      {"es_us", "score 3:2 today", "score tres  dos today", "score tres dos today"},
      {"es_us", "1:1", " uno  uno ", "uno uno"},
      {"pt_br", "0,1234567890", sevenPlaces, sevenPlaces},
  };
  for (const Case& c : cases) {
    lexon().enable(c.language);
    const Lexon::Outcome normalized = lexon().normalize(c.text, c.language);
    EXPECT_EQ(normalized.err, LEXON_OK) << c.language << ": " << c.text;
    EXPECT_EQ(normalized.text, c.normalized) << c.language << ": " << c.text;
    const Lexon::Outcome phonemes = lexon().phoneticize(c.text, c.language);
    EXPECT_EQ(phonemes.err, LEXON_OK) << c.language << ": " << c.text;
    EXPECT_EQ(phonemes.text, lexon().phoneticize(c.words, c.language).text) << c.language << ": " << c.text;
  }
  lexon().finalize();
}

// The number readings of the Hebrew fixture are written in the engine's
// symbols, so the IPA form holds no letter of them ("E" is none).
TEST(BuildFixtureFolder, HebrewNumberReadingsBecomeIpa) {
  ASSERT_TRUE(lexon().ready()) << dlerror();
  const lexon_fixtures::FixtureFolder hebrew({"he_il_ipa"});
  lexon().start(hebrew.string());
  testing::internal::CaptureStderr();
  lexon().enable("he_il_ipa");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[he_il] use mkn\n");
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"15", "xame\u0283 \u0294es\u0281e"},
      {"11", "\u0294axat \u0294es\u0281e"},
      {"19", "te\u0283a \u0294es\u0281e"},
      {"1015", "\u0294elef vexame\u0283 \u0294es\u0281e"},
  };
  for (const Case& c : cases) {
    const Lexon::Outcome got = lexon().phoneticize(c.text, "he_il_ipa");
    EXPECT_EQ(got.err, LEXON_OK) << c.text;
    EXPECT_EQ(got.text, c.expected) << c.text;
  }
  lexon().finalize();
}

}  // namespace
