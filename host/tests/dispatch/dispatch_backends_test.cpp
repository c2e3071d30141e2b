// The in-process back ends: own voices through the engine API (streamed
// parts, word timings in UTF-16 positions, failures answered, failed loads
// retried) and HMM voices through libhmmvox (engine kept per voice, phonemes
// under the engine's phoneme lock, failures raised).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "CodePointString.h"
#include "DispatchWorld.h"
#include "StderrCapture.h"
#include "VoiceArchiveWriter.h"
#include "phonemes/Phonemes.h"
#include "talvex_engine.h"

using namespace dispatchtest;

namespace {

// The pointer is set during static initialisation, before any test runs. The tests share its
// folders, so a file written by one stays on disk for the next unless it is overwritten or
// removed.
World* const env = world();

// The HMM tests need two different valid voices, since switching from one to the other and back is
// what shows when an engine is loaded anew.
const std::string kVeska = "68e32a07-ee2a-45bb-8888-10011b45aa27";
const std::string kMarel = "c6234eac-77c3-4208-a464-5da8284921b4";

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa". An empty pattern would match at each position and give size + 1, so callers pass real
// text.
size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The words the timings point at, read back from the UTF-16 request text.
std::vector<std::u16string> timedWords(const Answers& a, const std::u16string& text) {
  std::vector<std::u16string> words;
  for (const auto& r : a.list)
    for (const auto& t : r.timings) {
      // The end position is inclusive, so the largest valid one is size - 1. The negative test
      // comes first because the cast would turn a negative end into a huge number. A bad range
      // adds a marker word instead of reaching substr, so the comparison with the expected words
      // fails with a readable list.
      if (t.textStart < 0 || t.textEnd < t.textStart || static_cast<size_t>(t.textEnd) >= text.size()) {
        words.push_back(u"<out of range>");
        continue;
      }
      // The + 1 turns the inclusive end into a length: "Hello" at 0 to 4 is substr(0, 5).
      words.push_back(text.substr(t.textStart, t.textEnd - t.textStart + 1));
    }
  return words;
}

// googletest builds a new fixture object for each test, so options starts fresh, but the folder is
// shared. Three tests write own.zip there, with the same voice each time.
class OwnVoices : public ::testing::Test {
 protected:
  void SetUp() override { voices = env->root / "own-voices"; }
  fs::path voices;
  TTSSynthOptions options;
};

TEST_F(OwnVoices, PartsStreamWithTimingsInUtf16PositionsAndEndWithTheLastFlag) {
  const fs::path archive = voices / "own.zip";
  voicearchive::writeZip(archive, voicearchive::dnnVoice("own-voice", "en-US"));
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> words;
  };
  // The texts are chosen so that byte, code point and UTF-16 counts drift apart. After the four
  // Hebrew letters "world." starts at byte 9 but at unit 5. The emoji takes four bytes, one code
  // point and two units, so "you." starts at byte 7, code point 4 and unit 5, and a mix-up of any
  // two shifts the words read back.
  const Case cases[] = {
      {"two sentences", u"Hello world. How are you?", {u"Hello", u"world.", u"How", u"are", u"you?"}},
      {"accented letter (two UTF-8 bytes, one UTF-16 unit)", u"Caf\u00e9 au lait.", {u"Caf\u00e9", u"au", u"lait."}},
      {"Hebrew letters before a word", u"\u05e9\u05dc\u05d5\u05dd world.", {u"\u05e9\u05dc\u05d5\u05dd", u"world."}},
      {"character outside the BMP ends a word", u"I \U0001F600 you.", {u"I", u"\U0001F600", u"you."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StderrCapture log;
    Answers a;
    engine_SynthesizeInternal("en", archive.string(), c.text, 1.0f, options, "own-voice", a.send());
    ASSERT_FALSE(a.list.empty());
    for (size_t i = 0; i < a.list.size(); ++i) {
      EXPECT_EQ(a.list[i].type, kResponseAudio);
      // The receiver recognises the end of a request by this flag, so it has to be set on the
      // final part and on no part before it.
      EXPECT_EQ(a.list[i].last, i + 1 == a.list.size() ? 1 : 0) << "part " << i;
    }
    EXPECT_FALSE(a.audio().empty());
    // Positions count from the start of the whole request, not of the part that carries them:
    // "How" must be 13 to 15 even when it comes in the second sentence's part.
    EXPECT_EQ(timedWords(a, c.text), c.words) << log.text();
  }
}

TEST_F(OwnVoices, TheModelIsOpenedOncePerPathAndReplacedByAnother) {
  const fs::path first = voices / "first.zip", second = voices / "second.zip";
  voicearchive::writeZip(first, voicearchive::dnnVoice("first", "en-US"));
  voicearchive::writeZip(second, voicearchive::dnnVoice("second", "en-US"));
  StderrCapture log;
  // Three requests over two paths: the first loads, the second finds its model still open, the
  // third has another path and must replace it.
  for (const auto& [path, name] : {std::pair{first, "first"}, {first, "first"}, {second, "second"}}) {
    Answers a;
    engine_SynthesizeInternal("en", path.string(), u"Hello world.", 1.0f, options, name, a.send());
    ASSERT_FALSE(a.list.empty());
    EXPECT_EQ(a.list.back().last, 1);
  }
  const std::string lines = log.text();
  // A count of 3 would mean the repeat loaded again, and 1 that the second voice was answered by
  // the first one's model.
  EXPECT_EQ(countOf(lines, "[ttsengine] Loading new model: "), 2u) << lines;
}

TEST_F(OwnVoices, BrokenVoicesGetAnErrorAnswerAndAreTriedAgainNextTime) {
  struct Case {
    const char* what;
    std::string archiveBytes;
    const char* logLine;
  };
  // The two cases fail at different stages. Plain text cannot be opened as an archive at all,
  // while the second file is a proper archive whose network entry is absent, so the fault shows up
  // later, during synthesis. The log lines tell the two apart; the answers do not differ.
  const Case cases[] = {
      {"not an archive", "this is no zip file", "[ttsengine] Unable to load model\n"},
      {"model fails on the loader thread",
       voicearchive::zipStored(voicearchive::dnnVoice("broken", "en-US", true)),
       "[ttsengine] Synthesis failed; the model is closed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = voices / "broken.zip";
    writeFile(archive, c.archiveBytes);
    StderrCapture log;
    // The second round is the real check: had the failed model been kept, it would write no
    // further loading line and the count below would stay at 1.
    for (int round = 0; round < 2; ++round) {
      Answers a;
      engine_SynthesizeInternal("en", archive.string(), u"Hello world.", 1.0f, options, "broken", a.send());
      ASSERT_EQ(a.list.size(), 1u) << "round " << round;
      EXPECT_EQ(a.list[0].type, kResponseHandledError);
      EXPECT_EQ(a.list[0].last, 1) << "the bridge is never left waiting";
    }
    // The log is read before the archive is mended, so the load made by the mended voice does not
    // enter the count.
    const std::string lines = log.text();
    EXPECT_EQ(countOf(lines, "[ttsengine] Loading new model: "), 2u) << "a failed model is not kept\n" << lines;
    EXPECT_NE(lines.find(c.logLine), std::string::npos) << lines;

    // Mended on disk, the same path speaks at the next request.
    voicearchive::writeZip(archive, voicearchive::dnnVoice("broken", "en-US"));
    Answers a;
    engine_SynthesizeInternal("en", archive.string(), u"Hello world.", 1.0f, options, "broken", a.send());
    ASSERT_FALSE(a.list.empty());
    EXPECT_EQ(a.list.back().type, kResponseAudio);
    EXPECT_EQ(a.list.back().last, 1);
    EXPECT_FALSE(a.audio().empty());
    // Next case starts from another model.
    Answers other;
    voicearchive::writeZip(voices / "other.zip", voicearchive::dnnVoice("other", "en-US"));
    // The mended model is open under the path that the next case reuses. Without a request for
    // another path in between, that case would be answered by the kept model and would not fail.
    engine_SynthesizeInternal("en", (voices / "other.zip").string(), u"Hi.", 1.0f, options, "other", other.send());
  }
}

// A voice whose synthesis gives nothing to hear (an Lpcvox voice whose phones
// last no frames: no samples, or only the vocoder's start-up silence, which
// the engine trims) is no failure: the request is answered with an empty
// audio part carrying the last flag, and the log says there were no samples.
TEST_F(OwnVoices, AVoiceThatGivesNoSamplesIsAnsweredWithAnEmptyLastPart) {
  const fs::path archive = voices / "empty.zip";
  // Both arguments matter: the LPCVOX vocoder also switches the voice to 16000 Hz, and zero frames
  // per phone leave nothing to synthesise.
  voicearchive::writeZip(archive, voicearchive::dnnVoice("empty", "en-US", false, "LPCVOX", 0));
  StderrCapture log;
  Answers a;
  engine_SynthesizeInternal("en", archive.string(), u"Oh.", 1.0f, options, "empty", a.send());
  const std::string lines = log.text();
  ASSERT_EQ(a.list.size(), 1u) << lines;
  EXPECT_EQ(a.list[0].type, kResponseAudio) << lines;
  EXPECT_EQ(a.list[0].last, 1);
  EXPECT_TRUE(a.list[0].audio.empty());
  // The two log checks separate an empty result from a failed one: the first line must be there,
  // the failure line must not.
  EXPECT_NE(lines.find(") - no output samples"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Synthesis failed"), std::string::npos) << lines;
}

TEST_F(OwnVoices, AFailedSendStopsTheEngineAndIsRaised) {
  const fs::path archive = voices / "own.zip";
  voicearchive::writeZip(archive, voicearchive::dnnVoice("own-voice", "en-US"));
  int calls = 0;
  SendResponseFunction failing = [&calls](RPCSpeakResponse) {
    ++calls;
    throw std::runtime_error("pipe gone");
  };
  // Four sentences would give several parts. One call in total shows both that synthesis stopped
  // at the first failed send and that no error answer was tried on the same callback.
  EXPECT_THROW(engine_SynthesizeInternal("en", archive.string(), u"One. Two. Three. Four.", 1.0f, options,
                                         "own-voice", failing),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

TEST_F(OwnVoices, AStopRequestEndsTheRequestWithAnEmptyFinalPart) {
  const fs::path archive = voices / "own.zip";
  voicearchive::writeZip(archive, voicearchive::dnnVoice("own-voice", "en-US"));
  RPCSpeakRequestShm block{};
  // The flag is set before the call, so the stop is already pending at the engine's first look.
  // The options hold only the address of block, which therefore has to outlive the call.
  block.stopRequested = 1;
  TTSSynthOptions stopping;
  stopping.isStopRequested = &readStopFlag;
  stopping.context = &block;
  Answers a;
  engine_SynthesizeInternal("en", archive.string(), u"One. Two. Three.", 1.0f, stopping, "own-voice", a.send());
  // A stopped request still gets its closing part, so the receiver sees an end instead of waiting
  // for more.
  ASSERT_EQ(a.list.size(), 1u);
  EXPECT_EQ(a.list[0].type, kResponseAudio);
  EXPECT_TRUE(a.list[0].audio.empty());
  EXPECT_EQ(a.list[0].last, 1);
}

TEST(HandleSynthesizeOutput, MapsEveryTimingAndSendsEmptyFinalParts) {
  // "aé😀b": a(0) é(1) 😀(2,3) b(4) in UTF-16; bytes a(0) é(1-2) 😀(3-6) b(7).
  const std::u16string text = u"a\u00e9\U0001F600b";
  const CodePointString cps = CodePointString::fromUTF16(text.data(), text.size());
  // Byte ranges are inclusive at both ends. The last entry, 8 to 9, lies beyond the 8 bytes of the
  // text and has no UTF-16 position, so both its ends are expected as -1 while its sample range is
  // still passed on.
  cTalvexTimingEntry entries[] = {{1, 2, 10, 20}, {3, 6, 21, 30}, {7, 7, 31, 40}, {8, 9, 41, 50}};
  cTalvexTimingsList list{4, entries};
  int16_t samples[] = {1, -2, 0x1234};
  cTalvexGeneratedAudio audio{};
  audio.samples = samples;
  audio.sampleCount = 3;
  audio.sampleRate = 22050;
  audio.bitsPerSample = 16;
  audio.timings = &list;
  Answers a;
  handleSynthesizeOutput(&audio, false, cps, 5, a.send());
  ASSERT_EQ(a.list.size(), 1u);
  // Samples are sent as little-endian 16-bit values: -2 is 0xFFFE and becomes fe ff. The explicit
  // length 6 is needed because the second byte is zero, and a plain C string would end there.
  EXPECT_EQ(a.list[0].audio, std::string("\x01\x00\xfe\xff\x34\x12", 6));
  EXPECT_EQ(a.list[0].last, 0);
  struct Expected {
    int32_t start, end, sampleStart, sampleEnd;
  };
  const Expected expected[] = {{1, 1, 10, 20}, {2, 3, 21, 30}, {4, 4, 31, 40}, {-1, -1, 41, 50}};
  // The size is asserted, not just expected, because the loop indexes four elements.
  ASSERT_EQ(a.list[0].timings.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.list[0].timings[i].textStart, expected[i].start) << i;
    EXPECT_EQ(a.list[0].timings[i].textEnd, expected[i].end) << i;
    EXPECT_EQ(a.list[0].timings[i].sampleStart, expected[i].sampleStart) << i;
    EXPECT_EQ(a.list[0].timings[i].sampleEnd, expected[i].sampleEnd) << i;
  }

  // Here samples and timings are null and the counts zero. The part is sent all the same, because
  // it carries the last flag.
  cTalvexGeneratedAudio empty{};
  Answers b;
  handleSynthesizeOutput(&empty, true, cps, 0, b.send());
  ASSERT_EQ(b.list.size(), 1u);
  EXPECT_EQ(b.list[0].type, kResponseAudio);
  EXPECT_TRUE(b.list[0].audio.empty());
  EXPECT_EQ(b.list[0].last, 1);
}

TEST(HmmVoices, TheEngineIsKeptPerVoiceAndSpeaksDeterministically) {
  struct Step {
    // This is a reference, so a step may only name a string that outlives the table, as the two
    // constants above do.
    const std::string& id;
    int newEngines;
  };
  // The last step expects a load although kVeska spoke before: one engine is kept at a time, and
  // kMarel displaced it. The first step likewise relies on no earlier test having left the kVeska
  // engine loaded.
  const Step steps[] = {{kVeska, 1}, {kVeska, 0}, {kMarel, 1}, {kVeska, 1}};
  std::string firstVeska;
  for (const Step& s : steps) {
    StderrCapture log;
    const std::string audio = engine_SynthesizeInternalHTS("en", s.id, "Hello world.");
    const std::string text = log.text();
    log.restore();
    EXPECT_EQ(static_cast<int>(countOf(text, "Loading new voice: ")), s.newEngines) << s.id << text;
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.size() % 2, 0u);
    if (s.id == kVeska) {
      // The first step merely compares the audio with itself. The second then checks a reused
      // engine against it and the fourth a newly loaded one, so state left over in an engine would
      // show.
      if (firstVeska.empty()) firstVeska = audio;
      EXPECT_EQ(audio, firstVeska) << "same voice, same text, same audio";
    } else {
      EXPECT_NE(audio, firstVeska);
    }
  }
}

TEST(HmmVoices, FailuresAreRaisedNotAnsweredWithSilence) {
  struct Case {
    const char* what;
    std::string language;
    std::string id;
    const char* message;
  };
  const Case cases[] = {
      {"unknown voice id", "en", "not-an-hmm-voice", "unsupported model name"},
      {"language liblexon does not know", "xx", kVeska, "Unable to phoneticize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      engine_SynthesizeInternalHTS(c.language, c.id, "Hello world.");
      // Reached when the call returns normally; without it a missing exception would let the case
      // pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The engine still serves afterwards.
  EXPECT_FALSE(engine_SynthesizeInternalHTS("he", kMarel, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d").empty());
}

TEST(TextToPhonemes, FoldsBlanksAppliesTheDictionaryAndMapsLanguages) {
  // The American English engine over the fixture folder (talvexbet).
  const std::string helloWorld = "hAlo wRld";
  struct Case {
    const char* language;
    const char* text;
    std::string phonemes;
  };
  const Case withoutDictionary[] = {
      {"en", "Hello\t\t world.", helloWorld},
      {"en_us", "Hello  world.", helloWorld},
      {"he", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d.",
       "Sa.lom .Ao#lam"},  // the real engine over the fixture folder
  };
  // These calls run before the dictionary file exists, so the check below also shows that a
  // dictionary added later is picked up.
  for (const Case& c : withoutDictionary) EXPECT_EQ(textToPhonemes(c.language, c.text), c.phonemes) << c.text;

  // The dictionary replaces words (and trims the sentence's full stop).
  writeFile(env->common() / "combinedDictionary.txt", "planet\tworld\n");
  // The file maps "planet" to "world", so this text must give the same phonemes as "Hello world."
  EXPECT_EQ(textToPhonemes("en", "Hello \t planet."), helloWorld);
  // The folder is shared by the tests of this process, so a file left here would go on replacing
  // words in later ones.
  fs::remove(env->common() / "combinedDictionary.txt");
}

TEST(TextToPhonemes, WaitsForThePhonemeUnitsLock) {
  std::mutex m;
  bool held = false;
  std::condition_variable cv;
  std::atomic<bool> released{false};
  std::thread holder([&] {
    // The mutex is recursive, so the same thread could lock it twice without waiting. Holding it
    // from a second thread is what makes the call below block.
    std::lock_guard<std::recursive_mutex> lock(talvexengine::phonemes::phonemesEngineMutex);
    {
      std::lock_guard<std::mutex> g(m);
      held = true;
    }
    cv.notify_one();
    // Time for a call that ignores the lock to finish first; a call that
    // takes the lock ends after `released` is set, however long this is.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set while the engine lock is still held, as the guard is released at the end of the lambda.
    // Whoever gets the lock afterwards is sure to see true.
    released = true;
  });
  {
    std::unique_lock<std::mutex> g(m);
    // Far beyond what a thread needs to start on a loaded machine: reaching
    // it means a hang.
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(60), [&] { return held; }));
  }
  textToPhonemes("en", "Hello world.");
  EXPECT_TRUE(released.load()) << "the phonemes were made while another thread held the lock";
  // The thread works on this function's locals by reference, and a std::thread destroyed while
  // joinable ends the program.
  holder.join();
}

TEST(EngineCacheLifetime, SecondsNeverOverflow) {
  struct Case {
    int days;
    int seconds;
  };
  // A day has 86400 seconds. 24855 days give 2147472000, which still fits an int; one more day
  // gives 2147558400, above INT_MAX, so the result stays at INT_MAX. Negative days count as zero.
  const Case cases[] = {{7, 604800}, {0, 0}, {-3, 0}, {24855, 2147472000}, {24856, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const Case& c : cases) EXPECT_EQ(engineCacheLifetimeSeconds(c.days), c.seconds) << c.days;
}

}  // namespace
