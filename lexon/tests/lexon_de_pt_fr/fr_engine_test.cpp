// The French engines over the real libspellnet and the fixture's
// "spellnet_resources": this program puts its own four libspellnet functions
// in place of the ones liblexon opens, counts each call and forwards it to the
// built libspellnet.so, so the tests see when the shared model is loaded and
// unloaded and what each phonetize call hands over.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cSpellnet.h"
#include "engines/fr_ca/fr_engine.h"
#include "fixture_folder.h"
#include "lexon.h"

namespace {

// Opens the built libspellnet.so at run time and looks up its four functions by name. The counting
// functions below forward to these pointers, so this program is not itself linked to a second copy
// of the model's state.
struct RealSpellnet {
  RealSpellnet() {
    const char* bin = std::getenv("TALVEX_BIN_DIR");
    // A TALVEX_BIN_DIR set in the environment wins over the build directory compiled in, to which
    // "/bin" is added.
    const std::string path = std::string(bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/libspellnet.so";
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL
    // keeps the library's symbols out of the lookup of libraries loaded afterwards.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(dlerror());
    bind(initialize, "cSpellnet_InitializeFromFile");
    bind(phoneticize, "cSpellnet_PhoneticizeUTF8");
    bind(free, "cSpellnet_Free");
    bind(finalize, "cSpellnet_Finalize");
  }
  // F is deduced from the member passed in, whose type comes from the header's declaration, so the
  // cast follows the header's signature. A missing symbol throws, which leaves no null pointer to
  // be called later.
  template <typename F>
  void bind(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function) throw std::runtime_error(std::string("libspellnet lacks ") + name);
  }
  void* handle = nullptr;
  decltype(&cSpellnet_InitializeFromFile) initialize = nullptr;
  decltype(&cSpellnet_PhoneticizeUTF8) phoneticize = nullptr;
  decltype(&cSpellnet_Free) free = nullptr;
  decltype(&cSpellnet_Finalize) finalize = nullptr;
};

// The library is opened at the first call and then shared; if the constructor throws, the next
// call tries again.
RealSpellnet& real() {
  static RealSpellnet library;
  return library;
}

struct Calls {
  int initialize = 0;
  int phoneticize = 0;
  int free = 0;
  int finalize = 0;
  std::vector<std::string> initializePaths;
  std::vector<bool> quebecFlags;
  bool answerNull = false;  // phoneticize answers null without an error, libspellnet untouched
  std::optional<std::string> answer;  // phoneticize answers this, libspellnet untouched
  // Compared by address in countedFree and set back to null there, so a test can tell whether the
  // copy was released.
  void* answered = nullptr;           // the copy handed out for answer
};

// Global because the replacements are plain function pointers with no argument through which a
// test could hand them its state.
Calls calls;

// Counts and records before forwarding, so a start that libspellnet refuses is counted too.
bool countedInitialize(const char* path) {
  ++calls.initialize;
  calls.initializePaths.push_back(path);
  return real().initialize(path);
}

char* countedPhoneticize(const char* text, bool quebec, int* err) {
  ++calls.phoneticize;
  calls.quebecFlags.push_back(quebec);
  // A prepared answer reports success through err. If both fields are set, answer wins, since null
  // is returned only when answer is empty.
  if (calls.answerNull || calls.answer) {
    if (err) *err = 0;
    if (!calls.answer) return nullptr;
    calls.answered = strdup(calls.answer->c_str());
    return static_cast<char*>(calls.answered);
  }
  return real().phoneticize(text, quebec, err);
}

void countedFree(void* p) {
  ++calls.free;
  // Only the strdup copy may go to std::free; a string that libspellnet allocated has to go back
  // to libspellnet's own function.
  if (p && p == calls.answered) {
    std::free(p);
    calls.answered = nullptr;
    return;
  }
  real().free(p);
}

void countedFinalize(void) {
  ++calls.finalize;
  real().finalize();
}

// The entries are matched by position: initialize, phoneticize, free, finalize. Static storage
// keeps the address given to replaceSpellnet valid for the whole suite.
const lexon::fr_ca::SpellnetFunctions counted{countedInitialize, countedPhoneticize, countedFree, countedFinalize};

using lexon_fixtures::FixtureFolder;

struct Outcome {
  std::string text;
  int err;
  bool operator==(const Outcome& other) const { return text == other.text && err == other.err; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "{\"" << outcome.text << "\", err " << outcome.err << "}";
}

Outcome phoneticize(const char* text, const char* language) {
  int err = -1;
  char* result = lexon_PhoneticizeUTF8(text, language, &err);
  // A null result becomes "<null>", which keeps a failed call apart from a successful one that
  // gives an empty string.
  Outcome outcome{result ? result : "<null>", err};
  lexon_Free(result);
  return outcome;
}

class FrenchEngines : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // Put in place before any test enables a language, so that even the first start of libspellnet
    // is counted.
    lexon::fr_ca::replaceSpellnet(&counted);
    resources_ = new FixtureFolder({"fr_fr_ipa", "de"});
  }
  static void TearDownTestSuite() {
    lexon::fr_ca::replaceSpellnet(nullptr);
    delete resources_;
    resources_ = nullptr;
  }
  void SetUp() override {
    // Engines left from before are released first; their calls land in the old counters, which the
    // next line throws away.
    lexon_Finalize();
    calls = Calls();
  }
  void TearDown() override {
    lexon_Finalize();
    // Goes straight to the library, past the counters, so that no test hands a loaded model on to
    // the next.
    real().finalize();
  }

