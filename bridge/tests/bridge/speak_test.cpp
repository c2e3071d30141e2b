// sapi_Speak against the scripted fake worker: the request frame, word events
// and their byte offsets, abort, error answers, late answers, failing workers,
// and descriptor and process hygiene.
#include <signal.h>

#include <chrono>
#include <regex>
#include <string>

#include "StringUtils.h"
#include "bridge_test_support.h"

using namespace bridge_test;

namespace {

class SpeakTest : public BridgeFixture {
 protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        initializeWith(fakeWorkerPath());
        sapi_NewHandler(&handler);
        ASSERT_NE(handler, nullptr);
    }
    void TearDown() override {
        if (handler) sapi_FreeHandler(handler);
        handler = nullptr;
        EXPECT_EQ(countChildren().alive + countChildren().zombies, 0) << "a worker outlived its handler";
        BridgeFixture::TearDown();
    }

    int32_t speak(Recorder& r, const char16_t* text, int32_t textOffset = 0, float rate = 1.0f,
                  float volume = 1.0f, const char* voice = "voice-a") {
        SAPI_SpeakCallbacks cb = r.callbacks();
        return sapi_Speak(handler, voice, text, textOffset, -1, rate, volume, &cb);
    }

    Handler* handler = nullptr;
};

TEST_F(SpeakTest, FirstRequestFrameIsThe65ByteGoldenRecord) {
    Recorder r;
    // Two parts, "Hi!" and "Hello world."; the language is that of the whole text.
    ASSERT_EQ(speak(r, u"Hi! Hello world.", 0, 1.5f, 0.8f, "v"), 0);

    const auto frames = linesStartingWith(reportPath, "frame ");
    ASSERT_EQ(frames.size(), 2u);
    char pid[16];
    snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(getpid()));
    const std::string expected = std::string("frame 65 ") + pid +
                                 "00000001"                      // requestId
                                 "0000000176"                    // voiceId "v"
                                 "00000000"                      // reserved string
                                 "00000003004800690021"          // text "Hi!"
                                 "00000002656e"                  // detected language "en"
                                 "3f800000" "3f800000"           // reserved floats 1.0
                                 "3fc00000"                      // rate 1.5
                                 "3f4ccccd"                      // volume 0.8
                                 "00000000" "00000000"           // reserved strings
                                 "0000000000000000";             // reserved 64-bit
    EXPECT_EQ(frames[0], expected);
    // Same request number and language in the second part.
    EXPECT_NE(frames[1].find(std::string(pid) + "00000001"), std::string::npos);
    const auto requests = linesStartingWith(reportPath, "request ");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "request 1 en 1.50 0.80 v words |Hello world.|");
}

// A log line: "[  pid] [YYYY-MM-DD HH:MM:SS.mmm] [tag] text"; returns "[tag] text".
std::string withoutPrefix(const std::string& line) {
    static const std::regex prefix(R"(^\[ *(\d+)\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] (.*)$)");
    std::smatch m;
    if (!std::regex_match(line, m, prefix) || m[1].str() != std::to_string(getpid())) return "(bad prefix) " + line;
    return m[2].str();
}

std::string escapeRegex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

