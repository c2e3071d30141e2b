// Request dispatch: catalogue look-up, the Hebrew voices' per-language
// fallback, the IPC cache keyed by the voice that speaks, the answers of
// every failure, and helper programs that misbehave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>

#include "AudioProcessor.h"
#include "DispatchWorld.h"
#include "../../src/ExternalBackends.h"
#include "StderrCapture.h"
#include "VoiceArchiveWriter.h"

using namespace dispatchtest;

namespace {

// Set during static initialisation, so the fixture and the case tables below can use it freely.
World* const env = world();

// A Hebrew voice of the vendor SDK (its audio may be cached), a Hebrew own
// voice, an English vendor voice and an installed speech-API voice.
const char* kCatalogue = R"([
  {"Id":"he-vendor","VoiceType":2,"ExternalId":"HebVendor","LanguageCode":"he","DownloadedPath":"x"},
  {"Id":"he-own","VoiceType":1,"ExternalId":"","LanguageCode":"he","DownloadedPath":null},
  {"Id":"en-vendor","VoiceType":2,"ExternalId":"Veska2","LanguageCode":"en","DownloadedPath":"x"},
  {"Id":"he-sapi","VoiceType":3,"ExternalId":"X","LanguageCode":"he","DownloadedPath":"x"},
  {"Id":"hts-unknown","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":"x"}
])";

// Each line maps a language to a type and a voice, joined by "@". The voice named for "ar" is
// deliberately absent from the catalogue, and "ru" and "fr" have no line, which gives the failure
// test its cases.
const char* kDefaultVoices = "[default-voices]\nlang-en=Acapela@Veska2\nlang-ar=Internal@nobody\n";

// The tests below change the settings, the catalogue and the helper folder without putting them
// back. This works because SetUp sets each of them again before the next test.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    env->useBuiltHelpers();
    env->catalogue(kCatalogue);
    env->config(kDefaultVoices);
    env->userSettings("[general]\nuse_cache=yes\n");
    // Several tests speak the same short text with the same voice, so an entry left by one would
    // turn the miss another expects into a hit.
    env->clearCache();
  }

  // Returns what was sent, in order. An exception from processRequest passes through to the test.
  Answers run(RPCSpeakRequest r) {
    Answers answers;
    processRequest(r, answers.send(), nullptr);
    return answers;
  }
};

// Computes the expected audio with the same processor the host uses. The tests therefore check
// that the request's speed and volume reach it and that it is applied to the raw audio once, not
// how good the sound is.
std::string adjusted(const std::string& raw, float speed, float volume) {
  std::string out;
  AudioProcessor::changeTempoS16(raw, out, 22050, speed, 1.0f, volume);
  return out;
}

