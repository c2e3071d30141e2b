// Phoneme generation over liblexon (the build's liblexon over its fixture
// folder) and the eSpeak phonemizer: framing,
// smoothing, the hook, language switching and its log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>

#include "StringUtils.h"
#include "phonemes/EspeakPhonemizer.h"
#include "phonemes/Phonemes.h"

namespace {

namespace ph = talvexengine::phonemes;

// The resources of liblexon's built engines: the build's fixture folder.
std::string lexonFixture() {
  // getenv gives null for an unset variable, and a std::string must not be built from null, so the
  // fallback is chosen before the conversion. The fallback is a relative path and depends on the
  // working directory.
  const char* dir = std::getenv("TALVEX_LEXON_FIXTURE_DIR");
  return dir ? dir : "resources.dat";
}

// Hook that answers with the text it holds in userData (null userData: declines).
struct HookReply {
  const char* phonemes;  // null: answer true but leave the result null
  // False makes the hook return before it touches the result, so the text in phonemes is then
  // ignored.
  bool accept;
  // Counts declined calls as well as accepted ones, which lets a test tell a hook that declined
  // (1) from one that was not called (0).
  int calls = 0;
};

// Ownership of the result passes to the caller, who must release it through options.freeResult. A
// fresh copy is made on each call because reply->phonemes points to a literal that must not be
// freed.
bool replyingHook(const char*, const char*, char** result, void* userData) {
  auto* reply = static_cast<HookReply*>(userData);
  ++reply->calls;
  if (!reply->accept) return false;
  *result = reply->phonemes ? strdup(reply->phonemes) : nullptr;
  return true;
}

// Must stay the counterpart of the strdup in replyingHook: that memory comes from malloc, so
// delete would be wrong.
void freeHookResult(char* result) { std::free(result); }

// The options keep a bare pointer to reply, so reply has to outlive each generatePhonemes call
// made with them. The callers therefore declare it as a local variable first.
cTalvexPhoneticizerOptions hookOptions(HookReply& reply) {
  cTalvexPhoneticizerOptions options{};
  options.phoneticize = replyingHook;
  options.userData = &reply;
  options.freeResult = freeHookResult;
  return options;
}

// Counts matches that do not overlap, as the search resumes behind the whole match: "aa" occurs
// twice in "aaaa". The part must not be empty, or the search would find the same position without
// end.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class Phonemes : public ::testing::Test {
protected:
  // Runs once for the whole suite, so the tests share one initialized engine. Both back ends are
  // brought up here: liblexon for phonemizer type 0 and eSpeak for type 1.
  static void SetUpTestSuite() {
    ph::initialize(lexonFixture(), false);
    ASSERT_GT(espeak_wrapper_Initialize(), 0);
  }
  static void TearDownTestSuite() { ph::finalize(); }
  // The loaded language is process-wide state. Unloading it before each test makes the exact
  // counts of "Initializing" and "Deinitialized" lines independent of which test ran earlier.
  void SetUp() override { ph::unloadPhonemeEngine(); }
};

TEST_F(Phonemes, FixLangNameTurnsOnlyHeIntoHeIl) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "heb" shows that a mere prefix does not match, "he_il" that the suffix is not added twice, and
  // "HE" that case matters.
  const Case cases[] = {{"he", "he_il"}, {"heb", "heb"}, {"he_il", "he_il"}, {"HE", "HE"}, {"en_us", "en_us"}};
  for (const Case& c : cases) {
    std::string language = c.in;
    ph::fixLangName(language);
    EXPECT_EQ(language, c.out);
  }
}

TEST_F(Phonemes, RawPhonemesAreTrimmedSmoothedAndFramed) {
  struct Case {
    const char* raw;
    bool smooth;
    const char* expected;
  };
  // First row traced: trimming gives "a.b#c", smoothing drops '.' and '#' to give "abc", and the
  // frame makes "_ abc _". Text that is blank after trimming stays empty and gets no frame. ".."
  // passes that check and only then loses both characters, so the frame's two spaces meet.
  const Case cases[] = {
      {"  a.b#c ", true, "_ abc _"},
      {"  a.b#c ", false, "_ a.b#c _"},
      {"   ", true, ""},
      {" \t\n", false, ""},
      {"", false, ""},
      {"..", true, "_  _"},  // smoothing runs after the emptiness check
  };
  for (const Case& c : cases) {
    // The hook supplies the raw phonemes, so the cases depend on neither liblexon nor the input
    // text.
    HookReply reply{c.raw, true};
    cTalvexPhoneticizerOptions options = hookOptions(reply);
    EXPECT_EQ(ph::generatePhonemes("en_us", 0, "text", &options, c.smooth), c.expected) << '"' << c.raw << '"';
    EXPECT_EQ(reply.calls, 1);
  }
}