TEST_F(SpeakTest, LogLinesOfOneCallKeepTheirFixedTexts) {
    setenv("FAKE_WORKER_SCRIPT", "words", 1);
    const std::string logPath = dir + "/bridge.log";
    {
        SavedStreams saved;
        ASSERT_EQ(sapi_Initialize(StringUtils::stringUTF8_to_wstring(logPath).c_str()), 0);
        Handler* h = nullptr;
        sapi_NewHandler(&h);
        ASSERT_NE(h, nullptr);
        Recorder r;
        SAPI_SpeakCallbacks cb = r.callbacks();
        EXPECT_EQ(sapi_Speak(h, "v", u"Hi! Hello world.", 0, -1, 1.5f, 0.8f, &cb), 0);
        sapi_FreeHandler(h);
    }
    std::vector<std::string> log;
    for (const std::string& line : readLines(logPath)) log.push_back(withoutPrefix(line));
    std::string handlerId;
    for (const std::string& line : log) {
        std::smatch m;
        if (std::regex_match(line, m, std::regex(R"(\[libvoxbridge/(\d+)\] New handler created)"))) handlerId = m[1];
    }
    ASSERT_FALSE(handlerId.empty());
    const std::string h = "[libvoxbridge/" + handlerId + "] ";
    const std::string call = "[libvoxbridge/" + handlerId + "/1] ";
    const std::string hex = "4869212048656c6c6f20776f726c642e";  // "Hi! Hello world."
    const std::string cwd = std::filesystem::current_path().string();

    // In this order; each entry is a regular expression over "[tag] text".
    const std::vector<std::string> expected = {
        R"(\[libvoxbridge\] Git revision: \S+)",
        escapeRegex("[libvoxbridge] Initializing SAPI implementation..."),
        escapeRegex("[libvoxbridge] 64bit version"),
        R"(\[libvoxbridge\] LIBID_VoxComLibGuid   = \{[0-9A-F-]{36}\})",
        R"(\[libvoxbridge\] CLSID_VoxComClassGuid = \{[0-9A-F-]{36}\})",
        escapeRegex("[libvoxbridge] found exe: " + cwd + "/voxhost"),
        escapeRegex("[libvoxbridge] parent dir: " + cwd),
        escapeRegex(h + "New handler created"),
        escapeRegex(h + "creating pipe with name: voxbridge-" + std::to_string(getpid()) + "-" + handlerId + "-") +
            "[0-9A-Za-z]{6}-pipe",
        escapeRegex(call + "Speak request (voice v, rate: 1.5): Hi! Hello world...."),
        escapeRegex(call + "Text hex (u8) [16 bytes]: " + hex),
        escapeRegex(call + "Speak request filtered: Hi! Hello world."),
        escapeRegex("[libvoxbridge/detection] Text hex (u8) [16 bytes]: " + hex),
        escapeRegex(call + "Language detected: en"),
        escapeRegex(call + "Waiting for 0 old request(s)..."),
        escapeRegex(call + "Old requests done"),
        escapeRegex(call + "Sending part: [3 bytes] Hi!"),
        escapeRegex(call + "Sending part: [12 bytes] Hello world."),
        // "Hi!": one word of 1000 samples in two responses of 1000 bytes.
        escapeRegex(call + "Speak request part finished, final: 0, bytes: 1000, timings: 1"),
        escapeRegex(call + "sentencePositionInSamples  0, byte start  0, byte end 1998"),
        escapeRegex(call + "Sending word event - off:     0, len:  1000, l:  0, w:  3"),
        escapeRegex(call + "Speak request part finished, final: 1, bytes: 1000, timings: 0"),
        escapeRegex(call + "sentencePositionInSamples 1000, byte start  0, byte end 1998"),
        escapeRegex(call + "Sending word event - off:  1000, len:  1000, l:  0, w:  3"),
        // "Hello world." (part start 4): the first response ends exactly
        // where "world." begins, so its event comes with 0 bytes, then again.
        escapeRegex(call + "Speak request part finished, final: 0, bytes: 2000, timings: 2"),
        escapeRegex(call + "Sending word event - off:  2000, len:  2000, l:  4, w:  5"),
        escapeRegex(call + "sentencePositionInSamples 2000, byte start 2000, byte end 3998"),
        escapeRegex(call + "Sending word event - off:  4000, len:     0, l: 10, w:  6"),
        escapeRegex(call + "Speak request part finished, final: 1, bytes: 2000, timings: 0"),
        escapeRegex(call + "Sending word event - off:  4000, len:  2000, l: 10, w:  6"),
        escapeRegex(call + "Speak request finished (synth time: ") +
            R"(\d+ ms, play time: 0 ms, total time: \d+ ms\))",
        escapeRegex(h + "Handler freed"),
    };
    size_t at = 0;
    for (const std::string& pattern : expected) {
        const std::regex re(pattern);
        while (at < log.size() && !std::regex_match(log[at], re)) ++at;
        ASSERT_LT(at, log.size()) << "missing in order: " << pattern;
        ++at;
    }
    for (const std::string& line : log) EXPECT_EQ(line.rfind("(bad prefix)", 0), std::string::npos) << line;
}