TEST_F(Dispatch, EnglishTextOfAHebrewVoiceFallsBackIsAdjustedAndCachedUnderTheSpeakingVoice) {
  const std::u16string text = u"Good morning to everybody.";
  // Fetched straight from the back end, past the dispatcher, so it stores nothing and the request
  // below can still expect a cache miss.
  const std::string raw = engine_SynthesizeAcapela("Veska2", "Good morning to everybody.");
  // 8820 bytes are 4410 samples of 16 bits, or 0.2 seconds at the 22050 Hz used in adjusted().
  ASSERT_EQ(raw.size(), 8820u) << "the SDK stand-in's audio";

  {
    StderrCapture log;
    Answers a = run(request("he-vendor", text, "en", 2.0f, 0.5f));
    const std::string lines = log.text();
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, kResponseAudio);
    EXPECT_EQ(a.list[0].last, 1);
    EXPECT_TRUE(a.list[0].timings.empty());
    EXPECT_EQ(a.list[0].audio, adjusted(raw, 2.0f, 0.5f)) << "the request's speed and volume";
    // Double speed should leave about 4410 bytes. The limit is 5292, which gives the tempo change
    // some room but still excludes unchanged audio.
    EXPECT_LT(a.list[0].audio.size(), raw.size() * 6 / 10) << "twice as fast";
    for (const char* line : {"[voxhost/4242/7] Cache miss\n",
                             "[voxhost/4242/7] Detected language (en) doesn't match voice language (he)\n",
                             "[voxhost/4242/7] Override with Acapela voice: Veska2\n"})
      EXPECT_NE(lines.find(line), std::string::npos) << line << "\n--- log:\n" << lines;
  }

  // The repeat is served from the cache: no helper program is reachable now.
  setenv("TALVEX_HELPER_DIR", (env->root / "no-helpers").c_str(), 1);
  {
    StderrCapture log;
    // Speed and volume differ from those of the first request, yet this must be a hit: the entry
    // holds the raw audio and does not depend on either. Had the adjusted audio been stored, the
    // comparison below would fail.
    Answers a = run(request("he-vendor", text, "en", 1.0f, 1.0f));
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, kResponseAudio);
    EXPECT_EQ(a.list[0].audio, adjusted(raw, 1.0f, 1.0f)) << "the cached raw audio, adjusted anew";
    EXPECT_NE(log.text().find("[voxhost/4242/7] Cache hit\n"), std::string::npos) << log.text();
  }
  // The cases below must miss the cache, so they need a working helper again.
  env->useBuiltHelpers();

  // The same text spoken by the Hebrew voice itself, or by another default
  // voice after a settings change, never receives the entry of Veska2.
  struct Case {
    const char* what;
    const char* config;
    const char* lang;
    const char* spokenBy;
  };
  // The text and the requested voice stay the same in both cases; just the voice that ends up
  // speaking changes. A cache keyed by the requested voice would wrongly answer both with the
  // stored audio.
  const Case cases[] = {
      {"no fallback: the Hebrew voice speaks", kDefaultVoices, "he", "HebVendor"},
      {"another default voice", "[default-voices]\nlang-en=Acapela@Other\n", "en", "Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    env->config(c.config);
    StderrCapture log;
    Answers a = run(request("he-vendor", text, c.lang));
    const std::string lines = log.text();
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, kResponseAudio);
    EXPECT_EQ(lines.find("Cache hit"), std::string::npos) << lines;
    // The absence of a hit alone would not show who spoke, so the back end's own log line is
    // checked for the name.
    EXPECT_NE(lines.find(std::string("Acapela synthesize using voice name: ") + c.spokenBy), std::string::npos)
        << lines;
  }
}

TEST_F(Dispatch, CacheSwitchedOffIsNeitherAskedNorFilled) {
  env->userSettings("[general]\nuse_cache=no\n");
  // One round could not tell a disabled cache from an empty one; the second would be a hit if the
  // first had stored its audio.
  for (int round = 0; round < 2; ++round) {
    StderrCapture log;
    Answers a = run(request("he-vendor", u"Hello.", "en"));  // fallback to Veska2
    const std::string lines = log.text();
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, kResponseAudio);
    EXPECT_FALSE(a.list[0].audio.empty());
    EXPECT_EQ(lines.find("Cache hit"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Cache miss"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Acapela synthesize using voice name: Veska2"), std::string::npos) << "round " << round;
  }
  const fs::path cache = env->root / "roaming" / "Talvex" / "Cache";
  // The folder may not exist when nothing was stored, and directory_iterator throws on a missing
  // folder.
  if (fs::exists(cache)) {
    for (const auto& e : fs::directory_iterator(cache)) ADD_FAILURE() << "stored: " << e.path();
  }
}