TEST_F(Phonemes, HookIsUsedOnlyWhenBothFunctionsAreSetAndItAccepts) {
  const std::string fromLexon = "_ hAlo wRld _";

  // A declining hook is asked once, then liblexon does the work; the "x" must not show up in the
  // result.
  HookReply declines{"x", false};
  cTalvexPhoneticizerOptions options = hookOptions(declines);
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", &options, false), fromLexon);
  EXPECT_EQ(declines.calls, 1);

  HookReply accepts{"x", true};
  options = hookOptions(accepts);
  options.freeResult = nullptr;  // without a free function the hook is ignored
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", &options, false), fromLexon);
  EXPECT_EQ(accepts.calls, 0);

  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false), fromLexon);

  // Accepting with a null result counts as an error, not as declining: the call throws instead of
  // falling back to liblexon.
  HookReply nullResult{nullptr, true};
  options = hookOptions(nullResult);
  EXPECT_THROW(ph::generatePhonemes("en_us", 0, "Hello world.", &options, false), std::logic_error);
}

TEST_F(Phonemes, EspeakTypeGivesCommaSeparatedIdsWhateverLanguageOrSmoothing) {
  HookReply reply{"x", true};
  cTalvexPhoneticizerOptions options = hookOptions(reply);
  // "xx" is refused as a language on the liblexon path, yet here it gives the same ids as the
  // others. Even empty text yields the start and end ids.
  for (const char* language : {"en_us", "he", "xx"}) {
    for (bool smooth : {false, true}) {
      EXPECT_EQ(ph::generatePhonemes(language, 1, "", &options, smooth), "1,0,2");
    }
  }
  std::string ids = ph::generatePhonemes("de", 1, "Hello world. How are you?", &options, true);
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(ids.rfind("1,0,20,0,", 0), 0u) << ids;
  size_t endIds = 0;
  // Splitting first keeps ids such as "20" from being counted as "2". Two sentences must give two
  // end ids.
  for (const std::string& id : StringUtils::split(ids, ",")) endIds += id == "2";
  EXPECT_EQ(endIds, 2u) << ids;
  // The end id 2 of the first sentence is followed at once by the start id 1 of the second, so
  // each sentence is framed on its own within one list.
  EXPECT_NE(ids.find("10,0,2,1,0,20"), std::string::npos) << ids;
  EXPECT_EQ(ids.substr(ids.size() - 7), ",13,0,2") << ids;
  // The hook is complete and would accept, but none of the seven calls above consults it: hooks do
  // not apply to this phonemizer type.
  EXPECT_EQ(reply.calls, 0);
}

TEST_F(Phonemes, OtherPhonemizerTypesGiveNothing) {
  EXPECT_EQ(ph::generatePhonemes("en_us", 2, "Hello world.", nullptr, false), "");
  EXPECT_EQ(ph::generatePhonemes("en_us", -1, "Hello world.", nullptr, false), "");
}