TEST_F(SpeakTest, WordEventsCarryCallerPositionsAndStreamOffsets) {
    Recorder r;
    // Markup is blanked, not removed, so positions stay those of this text.
    const char16_t* text = u"Hello big world.</pitch> Second one here.";
    ASSERT_EQ(speak(r, text, 100), 0);

    struct Expected {
        uint32_t position;
        uint32_t length;
        uint64_t offset;
    };
    // Each word is 2000 bytes; the first response of a part carries half the
    // part's audio, so the word cut by it is announced again with the rest.
    const Expected expected[] = {
        {100, 5, 0},     {106, 3, 2000},  {106, 3, 3000},  {110, 6, 4000},
        {125, 6, 6000},  {132, 3, 8000},  {132, 3, 9000},  {136, 5, 10000},
    };
    ASSERT_EQ(r.events.size(), std::size(expected));
    for (size_t i = 0; i < r.events.size(); ++i) {
        const SAPI_SpeakEvent& e = r.events[i];
        EXPECT_EQ(e.eventId, 5) << i;
        EXPECT_EQ(e.paramType, 0) << i;
        EXPECT_EQ(e.reserved, 0u) << i;
        EXPECT_EQ(e.lParam, expected[i].position) << i;
        EXPECT_EQ(e.wParam, expected[i].length) << i;
        EXPECT_EQ(e.audioOffset, expected[i].offset) << i;
        EXPECT_EQ(r.audioSizeAtEvent[i], expected[i].offset) << "event " << i << " not right before its audio";
    }
    EXPECT_EQ(r.audio.size(), 12000u);
    EXPECT_TRUE(r.allSamplesAre(1));
    EXPECT_TRUE(notifications().empty());
}

TEST_F(SpeakTest, WordEventsEndWhereTheirLineEnds) {
    // A sentence's text loses the line breaks of its closing run, so the
    // worker's word may reach into the punctuation that begins the next line;
    // the event names the word as written. Punctuation run into the next
    // sentence's first word goes with that word's event, and a word of that
    // punctuation alone gets none, but keeps its audio. So does punctuation
    // that follows a sentence's marks without a space: "lazy?!," is one word.
    struct Event {
        uint32_t position;
        uint32_t length;
        bool operator==(const Event& o) const { return position == o.position && length == o.length; }
    };
    struct Case {
        const char16_t* text;
        std::vector<Event> events;  // without the caller's offset
        size_t spokenWords;         // the worker's words: 1000 samples each
    };
    const Case cases[] = {
        {u"Wait\n...\nfor it.", {{0, 4}, {9, 3}, {13, 3}}, 3},
        {u"Go from\n!! country.", {{0, 2}, {3, 4}, {11, 8}}, 3},
        {u"Go from\r? country.", {{0, 2}, {3, 4}, {10, 8}}, 3},
        {u"Go from\r\n?! there.", {{0, 2}, {3, 4}, {12, 6}}, 3},
        {u"\u2026 hills\r\n.) home", {{0, 1}, {2, 5}, {9, 2}, {12, 4}}, 4},
        {u"Over the hills \n.) and", {{0, 4}, {5, 3}, {9, 5}, {16, 2}, {19, 3}}, 6},
        {u"\U0001F600x\r\n...y z", {{0, 3}, {5, 4}, {10, 1}}, 3},
        // A sentence's marks followed by more punctuation without a space:
        // the word takes it, and that punctuation alone gets no event.
        {u"Is it lazy?!, yes", {{0, 2}, {3, 2}, {6, 7}, {14, 3}}, 5},
        {u"Go home?, now", {{0, 2}, {3, 6}, {10, 3}}, 4},
        {u"Wait for...: this", {{0, 4}, {5, 7}, {13, 4}}, 4},
        {u"Go (home?)?; now", {{0, 2}, {3, 9}, {13, 3}}, 5},
    };
    constexpr int32_t kOffset = 40;
    for (const Case& c : cases) {
        const std::string label = StringUtils::forConsole(StringUtils::wstring_to_stringUTF8(c.text));
        Recorder r;
        ASSERT_EQ(speak(r, c.text, kOffset), 0) << label;
        // A word whose audio two answers share is announced with each.
        std::vector<Event> events;
        for (const SAPI_SpeakEvent& e : r.events) {
            const Event got{static_cast<uint32_t>(e.lParam) - kOffset, static_cast<uint32_t>(e.wParam)};
            if (events.empty() || !(events.back() == got)) events.push_back(got);
        }
        ASSERT_EQ(events.size(), c.events.size()) << label;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].position, c.events[i].position) << label << " " << i;
            EXPECT_EQ(events[i].length, c.events[i].length) << label << " " << i;
        }
        EXPECT_EQ(r.audio.size(), c.spokenWords * 2000) << label;
    }
}