TEST_F(Dispatch, EveryUnservedRequestGetsItsOneAnswer) {
  struct Case {
    const char* what;
    const char* voice;
    const char* lang;
    uint8_t type;
    uint8_t last;
    const char* logLine;  // after "[voxhost/4242/7] "
    bool messageBox;
  };
  // The handled errors come with a message box, the unhandled answers without one. "ru" and "fr"
  // both lack a default voice but end differently, so they must stay separate cases. The last flag
  // is 0 throughout, unlike in the error answers after a failed synthesis. The speech-API voice is
  // asked in Hebrew, its own language, so that no fallback hides its type.
  const Case cases[] = {
      {"voice not in the catalogue", "nobody", "en", kResponseHandledError, 0, "Voice not found (3)", true},
      {"no default voice for the language", "he-vendor", "ru", kResponseHandledError, 0, "Voice not found (1)", true},
      {"default own voice not in the catalogue", "he-vendor", "ar", kResponseHandledError, 0,
       "Voice not found (2)", true},
      {"language without default voices", "he-vendor", "fr", kResponseNotHandled, 0, "Invalid detectedLang (fr)",
       false},
      {"speech-API voice asked directly", "he-sapi", "he", kResponseNotHandled, 0,
       "Invalid voice type (ExternalSAPI)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StderrCapture log;
    Answers a = run(request(c.voice, u"Hello.", c.lang));
    const std::string lines = log.text();
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, c.type);
    EXPECT_EQ(a.list[0].last, c.last);
    EXPECT_TRUE(a.list[0].audio.empty());
    EXPECT_NE(lines.find(std::string("[voxhost/4242/7] ") + c.logLine + "\n"), std::string::npos) << lines;
    // Compares two truth values, so the case fails both when an expected box is missing and when
    // an unexpected one appears.
    EXPECT_EQ(lines.find("[message box] Voice not downloaded") != std::string::npos, c.messageBox) << lines;
  }
}

TEST_F(Dispatch, AnOwnDefaultVoiceStreamsThroughTheEngineAndNothingIsCached) {
  const fs::path archive = env->root / "own-en.zip";
  voicearchive::writeZip(archive, voicearchive::dnnVoice("own-en", "en-US"));
  // The catalogue is built here because it needs the archive's path. he-vendor stays in it, since
  // the request names that voice and reaches own-en through the fallback. The path goes into the
  // JSON unescaped, so it must hold no quote or backslash.
  env->catalogue(std::string(R"([
    {"Id":"he-vendor","VoiceType":2,"ExternalId":"HebVendor","LanguageCode":"he","DownloadedPath":"x"},
    {"Id":"own-en","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":")") +
                 archive.string() + R"("}])");
  env->config("[default-voices]\nlang-en=Internal@own-en\n");
  for (int round = 0; round < 2; ++round) {
    StderrCapture log;
    Answers a = run(request("he-vendor", u"Hello world. How are you?", "en", 2.0f, 0.5f));
    const std::string lines = log.text();
    // Asserted first, because a single part would make the check of the flags below meaningless.
    ASSERT_GE(a.list.size(), 2u) << "one part per sentence";
    size_t timings = 0;
    for (size_t i = 0; i < a.list.size(); ++i) {
      EXPECT_EQ(a.list[i].type, kResponseAudio);
      EXPECT_EQ(a.list[i].last, i + 1 == a.list.size() ? 1 : 0);
      timings += a.list[i].timings.size();
    }
    // The text has five words, and their timings are spread over the parts, so the sum is
    // compared.
    EXPECT_EQ(timings, 5u);
    EXPECT_NE(lines.find("Override with Internal voice: own-en"), std::string::npos) << lines;
    // Matters in the second round, where stored audio from the first would have been found.
    EXPECT_EQ(lines.find("Cache hit"), std::string::npos) << "round " << round;
  }
}

TEST_F(Dispatch, ADefaultVoiceOfAnUnknownTypeGivesEmptyAudio) {
  // The line is well formed and the language has a default, so the look-up succeeds and just the
  // type is unknown. The answer is thus a finished, empty audio part, not one of the look-up
  // errors.
  env->config("[default-voices]\nlang-en=Weird@thing\n");
  Answers a = run(request("he-own", u"Hello.", "en"));
  ASSERT_EQ(a.list.size(), 1u);
  EXPECT_EQ(a.list[0].type, kResponseAudio);
  EXPECT_EQ(a.list[0].last, 1);
  EXPECT_TRUE(a.list[0].audio.empty());
}