TEST_F(Phonemes, SwitchingLanguagesUnloadsAndLogs) {
  // Capturing starts after SetUp, so an unload done there does not enter the counts.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false), "_ hAlo wRld _");
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "How are you?", nullptr, false), "_ hW ar yu _");
  std::string sameLanguage = testing::internal::GetCapturedStderr();
  // The second call finds en_us still loaded: one initialization and one ready line, but a raw
  // phoneme line for each call.
  EXPECT_EQ(occurrences(sameLanguage, "[talvex/phonemes] Initializing lexon language en_us\n"), 1u) << sameLanguage;
  EXPECT_EQ(occurrences(sameLanguage, "[talvex/phonemes] Phoneme engine ready\n"), 1u) << sameLanguage;
  EXPECT_EQ(occurrences(sameLanguage, "[talvex/phonemes] Raw phonemes: "), 2u) << sameLanguage;
  EXPECT_EQ(occurrences(sameLanguage, "Deinitialized lexon languages"), 0u) << sameLanguage;

  testing::internal::CaptureStderr();
  EXPECT_EQ(ph::generatePhonemes("de", 0, "Hallo Welt.", nullptr, true), "_ halo vElt _");
  EXPECT_EQ(ph::generatePhonemes("en_us", 0, "Hello world", nullptr, false), "_ hAlo wRld _");
  std::string switching = testing::internal::GetCapturedStderr();
  // One unload for en_us to de and one for de back to en_us. The first relies on en_us still being
  // loaded from the calls above.
  EXPECT_EQ(occurrences(switching, "[talvex/phonemes] Deinitialized lexon languages\n"), 2u) << switching;
  EXPECT_EQ(occurrences(switching, "[talvex/phonemes] Initializing lexon language de\n"), 1u) << switching;
  EXPECT_EQ(occurrences(switching, "[talvex/phonemes] Initializing lexon language en_us\n"), 1u) << switching;
  // Only the de call asks for smoothing.
  EXPECT_EQ(occurrences(switching, "[talvex/phonemes] Smoothing phonemes...\n"), 1u) << switching;
  EXPECT_LT(switching.find("language de"), switching.find("language en_us"));
  // Every line carries the common prefix "[  pid] [YYYY-MM-DD HH:MM:SS.mmm] ".
  EXPECT_EQ(switching[0], '[');
  EXPECT_NE(switching.find("] [talvex/phonemes] Deinitialized"), std::string::npos);
}

TEST_F(Phonemes, UnsupportedLanguageLogsEveryTimeAndLeavesNothingLoaded) {
  // Loads a valid language first, so that the refused one has something to unload.
  EXPECT_NE(ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false), "");
  ASSERT_TRUE(ph::phonemeEngineLoaded);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ph::generatePhonemes("xx", 0, "Hello world.", nullptr, false), "");
  EXPECT_EQ(ph::generatePhonemes("xx", 0, "Hello world.", nullptr, false), "");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(log, "[talvex/phonemes] Invalid language: xx\n"), 2u) << log;
  // The first refusal unloads en_us; the second finds nothing loaded and logs no unload. The
  // invalid name is not remembered, hence two "Invalid language" lines above.
  EXPECT_EQ(occurrences(log, "[talvex/phonemes] Deinitialized lexon languages\n"), 1u) << log;
  EXPECT_FALSE(ph::phonemeEngineLoaded);
}

TEST_F(Phonemes, HebrewVoiceLanguageAsksForHeIl) {
  EXPECT_EQ(ph::generatePhonemes("he", 0, "שלום עולם.", nullptr, false),
            "_ Sa.lom .Ao#lam _");  // the fixture's readings
  // The stored name is the corrected one. Code that compares against loadedLanguage has to run
  // fixLangName first, or "he" would look like a different language.
  EXPECT_EQ(ph::loadedLanguage, "he_il");
}

TEST_F(Phonemes, WarmUpLoadsTheLanguageOnceAheadOfUse) {
  testing::internal::CaptureStderr();
  ph::warmupEngineInBackground("he");
  // Nothing here waits for the warm-up. Whichever thread gets to the load first, the other must
  // reuse it, which the count of one below checks.
  EXPECT_EQ(ph::generatePhonemes("he", 0, "שלום עולם.", nullptr, false),
            "_ Sa.lom .Ao#lam _");  // the fixture's readings
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(occurrences(log, "Initializing lexon language he_il\n"), 1u) << log;
  EXPECT_NE(log.find("[talvex/bg] [phonemes] Load in background"), std::string::npos) << log;
}

TEST_F(Phonemes, ExposedMutexHoldsOffLiblexonCalls) {
  // The mutex is recursive, so a call from this thread would pass straight through. The call has
  // to run on another thread to be held off.
  std::unique_lock<std::recursive_mutex> held(ph::phonemesEngineMutex);
  // Without launch::async the task could be deferred; wait_for would then report deferred instead
  // of timeout.
  auto pending = std::async(std::launch::async,
                            [] { return ph::generatePhonemes("en_us", 0, "Hello world.", nullptr, false); });
  // While the lock is held the call cannot end, however slow or fast the
  // machine: the wait only gives a call that ignores the lock time to show.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  // Must come before the long wait below, since the pending call cannot finish while this thread
  // holds the mutex.
  held.unlock();
  // Far beyond what a loaded machine needs: reaching it means a hang.
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(pending.get(), "_ hAlo wRld _");
}

}  // namespace