struct UntimedAudioCase {
    const char* name;
    const char* script;
    const char16_t* text;
    size_t audioBytes;
    std::vector<uint64_t> offsets;  // audioOffset of each word event
    std::vector<uint32_t> positions;
};

TEST_F(SpeakTest, AudioWrittenWholeCountsForLaterWordEvents) {
    // Audio without timings is written whole; word timings that follow in the
    // same part count their samples from the part's start, and events carry
    // the byte offset of their word in the call's output.
    const UntimedAudioCase cases[] = {
        {"untimed part before a timed one", "plain,words", u"One. Two three.", 1000 + 4000,
         {1000, 3000, 3000}, {5, 9, 9}},
        {"untimed lead-in of a part", "silencefirst", u"Two three.", 1000 + 4000, {1000, 3000}, {0, 4}},
    };
    for (const UntimedAudioCase& c : cases) {
        sapi_FreeHandler(handler);
        sapi_NewHandler(&handler);
        setenv("FAKE_WORKER_SCRIPT", c.script, 1);
        Recorder r;
        ASSERT_EQ(speak(r, c.text), 0) << c.name;
        EXPECT_EQ(r.audio.size(), c.audioBytes) << c.name << ": audio was skipped";
        ASSERT_EQ(r.events.size(), c.offsets.size()) << c.name;
        for (size_t i = 0; i < r.events.size(); ++i) {
            EXPECT_EQ(r.events[i].audioOffset, c.offsets[i]) << c.name << " " << i;
            EXPECT_EQ(r.audioSizeAtEvent[i], c.offsets[i]) << c.name << " " << i;
            EXPECT_EQ(r.events[i].lParam, c.positions[i]) << c.name << " " << i;
        }
    }
}

TEST_F(SpeakTest, ResponsesWithoutTimingsAreWrittenWholeWithoutEvents) {
    setenv("FAKE_WORKER_SCRIPT", "peek", 1);
    Recorder r;
    r.gateFd = gateFd;  // each answer waits until the bridge, having sent all it will, waits for it
    ASSERT_EQ(speak(r, u"One. Two. Three. Four. Five."), 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.writeCalls, 5);
    EXPECT_EQ(r.audio.size(), 5u * 1000u);

    // All five parts arrived in order, at most three ahead of the answers:
    // while "One." is being answered, only the frames of "Two." (77 bytes)
    // and "Three." (81 bytes) wait on the pipe; "Four." (79 bytes) follows
    // the first answer, "Five." (79 bytes) the second.
    const auto requests = linesStartingWith(reportPath, "request ");
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_NE(requests[0].find("|One.|"), std::string::npos);
    EXPECT_NE(requests[4].find("|Five.|"), std::string::npos);
    const std::vector<std::string> expectedQueued = {"queued 158", "queued 160", "queued 158", "queued 79",
                                                     "queued 0"};
    EXPECT_EQ(linesStartingWith(reportPath, "queued "), expectedQueued);
    EXPECT_TRUE(linesStartingWith(reportPath, "gate-timeout").empty());
}