TEST_F(Dispatch, DefaultIdTakesTheFirstVoiceAndAnEmptyCatalogueHasNone) {
  {
    StderrCapture log;
    Answers a = run(request("default", u"Hello.", "en"));  // he-vendor, fallback to Veska2
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, kResponseAudio);
    EXPECT_FALSE(a.list[0].audio.empty());
    EXPECT_NE(log.text().find("Override with Acapela voice: Veska2"), std::string::npos);
  }
  // Replaced in the middle of the test, so the next request must read the new catalogue. With no
  // first voice to take, it has to be answered with an error.
  env->catalogue("[]");
  Answers a = run(request("default", u"Hello.", "en"));
  ASSERT_EQ(a.list.size(), 1u);
  EXPECT_EQ(a.list[0].type, kResponseHandledError);
}

TEST_F(Dispatch, DirectVendorVoiceIsSentUnchangedAndNeverStored) {
  const std::string raw = engine_SynthesizeAcapela("Veska2", "Hello.");
  for (int i = 0; i < 2; ++i) {
    StderrCapture log;
    // "ru" has no default voice, but an English voice does not hand other languages on, so it
    // speaks the text itself. Speed and volume are set to values that would visibly change the
    // audio if they were applied.
    Answers a = run(request("en-vendor", u"Hello.", "ru", 2.0f, 0.5f));
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].audio, raw) << "no speed or volume change";
    // The cache is asked in both rounds, and the second miss shows that the first round's audio
    // was not stored.
    EXPECT_NE(log.text().find("Cache miss"), std::string::npos) << "round " << i;
  }
}