  static void initialise(const std::string& dataPath) {
    // The options hold only a pointer to the path, so the string is kept in static storage and
    // outlives this call.
    static std::string kept;
    kept = dataPath;
    lexon_Finalize();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    options.dataPath = kept.c_str();
    lexon_InitializeEx(&options);
  }

  static FixtureFolder* resources_;
};

FixtureFolder* FrenchEngines::resources_ = nullptr;

TEST_F(FrenchEngines, TheModelIsLoadedByTheFirstAndUnloadedWithTheLastEngine) {
  initialise(resources_->string());
  lexon_EnableLanguage("fr_fr_ipa");
  EXPECT_EQ(calls.initialize, 1);
  EXPECT_EQ(calls.initializePaths, std::vector<std::string>{resources_->string()});
  lexon_EnableLanguage("fr_ca_ipa");
  EXPECT_EQ(calls.initialize, 1);  // shared

  // The fixture model reads letter by letter; Quebec French affricates t and d.
  EXPECT_EQ(phoneticize("Tu dis", "fr_fr_ipa"), (Outcome{"tydis", LEXON_OK}));
  EXPECT_EQ(phoneticize("Tu dis", "fr_ca_ipa"), (Outcome{"tsydzis", LEXON_OK}));
  EXPECT_EQ(phoneticize("la mer", "fr_ca_ipa"), (Outcome{"laməʁ", LEXON_OK}));  // no t or d: no difference
  EXPECT_EQ(calls.phoneticize, 3);
  // As many releases as phonetize calls: each answer was handed back to libspellnet.
  EXPECT_EQ(calls.free, 3);
  EXPECT_EQ(calls.quebecFlags, (std::vector<bool>{false, true, true}));

  lexon_DisableLanguage("fr_fr_ipa");
  // The other engine still holds its share of the model, so disabling one language must not unload
  // it.
  EXPECT_EQ(calls.finalize, 0);
  EXPECT_EQ(phoneticize("Tu dis", "fr_ca_ipa"), (Outcome{"tsydzis", LEXON_OK}));
  lexon_DisableLanguage("fr_ca_ipa");
  EXPECT_EQ(calls.finalize, 1);
  EXPECT_TRUE(lexon::fr_ca::sharedInternalEngine.expired());

  // Enabled again: a second start of libspellnet.
  lexon_EnableLanguage("fr_ca_ipa");
  EXPECT_EQ(calls.initialize, 2);
  EXPECT_EQ(phoneticize("Tu dis", "fr_ca_ipa"), (Outcome{"tsydzis", LEXON_OK}));
  lexon_Finalize();
  EXPECT_EQ(calls.finalize, 2);
  EXPECT_EQ(calls.initialize, 2);
}