TEST_F(SpeakTest, NullTextStartsNothingAndUsesUpItsRequestNumber) {
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    Recorder r;
    EXPECT_EQ(speak(r, nullptr), 0);
    EXPECT_TRUE(linesStartingWith(reportPath, "start ").empty());
    EXPECT_EQ(speak(r, u"Hello."), 0);
    const auto requests = linesStartingWith(reportPath, "request ");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("request 2 ", 0), 0u);
}

TEST_F(SpeakTest, EmptyTextStartsWorkerAndSendsNothing) {
    Recorder r;
    EXPECT_EQ(speak(r, u""), 0);
    EXPECT_EQ(linesStartingWith(reportPath, "start ").size(), 1u);
    EXPECT_TRUE(linesStartingWith(reportPath, "request ").empty());
    EXPECT_EQ(r.writeCalls, 0);
}

TEST_F(SpeakTest, AbortSetsTheStopByteDropsTheRestAndEndsTheCall) {
    // The worker finishes a part only once it sees the stop byte, so the
    // call can end before the bridge's reply limit only through the stop.
    setenv("FAKE_WORKER_SCRIPT", "waitstop,waitstop,stopflag", 1);
    Recorder r;
    r.abortFromWrite = 1;  // the application aborts once the first audio was written
    ASSERT_EQ(speak(r, u"First part. Second part."), 0);
    EXPECT_EQ(r.abortsReported, 1) << "the first abort the bridge is told of must stop the worker";
    // Only the first response's 100 samples got through.
    EXPECT_EQ(r.audio.size(), 200u);
    const std::vector<std::string> seen = {"stop-seen 1", "stop-seen 1"};
    EXPECT_EQ(linesStartingWith(reportPath, "stop-"), seen) << "both parts must have seen the stop byte";

    // The next call clears the byte once the worker answered everything.
    Recorder next;
    ASSERT_EQ(speak(next, u"Again."), 0);
    EXPECT_EQ(linesStartingWith(reportPath, "stop-flag "), std::vector<std::string>{"stop-flag 0 2"});
    EXPECT_EQ(next.audio.size(), 1000u);
    EXPECT_TRUE(next.allSamplesAre(2));
}

TEST_F(SpeakTest, RefusedAudioStopsTheCallEvenWhenAnswersNeverPause) {
    // The worker answers at once, so the 10 ms wait may never elapse: the
    // application's refusal of audio is what reveals the abort. Parts not yet
    // sent are never sent.
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    Recorder r;
    r.abortFromWrite = 1;
    r.refuseWhenAborted = true;
    ASSERT_EQ(speak(r, u"One. Two. Three. Four. Five. Six. Seven. Eight. Nine. Ten."), 0);
    EXPECT_EQ(r.audio.size(), 1000u) << "only the first answer is taken";
    EXPECT_LE(linesStartingWith(reportPath, "request ").size(), 4u);
}