TEST_F(Dispatch, HelperOutcomesEndInBoundedTimeWithTheirAnswer) {
  const fs::path helpers = env->root / "bad-helpers";
  struct Case {
    const char* what;
    const char* script;  // body of the vendorhost stand-in; null: no program at all
    bool killed;         // ends only at the helper time limit
    uint8_t type;        // of the one answer
    bool audio;          // the answer carries audio
  };
  // A helper that never ends outlives the one-second limit by far: it stops
  // only when it is killed. The helpers that end by themselves run under the
  // default limit, which no scheduler delay reaches.
  const Case cases[] = {
      {"floods its error stream forever", "while :; do echo 'diagnostic line that never ends' >&2; done", true,
       kResponseHandledError, false},
      {"hangs", "sleep 30", true, kResponseHandledError, false},
      {"missing", nullptr, false, kResponseHandledError, false},
      {"fails without audio", "echo 'FAILURE: Speak' >&2; exit 1", false, kResponseHandledError, false},
      // Success with empty audio is no failure: an empty audio answer.
      {"succeeds with no audio", "exit 0", false, kResponseAudio, false},
      // Audio is used whatever the exit code says.
      {"writes audio, exits 1", "head -c 4410 /dev/zero | tr '\\0' '\\1'; exit 1", false, kResponseAudio, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The short limit is given to the cases that must be killed, so a slow machine cannot cut off
    // a helper that would have ended by itself.
    env->userSettings(c.killed ? "[general]\nuse_cache=yes\nhelper_timeout_seconds=1\n" : "[general]\nuse_cache=yes\n");
    // Removes the previous case's script; otherwise the case without a program would find one.
    fs::remove_all(helpers);
    fs::create_directories(helpers);
    if (c.script) {
      writeFile(helpers / "vendorhost", std::string("#!/bin/sh\n") + c.script + "\n");
      // Without the execute bit the script could not be started, and the case would test a missing
      // program instead.
      chmod((helpers / "vendorhost").c_str(), 0755);
    }
    setenv("TALVEX_HELPER_DIR", helpers.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    StderrCapture log;
    // Audio that came is stored; its own text keeps it apart from the check below.
    Answers a = run(request("he-vendor", c.audio ? u"Hello with audio." : u"Hello.", "en"));
    // Twenty times the limit, yet short of the hung helper's own end (30 s):
    // a failure means the helper was not killed, not that the machine is slow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, c.type);
    EXPECT_EQ(a.list[0].last, 1);
    EXPECT_EQ(a.list[0].audio.empty(), !c.audio);
    // The log line must appear exactly when the answer is an error. The case that succeeds without
    // audio has to stay free of it.
    EXPECT_EQ(log.text().find("No audio from the helper program") != std::string::npos,
              c.type == kResponseHandledError)
        << log.text();
  }
  // Nothing was stored: with a working helper the same request is a miss.
  env->userSettings("[general]\nuse_cache=yes\n");
  env->useBuiltHelpers();
  StderrCapture log;
  // This repeats the voice and text of the cases that gave no audio. A miss shows that neither
  // their failures nor the empty success left an entry that would silence the voice from then on.
  Answers a = run(request("he-vendor", u"Hello.", "en"));
  // at() throws if there was no answer, which fails the test instead of reading past the end of
  // the list.
  EXPECT_EQ(a.list.at(0).type, kResponseAudio);
  EXPECT_NE(log.text().find("Cache miss"), std::string::npos);
}

TEST_F(Dispatch, FailuresInsideBecomeErrorAnswersAndTheWorkerGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    RPCSpeakRequest request;
    const char* reason;
  };
  // The first voice is in the catalogue, so the look-up succeeds and the back end raises the
  // error. In the second case a plain file stands where a folder is needed, so nothing can be
  // created below it. Its reason is empty because that text comes from the system; just the fixed
  // start of the log line is matched.
  const Case cases[] = {
      {"unknown HMM voice id as default voice",
       [] { env->config("[default-voices]\nlang-en=InternalHTS@hts-unknown\n"); },
       request("he-own", u"Hello world.", "en"), "unsupported model name"},
      {"cache folder cannot be made",
       [] {
         writeFile(env->root / "roaming-file", "a file, not a folder");
         setenv("TALVEX_ROAMING_DIR", (env->root / "roaming-file").c_str(), 1);
       },
       request("he-vendor", u"Hello.", "en"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    StderrCapture log;
    Answers a = run(c.request);
    // Put back before the first assertion, because a failing ASSERT leaves the function at once
    // and the later tests would keep the unusable folder.
    setenv("TALVEX_ROAMING_DIR", (env->root / "roaming").c_str(), 1);
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].type, kResponseHandledError);
    EXPECT_EQ(a.list[0].last, 1);
    EXPECT_NE(log.text().find(std::string("[voxhost/4242/7] Request failed: ") + c.reason), std::string::npos)
        << log.text();
    // The next request is served.
    env->config(kDefaultVoices);
    Answers next = run(request("he-vendor", u"Hello again.", "en"));
    ASSERT_EQ(next.list.size(), 1u);
    EXPECT_EQ(next.list[0].type, kResponseAudio);
    EXPECT_FALSE(next.list[0].audio.empty());
  }
}

TEST_F(Dispatch, AChannelFailureLeavesTheRequestWithoutAnotherAnswer) {
  int calls = 0;
  SendResponseFunction failing = [&calls](RPCSpeakResponse) {
    ++calls;
    throw std::runtime_error("pipe gone");
  };
  RPCSpeakRequest r = request("he-vendor", u"Hello.", "en");
  // Unlike a failure inside a back end, which is turned into an answer, a failure of the channel
  // itself has to reach the caller, as there is no way left to report it to the client.
  EXPECT_THROW(processRequest(r, failing, nullptr), std::runtime_error);
  EXPECT_EQ(calls, 1) << "no error answer is tried on a broken channel";
}

TEST(ShouldUseModelLanguage, OnlyHebrewVoicesHandOtherLanguagesOn) {
  struct Case {
    const char* voice;
    const char* detected;
    bool own;
  };
  // True means the voice speaks the text itself. A Hebrew voice does so for Hebrew and when no
  // language was detected, and hands on the rest. The code is compared exactly, so "He" does not
  // count as Hebrew and keeps its text, as does a voice with an empty language.
  const Case cases[] = {
      {"he", "", true}, {"he", "he", true}, {"he", "en", false}, {"he", "fr", false},
      {"en", "he", true}, {"en", "ru", true}, {"He", "en", true}, {"", "en", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shouldUseModelLanguage(c.voice, c.detected), c.own) << c.voice << "/" << c.detected;
}

}  // namespace