TEST_F(FrenchEngines, NormalisingGivesNothingAndANullAnswerIsSilence) {
  initialise(resources_->string());
  lexon_EnableLanguage("fr_fr_ipa");
  int err = -1;
  char* normalized = lexon_NormalizeUTF8("Tu dis", "fr_fr_ipa", &err);
  EXPECT_EQ(err, LEXON_OK);
  EXPECT_STREQ(normalized, "");
  lexon_Free(normalized);

  calls.answerNull = true;
  EXPECT_EQ(phoneticize("Tu dis", "fr_fr_ipa"), (Outcome{"", LEXON_OK}));
  // A null answer is not handed back; if it were, the count would be 2.
  EXPECT_EQ(calls.free, 1);  // only the normalising call's string
}

TEST_F(FrenchEngines, IpaIsPassedOnAsItComesAndBrokenUtf8IsRefused) {
  initialise(resources_->string());
  lexon_EnableLanguage("fr_ca_ipa");
  struct Case {
    const char* ipa;
    Outcome expected;
  };
  // 0xCC opens a two-byte character and the text ends right there; 0xFF occurs nowhere in UTF-8.
  // The "b" is a literal of its own because "\xFFb" would be read as one longer hex escape.
  const Case cases[] = {
      {"  bɔ̃ʒuʁ   lə mɔ̃d ", {"bɔ̃ʒuʁ lə mɔ̃d", LEXON_OK}},  // liblexon's own clean-up only
      {"bɔ\xCC", {"<null>", LEXON_ERR_FAILED}},             // cut inside a character
      {"a\xFF" "b", {"<null>", LEXON_ERR_FAILED}},
  };
  for (const Case& c : cases) {
    calls.answer = c.ipa;
    EXPECT_EQ(phoneticize("Bonjour le monde", "fr_ca_ipa"), c.expected) << c.ipa;
    // Holds for the refused answers too: the copy must be released before the error is returned.
    EXPECT_EQ(calls.answered, nullptr) << "not released: " << c.ipa;
  }
}

TEST_F(FrenchEngines, AFailedStartIsReportedAndLeavesNothingStarted) {
  FixtureFolder withoutFrench({"de"});
  initialise(withoutFrench.string());
  testing::internal::CaptureStderr();
  lexon_EnableLanguage("fr_fr_ipa");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[lexon] language fr_fr_ipa not loaded: libspellnet could not load its model from |" +
                     withoutFrench.string() + "|\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(calls.initialize, 1);
  EXPECT_EQ(calls.finalize, 1);  // the failed start's share is released
  EXPECT_TRUE(lexon::fr_ca::sharedInternalEngine.expired());
  EXPECT_EQ(phoneticize("Tu dis", "fr_fr_ipa"), (Outcome{"<null>", LEXON_ERR_NOT_LOADED}));
  EXPECT_EQ(calls.phoneticize, 0);
  int err = -1;
  // Asked past the counters, so the zero checked above stays a statement about the engine alone.
  EXPECT_EQ(real().phoneticize("tu", false, &err), nullptr);  // libspellnet holds no model
  EXPECT_EQ(err, 1);

  // The next engine starts libspellnet afresh, with its own data path.
  initialise(resources_->string());
  lexon_EnableLanguage("fr_fr_ipa");
  EXPECT_EQ(calls.initialize, 2);
  // The last recorded path is the new folder, so nothing of the failed start is reused.
  EXPECT_EQ(calls.initializePaths.back(), resources_->string());
  EXPECT_EQ(phoneticize("Tu dis", "fr_fr_ipa"), (Outcome{"tydis", LEXON_OK}));
}

TEST_F(FrenchEngines, AFailureInsideLibspellnetIsAnErrorResult) {
  initialise(resources_->string());
  lexon_EnableLanguage("fr_fr_ipa");
  real().finalize();  // behind the engine's back: libspellnet now answers with its error
  EXPECT_EQ(phoneticize("Tu dis", "fr_fr_ipa"), (Outcome{"<null>", LEXON_ERR_FAILED}));
  // An error comes without a string, so there is nothing to release.
  EXPECT_EQ(calls.free, 0);
}

}  // namespace