TEST_F(SpeakTest, ErrorAnswerEndsTheCallAndLateAnswersAreDrainedNextTime) {
    setenv("FAKE_WORKER_SCRIPT", "type2,slow,slow,plain", 1);
    Recorder r;
    ASSERT_EQ(speak(r, u"One. Two. Three."), 0);
    EXPECT_EQ(r.writeCalls, 0);
    EXPECT_TRUE(notifications().empty());

    // The answers to "Two." and "Three." come late and belong to call 1.
    Recorder next;
    ASSERT_EQ(speak(next, u"Four."), 0);
    EXPECT_EQ(next.audio.size(), 1000u);
    EXPECT_TRUE(next.allSamplesAre(2)) << "audio of the earlier call leaked into this one";
    // Drained as they came: a drain that waited for its limit instead would
    // have replaced the worker.
    EXPECT_EQ(linesStartingWith(reportPath, "start ").size(), 1u);
    EXPECT_EQ(linesStartingWith(reportPath, "request ").size(), 4u);
}

TEST_F(SpeakTest, LateAnswersThatNeverComeReplaceTheWorker) {
    // Only the drain limit is short; the other limits are far longer than
    // the bound below, so a wait for one of them instead fails it.
    writeSettings(kUnreachedLimitMs, kUnreachedLimitMs, 500);
    ASSERT_EQ(sapi_Initialize(u""), 0);
    setenv("FAKE_WORKER_SCRIPT", "type2,hang", 1);
    Recorder r;
    ASSERT_EQ(speak(r, u"One. Two."), 0);

    // "Two." is never answered: the next call gives up waiting for it and
    // carries on with a new worker.
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    Recorder next;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(speak(next, u"Three."), 0);
    const double seconds = secondsSince(start);
    EXPECT_GE(seconds, 0.5) << "the drain limit was cut short";
    // 500 ms and a worker start: only a wait for the silent worker's end
    // (60 s) or for another limit (20 s) comes near this, never slowness.
    EXPECT_LT(seconds, 10.0) << "the drain limit did not end the wait";
    EXPECT_EQ(next.audio.size(), 1000u);
    EXPECT_TRUE(next.allSamplesAre(2));
    EXPECT_EQ(linesStartingWith(reportPath, "start ").size(), 2u);
    EXPECT_EQ(countChildren().alive, 1);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(SpeakTest, PartsCutByTheWorkersAudioLimitNotifyOnceAndTheRestIsSpoken) {
    // A cut part ends its request like any final part, `last` 1; the byte
    // after `last` says it was cut.
    setenv("FAKE_WORKER_SCRIPT", "cut,plain,cut,plain,cut,plain", 1);
    Recorder r;
    ASSERT_EQ(speak(r, u"One. Two. Three. Four."), 0);
    EXPECT_EQ(r.audio.size(), 4u * 1000u) << "every part's audio, cut or not, is played";
    ASSERT_EQ(notifications().size(), 1u);
    EXPECT_EQ(notifications()[0].text, "Audio limit reached; part of the text was not spoken.");
    EXPECT_EQ(notifications()[0].title, "Talvex");

    // Each call is told afresh; a call whose parts are whole is told nothing.
    notifications().clear();
    Recorder again;
    ASSERT_EQ(speak(again, u"Five."), 0);
    EXPECT_EQ(notifications().size(), 1u);
    notifications().clear();
    Recorder whole;
    ASSERT_EQ(speak(whole, u"Six."), 0);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(SpeakTest, NotHandledAnswerNotifiesAndNeverHangsTheNextCall) {
    setenv("FAKE_WORKER_SCRIPT", "type1", 1);
    for (int call = 0; call < 2; ++call) {
        Recorder r;
        EXPECT_EQ(speak(r, u"A b. C d. E f. G h."), 1) << call;
    }
    ASSERT_EQ(notifications().size(), 2u);
    EXPECT_EQ(notifications()[0].text, "Unknown error has occurred.");
    EXPECT_EQ(notifications()[0].title, "Talvex");
    EXPECT_EQ(notifications()[1].text, "Unknown error has occurred.") << "the second call did not end by an answer";
    // The second call took the answers left over from the first as they came
    // and was answered by the same worker: a drain that did not count those
    // answers would have waited for its limit and replaced the worker.
    EXPECT_EQ(linesStartingWith(reportPath, "start ").size(), 1u) << "the worker itself is fine";
}

TEST_F(SpeakTest, MessageCutAcrossTimeoutsStaysInSync) {
    // Each piece of the first answer's frame after the first is written only
    // once the bridge, having the pieces before it, timed out waiting.
    setenv("FAKE_WORKER_SCRIPT", "slowframe,plain", 1);
    Recorder r;
    r.gateFd = gateFd;
    ASSERT_EQ(speak(r, u"One. Two."), 0);
    EXPECT_EQ(linesStartingWith(reportPath, "slowframe "), std::vector<std::string>{"slowframe pieces 7 gated 6"})
        << "the frame should have arrived across several time-outs";
    EXPECT_GE(r.abortChecks, 6);
    EXPECT_EQ(r.audio.size(), 2000u);
    EXPECT_TRUE(r.allSamplesAre(1));
}

// The limit a failure case is about, and the limits it must not wait for:
// a call that ends within kFailureBoundSeconds ended by the first, or by
// noticing the worker's end, never by the others.
constexpr int kExercisedLimitMs = 1000;
constexpr int kLongLimitMs = 30000;
// Far above a worker start and 1 s on a loaded machine; a failure means a
// hang or a wait for a long limit, not slowness.
constexpr double kFailureBoundSeconds = 15.0;

struct FailureCase {
    const char* name;
    const char* start;
    const char* script;
    int connectMs;
    int replyMs;
    double minSeconds;  // the limit the call must have waited for, if any
};

TEST_F(SpeakTest, FailingWorkersEndTheCallInBoundedTimeAndAreReplaced) {
    const FailureCase cases[] = {
        {"dies after reading a request", "normal", "die", kLongLimitMs, kLongLimitMs, 0},
        {"dies in the middle of a frame", "normal", "diepartial", kLongLimitMs, kLongLimitMs, 0},
        {"ends before connecting: noticed before the connect limit", "exit", "plain", kLongLimitMs, kLongLimitMs, 0},
        {"never connects", "never", "plain", kExercisedLimitMs, kLongLimitMs, kExercisedLimitMs / 1000.0},
        {"stays silent after a request", "normal", "hang", kLongLimitMs, kExercisedLimitMs, kExercisedLimitMs / 1000.0},
    };
    for (const FailureCase& c : cases) {
        writeSettings(c.connectMs, c.replyMs, kLongLimitMs);
        ASSERT_EQ(sapi_Initialize(u""), 0);
        // A fresh handler, so the next worker reads this case's script.
        sapi_FreeHandler(handler);
        sapi_NewHandler(&handler);
        setenv("FAKE_WORKER_START", c.start, 1);
        setenv("FAKE_WORKER_SCRIPT", c.script, 1);
        notifications().clear();
        Recorder r;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(speak(r, u"Hello there."), 1) << c.name;
        const double seconds = secondsSince(start);
        EXPECT_GE(seconds, c.minSeconds) << c.name << ": the limit was cut short";
        EXPECT_LT(seconds, kFailureBoundSeconds) << c.name << ": waited for a limit it should not have";
        ASSERT_EQ(notifications().size(), 1u) << c.name;
        EXPECT_EQ(notifications()[0].text, "Voice engine has stopped.") << c.name;
        const ChildCount children = countChildren();
        EXPECT_EQ(children.alive + children.zombies, 0) << c.name << ": failed worker not ended and reaped";

        // The next call starts a fresh worker under a new name, with no
        // short limit a loaded machine could reach.
        writeSettings(kLongLimitMs, kLongLimitMs, kLongLimitMs);
        ASSERT_EQ(sapi_Initialize(u""), 0);
        setenv("FAKE_WORKER_START", "normal", 1);
        setenv("FAKE_WORKER_SCRIPT", "plain", 1);
        Recorder again;
        EXPECT_EQ(speak(again, u"Hello again."), 0) << c.name;
        EXPECT_EQ(again.audio.size(), 1000u) << c.name;
    }
    const auto starts = linesStartingWith(reportPath, "start ");
    ASSERT_EQ(starts.size(), 10u);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_NE(starts[i], starts[i - 1]);
}

TEST_F(SpeakTest, WorkerKilledBetweenCallsFailsOnceThenRecovers) {
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    Recorder r;
    ASSERT_EQ(speak(r, u"One."), 0);
    ASSERT_EQ(countChildren().alive, 1);
    // Kill our only child from outside.
    DIR* d = opendir("/proc");
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        long ppid;
        rest >> state >> ppid;
        if (ppid == getpid()) kill(std::stoi(e->d_name), SIGKILL);
    }
    closedir(d);
    // Between the calls: the worker has ended (a zombie nobody reaped yet).
    // The limit only ends the wait should SIGKILL never take effect.
    ASSERT_TRUE(waitUntil([] { return countChildren().zombies == 1; }, 30.0));

    Recorder failed;
    EXPECT_EQ(speak(failed, u"Two."), 1);
    EXPECT_EQ(countChildren().zombies, 0);
    Recorder recovered;
    EXPECT_EQ(speak(recovered, u"Three."), 0);
    EXPECT_EQ(recovered.audio.size(), 1000u);
    EXPECT_TRUE(recovered.allSamplesAre(3));
}

TEST_F(SpeakTest, FiftyCallsLeaveTheDescriptorCountUnchanged) {
    setenv("FAKE_WORKER_SCRIPT", "words", 1);
    Recorder warmUp;
    ASSERT_EQ(speak(warmUp, u"Warm up."), 0);
    const int before = countOpenDescriptors();
    for (int i = 0; i < 50; ++i) {
        Recorder r;
        ASSERT_EQ(speak(r, u"Hello big world. Second sentence here."), 0) << i;
    }
    EXPECT_EQ(countOpenDescriptors(), before);

    // Restarting workers leaks nothing either.
    setenv("FAKE_WORKER_SCRIPT", "die", 1);
    sapi_FreeHandler(handler);
    sapi_NewHandler(&handler);
    for (int i = 0; i < 5; ++i) {
        Recorder r;
        EXPECT_EQ(speak(r, u"Fail."), 1);
    }
    EXPECT_LE(countOpenDescriptors(), before);
}

TEST_F(SpeakTest, WorkersHoldOnlyTheirStandardStreams) {
    // A second handler's worker must not hold the first one's channel: each
    // worker starts with exactly descriptors 0, 1 and 2.
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    Handler* second = nullptr;
    sapi_NewHandler(&second);
    ASSERT_NE(second, nullptr);
    Recorder a, b;
    ASSERT_EQ(speak(a, u"First."), 0);
    SAPI_SpeakCallbacks cb = b.callbacks();
    ASSERT_EQ(sapi_Speak(second, "voice-a", u"Second.", 0, 7, 1.0f, 1.0f, &cb), 0);

    const auto fds = linesStartingWith(reportPath, "fds ");
    ASSERT_EQ(fds.size(), 2u);
    EXPECT_EQ(fds[0], "fds 3");
    EXPECT_EQ(fds[1], "fds 3");
    sapi_FreeHandler(second);
    EXPECT_EQ(countChildren().alive, 1);
}

TEST_F(SpeakTest, NullArgumentsAreRefusedWithoutCrashing) {
    Recorder r;
    SAPI_SpeakCallbacks cb = r.callbacks();
    EXPECT_EQ(sapi_Speak(nullptr, "v", u"Hi.", 0, 3, 1.0f, 1.0f, &cb), 1);
    EXPECT_EQ(sapi_Speak(handler, "v", u"Hi.", 0, 3, 1.0f, 1.0f, nullptr), 0);
    sapi_NewHandler(nullptr);
    sapi_FreeHandler(nullptr);
    EXPECT_TRUE(linesStartingWith(reportPath, "start ").empty());
}

}  // namespace
