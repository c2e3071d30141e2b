// The synthesis pipeline over a controllable fake voice: sentence order and
// sample numbering, the engine cache, stop requests, empty texts, streaming
// versus buffer fallback, and word timings that point at the input's bytes.
#include "api/pipeline.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FakeVoice.h"
#include "api/cTalvexEngineImpl.h"
#include "phonemes/Phonemes.h"
#include "utils.h"

namespace {

using enginetest::FakeVoiceConfig;
using enginetest::FakeVoiceStats;

// An own copy of what one callback call received, so the checks can run after the synthesis call
// has returned.
struct Record {
    std::vector<int16_t> samples;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int synthesisTimeMs = 0;
    bool last = false;
    // Kept apart from `timings` so that a record without a timing list can be told from one whose
    // list is empty.
    bool hasTimings = false;
    std::vector<cTalvexTimingEntry> timings;
    // The shape of the record that ends a stopped or empty call. `last` is left out on purpose and
    // is checked separately by the tests.
    bool allZero() const {
        return samples.empty() && sampleRate == 0 && bitsPerSample == 0 && synthesisTimeMs == 0 && !hasTimings;
    }
};

struct Collector {
    std::vector<Record> records;
    int stopAfterRecords = -1;  // stop requested once this many records arrived
};

// Receives the audio; its userData is the same Collector that stopWhenEnough() reads, which is how
// the number of records can trigger a stop.
void collect(cTalvexGeneratedAudio* audio, bool last, void* userData) {
    auto* c = static_cast<Collector*>(userData);
    Record r;
    if (audio->samples) r.samples.assign(audio->samples, audio->samples + audio->sampleCount);
    r.sampleRate = audio->sampleRate;
    r.bitsPerSample = audio->bitsPerSample;
    r.synthesisTimeMs = audio->synthesisTimeMs;
    r.last = last;
    if (audio->timings) {
        r.hasTimings = true;
        r.timings.assign(audio->timings->entries, audio->timings->entries + audio->timings->count);
    }
    c->records.push_back(std::move(r));
}

bool stopWhenEnough(void* userData) {
    auto* c = static_cast<Collector*>(userData);
    // Compared with >=, so 0 asks for a stop before the first record, while a negative value never
    // asks for one.
    return c->stopAfterRecords >= 0 && static_cast<int>(c->records.size()) >= c->stopAfterRecords;
}

// The words of a text between single spaces, as the timings number them.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    size_t from = 0;
    // After the final word `from` lies one past the size, which ends the loop. For "a b": 0 gives
    // "a", 2 gives "b", then 4 is beyond 3. A run of blanks yields no empty words, because a word
    // needs space > from.
    while (from <= text.size()) {
        size_t space = text.find(' ', from);
        if (space == std::string::npos) space = text.size();
        if (space > from) words.push_back(text.substr(from, space - from));
        from = space + 1;
    }
    return words;
}

// The phoneme module is set up once for the whole suite, while the engine, the folder and the
// options are new for each test. The cache is off unless a test calls enableCache().
class Pipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() { talvexengine::phonemes::initialize("", false); }
    static void TearDownTestSuite() { talvexengine::phonemes::finalize(); }

    void SetUp() override {
        char pattern[] = "/tmp/talvex-pipeline-XXXXXX";
        // mkdtemp() creates the folder and writes its name into the array, so the array must be
        // writable and may be copied to `folder` only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        engine = std::make_unique<cTalvexEngineImpl>();
        engine->setCacheKey(std::string("test-key-0123456", 16));
        cTalvex_CreateSynthesizeOptionsForTest(options);
    }
    void TearDown() override {
        engine.reset();
        std::error_code ec;
        // The engine is gone before its folder is removed, and the error_code form keeps a failed
        // removal from throwing out of TearDown.
        std::filesystem::remove_all(folder, ec);
    }

    static void cTalvex_CreateSynthesizeOptionsForTest(cTalvexSynthesizeOptions& o) {
        o = cTalvexSynthesizeOptions{};
        o.speed = 1.0f;
        o.pitch = 1.0f;
        // The two functions belong together: what the first returns is released by the second, so
        // they must be replaced as a pair.
        o.phoneticizerOptions.phoneticize = enginetest::echoPhoneticize;
        o.phoneticizerOptions.freeResult = enginetest::freeEcho;
    }

    void enableCache() { engine->setupCache(toU16(folder + "/cache"), 0, 0); }
    static std::u16string toU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    // Runs one whole text and returns the records. It overwrites the stop function and userData in
    // `options` at each call, so a test that needs a stop rule of its own has to call the engine
    // directly, as AudioCutByAStopIsNotCached does.
    Collector speak(cTalvexModelImpl* model, const std::string& text, int stopAfter = -1) {
        Collector c;
        c.stopAfterRecords = stopAfter;
        options.isStopRequested = stopWhenEnough;
        options.userData = &c;
        talvexengine::synthesizeTextToCallback(engine.get(), model, text, &options, collect, &c);
        return c;
    }

    std::string folder;
    std::unique_ptr<cTalvexEngineImpl> engine;
    cTalvexSynthesizeOptions options;
};

TEST_F(Pipeline, NormalizeSentenceCollapsesBlanksOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A run of blanks and tabs becomes one blank wherever it stands. The ends are not trimmed: "
    // x  " keeps one blank on both sides.
    const Case cases[] = {{"a\t\tb", "a b"}, {"a  b", "a b"}, {"", ""}, {"  x  ", " x "}, {" \t ", " "}};
    for (const Case& c : cases) EXPECT_EQ(talvexengine::normalizeSentence(c.in), c.out) << c.in;
}

TEST_F(Pipeline, PostprocessGivesByteOffsetsAndAppliesDictionaries) {
    const std::string text = "Caf\xC3\xA9 ok. \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D  world!\nI \xF0\x9F\x98\x80 you.";
    // A dictionary entry is the word, a tab and its replacement. It must change processedText
    // only, while normalizedText keeps "world" with the double blank collapsed.
    options.dictionaryText = "world\tearth";
    auto sentences = talvexengine::postprocessText(text, &options);
    ASSERT_EQ(sentences.size(), 3u);
    // Start and end are byte positions in the input, with the end inclusive, hence the + 1.
    // sourceText must be exactly those bytes, untouched by the later steps.
    for (const auto& s : sentences)
        EXPECT_EQ(text.substr(s.start, s.end - s.start + 1), s.sourceText) << s.sourceText;
    // The accented letter takes two bytes, so "Café ok. " is ten bytes but nine characters. A
    // count in characters would give 9.
    EXPECT_EQ(sentences[1].start, 10u);
    EXPECT_EQ(sentences[1].normalizedText, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world!");
    EXPECT_EQ(sentences[1].processedText, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D earth!");
    // The splitter skips blanks before a sentence, so a text of blanks has none.
    options.dictionaryText = nullptr;
    EXPECT_TRUE(talvexengine::postprocessText(" \t ", &options).empty());
}

TEST_F(Pipeline, SecondSentenceContinuesTheSampleNumbering) {
    for (bool streaming : {false, true}) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = streaming;
        auto model = enginetest::makeFakeModel(config, &stats);
        const std::string text = "Hello there. How are you?";
        Collector c = speak(model.get(), text);
        ASSERT_GE(c.records.size(), 2u) << streaming;
        // Records of the first sentence come before the first word of "How".
        int delivered = 0;
        bool found = false;
        for (size_t k = 0; k < c.records.size(); ++k) {
            EXPECT_EQ(c.records[k].last, k + 1 == c.records.size());
            for (const auto& t : c.records[k].timings) {
                // "Hello there. " takes 13 bytes, so 13 is where "How" starts. Its first sample
                // must equal the sum so far: numbering runs on through the call and does not
                // restart with the sentence.
                if (t.textStart == 13) {
                    EXPECT_EQ(t.sampleStart, delivered) << streaming;
                    found = true;
                }
            }
            if (!found) delivered += static_cast<int>(c.records[k].samples.size());
        }
        EXPECT_TRUE(found) << streaming;
        EXPECT_GT(delivered, 0);
    }
}

TEST_F(Pipeline, BufferFunctionSumsFiguresAndNumbersWords) {
    FakeVoiceStats stats;
    FakeVoiceConfig config;
    config.realTimeFactor = 0.5f;
    auto model = enginetest::makeFakeModel(config, &stats);
    cTalvexGeneratedAudio out;
    talvexengine::synthesizeTextToBuffer(engine.get(), model.get(), "One two. Three four five.", &options, &out);
    ASSERT_NE(out.timings, nullptr);
    ASSERT_EQ(out.timings->count, 5);
    EXPECT_EQ(out.sampleRate, 22050);
    EXPECT_EQ(out.bitsPerSample, 16);
    // One call of the voice for each of the two sentences; the figures in `out` cover both
    // together.
    EXPECT_EQ(stats.bufferCalls, 2);
    EXPECT_GT(out.synthesisTimeMs, 0);
    // The ratio must come from the summed time and the summed duration. An average of the
    // sentences' own ratios would be off when the sentences differ in length.
    EXPECT_NEAR(out.realTimeRatio, static_cast<float>(out.synthesisTimeMs) / out.durationMs, 1e-6);
    // Words run through the buffer without gaps across the sentence border.
    EXPECT_EQ(out.timings->entries[0].sampleStart, 0);
    // The end sample is inclusive, so the final word ends at the count minus one. Below, "One two.
    // " is nine bytes long, which puts "Three" at 9.
    EXPECT_EQ(out.timings->entries[4].sampleEnd, out.sampleCount - 1);
    EXPECT_EQ(out.timings->entries[2].textStart, 9);
    talvexengine::freeGeneratedAudio(&out);
    talvexengine::freeGeneratedAudio(&out);  // twice is harmless
}

TEST_F(Pipeline, SameTextTwiceIsServedFromTheEngineCache) {
    for (bool streaming : {false, true}) {
        enableCache();
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = streaming;
        // Both rounds use the same cache folder and the same text. The model path is part of the
        // key, so a path of its own keeps the streaming round from being served by the entries of
        // the buffer round.
        auto model = enginetest::makeFakeModel(config, &stats, streaming ? "/v/stream.zip" : "/v/buffer.zip");
        const std::string text = "Cache me. Twice please.";
        Collector first = speak(model.get(), text);
        // Either way of synthesis counts, and two sentences make two. The second run must leave
        // this sum unchanged.
        const int calls = stats.bufferCalls + stats.streamStarts;
        EXPECT_EQ(calls, 2);
        testing::internal::CaptureStderr();
        Collector second = speak(model.get(), text);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stats.bufferCalls + stats.streamStarts, calls) << streaming;
        EXPECT_NE(log.find("[talvex] Cache hit"), std::string::npos) << log;
        std::vector<int16_t> a, b;
        // The samples are joined before comparing because the records are cut differently: a
        // stream may deliver a sentence in many parts, while a cached sentence comes as one
        // record, two in all for this text.
        for (auto& r : first.records) a.insert(a.end(), r.samples.begin(), r.samples.end());
        for (auto& r : second.records) b.insert(b.end(), r.samples.begin(), r.samples.end());
        EXPECT_EQ(a, b) << "the cache holds the sentence as it was heard";
        EXPECT_EQ(second.records.size(), 2u);
        EXPECT_TRUE(second.records.back().last);
    }
}

TEST_F(Pipeline, StopEndsWithOneAllZeroRecord) {
    struct Case {
        const char* name;
        bool streaming;
        int stopAfter;        // records before the stop
        size_t expectedCount; // records in total
    };
    // The total is the records before the stop plus the one zero record that ends the call: 0 + 1,
    // 1 + 1 and 2 + 1.
    const Case cases[] = {
        {"before the call", false, 0, 1},
        {"after the first sentence", false, 1, 2},
        {"mid stream", true, 2, 3},
    };
    for (const Case& c : cases) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = c.streaming;
        // Small parts allow two records to arrive before the stream of a sentence is through, so
        // the stop can fall inside it.
        config.partSamples = 1000;
        auto model = enginetest::makeFakeModel(config, &stats);
        Collector got = speak(model.get(), "First sentence here. Second one. Third one.", c.stopAfter);
        ASSERT_EQ(got.records.size(), c.expectedCount) << c.name;
        EXPECT_TRUE(got.records.back().allZero()) << c.name;
        EXPECT_TRUE(got.records.back().last) << c.name;
        // `last` may be set on the closing record alone; a caller that waits for it would
        // otherwise leave too early.
        for (size_t k = 0; k + 1 < got.records.size(); ++k) EXPECT_FALSE(got.records[k].last) << c.name;
    }
}

TEST_F(Pipeline, EmptyTextGivesOneZeroRecord) {
    // Even without a sentence the callback must come once with `last` set, or a caller waiting for
    // the end would wait for ever. The voice itself is not called.
    for (const char* text : {"", "   ", "\t \n"}) {
        FakeVoiceStats stats;
        auto model = enginetest::makeFakeModel(FakeVoiceConfig{}, &stats);
        Collector c = speak(model.get(), text);
        ASSERT_EQ(c.records.size(), 1u) << '"' << text << '"';
        EXPECT_TRUE(c.records[0].allZero());
        EXPECT_TRUE(c.records[0].last);
        EXPECT_EQ(stats.bufferCalls, 0);
    }
}

TEST_F(Pipeline, SlowStreamsFallBackToOneBuffer) {
    struct Case {
        float ratio;
        float pitch;
        bool streams;
        const char* logLine;
    };
    // The limit itself counts as too slow: 0.79 streams and 0.80 does not. In the final row the
    // voice is fast enough, so the changed pitch alone is what rules out streaming.
    const Case cases[] = {
        {0.5f, 1.0f, true, nullptr},
        {0.79f, 1.0f, true, nullptr},
        {0.8f, 1.0f, false, "Too slow synth (0.80), reverting to full buffer synth"},
        {0.81f, 1.0f, false, "Too slow synth (0.81), reverting to full buffer synth"},
        {0.5f, 1.2f, false, "Batch mode due to pitch change"},
    };
    for (const Case& c : cases) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = true;
        config.realTimeFactor = c.ratio;
        config.partSamples = 2000;
        auto model = enginetest::makeFakeModel(config, &stats);
        options.pitch = c.pitch;
        testing::internal::CaptureStderr();
        Collector got = speak(model.get(), "A sentence long enough for several parts.");
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.streams) {
            // Several records show that the parts were passed on as they came. On the fallback
            // path the sentence is made by one buffer call and delivered as one record.
            EXPECT_GT(got.records.size(), 2u) << c.ratio;
            EXPECT_EQ(stats.bufferCalls, 0);
        } else {
            EXPECT_EQ(got.records.size(), 1u) << c.ratio;
            EXPECT_EQ(stats.bufferCalls, 1);
            EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        }
        EXPECT_TRUE(got.records.back().last);
    }
    options.pitch = 1.0f;
}

TEST_F(Pipeline, TempoAndResamplingRunOnlyWhenNeeded) {
    struct Case {
        bool streaming;
        int rate;
        float speed;
        bool tempo;
        bool resample;
    };
    // Each row changes the rate or the speed against a plain one, so the two steps are checked
    // independently. Speed 1.5 appears with and without streaming and expects the tempo step only
    // without.
    const Case cases[] = {
        {false, 22050, 1.0f, false, false}, {false, 16000, 1.0f, false, true}, {false, 22050, 1.5f, true, false},
        {true, 22050, 1.0f, false, false},  {true, 44100, 1.0f, false, true},
        // A stream that plays at the speed itself needs no tempo step.
        {true, 22050, 1.5f, false, false},
    };
    for (const Case& c : cases) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = c.streaming;
        config.sampleRate = c.rate;
        auto model = enginetest::makeFakeModel(config, &stats);
        options.speed = c.speed;
        testing::internal::CaptureStderr();
        Collector got = speak(model.get(), "Some words to say.");
        const std::string log = testing::internal::GetCapturedStderr();
        // Whether a step ran is read from its log line, so the wording of these messages is part
        // of what the test depends on.
        EXPECT_EQ(log.find("Changing speed and pitch to") != std::string::npos, c.tempo) << c.rate << " " << c.speed;
        EXPECT_EQ(log.find("Changing sample rate to 22050") != std::string::npos, c.resample) << c.rate;
        for (const auto& r : got.records) EXPECT_EQ(r.sampleRate, 22050);
    }
    options.speed = 1.0f;
}

TEST_F(Pipeline, ExtremeSpeedsKeepWordTimingsInsideTheAudio) {
    // The first stream part's timings scale the full sample count by
    // 1 / speed; a tiny speed must not overflow the count (it once wrapped to
    // negative sample numbers). Speeds the tempo step refuses end the call
    // without audio.
    const float speeds[] = {1e-20f, 1e-6f, 0.5f, 3.0f, 1e20f};
    // At 1e-20 the factor 1 / speed is 1e20, far beyond what an int can hold, so the scaled count
    // has to be limited before it is converted.
    for (float speed : speeds) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = true;
        // The voice leaves the speed alone here, which puts the change of tempo on the engine.
        config.streamChangesSpeed = false;
        auto model = enginetest::makeFakeModel(config, &stats);
        options.speed = speed;
        testing::internal::CaptureStderr();
        Collector got;
        try {
            // The assignment happens only if speak() returns. After an exception `got` stays empty
            // and the loops below check nothing, so a refused speed passes.
            got = speak(model.get(), "Some words to say.");
        } catch (const std::exception&) {
        }
        testing::internal::GetCapturedStderr();
        for (const auto& r : got.records)
            for (const auto& t : r.timings) {
                EXPECT_GE(t.sampleStart, 0) << speed;
                // The end is inclusive, so a word without samples ends one before its start.
                // Anything lower would be a wrapped or reversed range.
                EXPECT_GE(t.sampleEnd, t.sampleStart - 1) << speed;
            }
    }
    options.speed = 1.0f;
}

TEST_F(Pipeline, EmptyFirstStreamPartDoesNotCountAsFirst) {
    FakeVoiceStats stats;
    FakeVoiceConfig config;
    config.streaming = true;
    config.emptyFirstPart = true;
    auto model = enginetest::makeFakeModel(config, &stats);
    testing::internal::CaptureStderr();
    Collector got = speak(model.get(), "An empty part comes first.");
    const std::string log = testing::internal::GetCapturedStderr();
    // A part without audio must not be used to judge the speed of the voice. The first part that
    // has samples is the one to be judged, and it also carries the timings of all five words.
    EXPECT_EQ(log.find("Too slow synth"), std::string::npos);
    EXPECT_NE(log.find("Empty samples buffer"), std::string::npos);
    EXPECT_EQ(stats.bufferCalls, 0);
    ASSERT_FALSE(got.records.empty());
    EXPECT_TRUE(got.records.front().hasTimings) << "the first part with audio carries the timings";
    EXPECT_EQ(got.records.front().timings.size(), 5u);
}

TEST_F(Pipeline, EmptyFinalStreamPartStillEndsTheCall) {
    FakeVoiceStats stats;
    FakeVoiceConfig config;
    config.streaming = true;
    config.emptyFinalPart = true;
    auto model = enginetest::makeFakeModel(config, &stats);
    testing::internal::CaptureStderr();
    Collector got = speak(model.get(), "The first sentence. The second sentence.");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Empty samples buffer"), std::string::npos);
    // At least one part with audio from each of the two sentences, plus the closing empty one. The
    // empty part at the end of the first sentence must not be delivered.
    ASSERT_GE(got.records.size(), 3u);
    // Only the call's final part is delivered without audio: {no samples,
    // the part's rate, 16 bits, no timings} with last set.
    for (size_t k = 0; k + 1 < got.records.size(); ++k) {
        EXPECT_FALSE(got.records[k].samples.empty()) << k;
        EXPECT_FALSE(got.records[k].last) << k;
    }
    const Record& final = got.records.back();
    EXPECT_TRUE(final.last);
    EXPECT_TRUE(final.samples.empty());
    // Rate and bits are filled in, so allZero() is false: a stream that ran to its end can be told
    // from a stopped call even though its final record has no samples.
    EXPECT_EQ(final.sampleRate, 22050);
    EXPECT_EQ(final.bitsPerSample, 16);
    EXPECT_FALSE(final.hasTimings);
}

TEST_F(Pipeline, TimingsPointAtTheWordsBytes) {
    // The literal is split after \x87 because a hex escape takes as many hex digits as follow, and
    // the letter a would be read as one of them.
    const std::string text =
        "\xC3\x87" "a va tr\xC3\xA8s bien. \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D! "
        "I \xF0\x9F\x98\x80 you.\nGood  day to all.";
    // The same words with single blanks: wordsOf() cuts only at blanks, so the line break and the
    // double blank of the input are replaced here.
    std::vector<std::string> expected = wordsOf(
        "\xC3\x87" "a va tr\xC3\xA8s bien. \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D! "
        "I \xF0\x9F\x98\x80 you. Good day to all.");
    for (bool streaming : {false, true}) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = streaming;
        auto model = enginetest::makeFakeModel(config, &stats);
        Collector c = speak(model.get(), text);
        std::vector<std::string> got;
        for (const auto& r : c.records)
            for (const auto& t : r.timings) {
                // Both bounds are asserted before substr() uses them, since a start beyond the
                // text would throw and hide which entry was wrong.
                ASSERT_GE(t.textStart, 0);
                ASSERT_LT(static_cast<size_t>(t.textEnd), text.size());
                got.push_back(text.substr(t.textStart, t.textEnd - t.textStart + 1));
            }
        EXPECT_EQ(got, expected) << streaming;
    }
}

TEST_F(Pipeline, StreamTimingsAreIn22050HzSamples) {
    for (int rate : {16000, 22050, 44100}) {
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = true;
        config.sampleRate = rate;
        config.partSamples = 4000;
        auto model = enginetest::makeFakeModel(config, &stats);
        Collector c = speak(model.get(), "Words spread over the whole sentence.");
        int delivered = 0;
        // Starts at -1 so that lastEnd + 1 is 0 when no timing arrives, which then fails against
        // the delivered count.
        int lastEnd = -1;
        for (const auto& r : c.records) {
            delivered += static_cast<int>(r.samples.size());
            EXPECT_TRUE(r.sampleRate == 22050 || r.samples.empty());
            // Keeps the end of the latest word. Were the timings still in the voice's own samples,
            // the 44100 Hz round would end near twice the delivered count and the 16000 Hz round
            // near 0.73 of it, both far outside the two percent allowed.
            for (const auto& t : r.timings) lastEnd = t.sampleEnd;
        }
        // The last word ends where the delivered audio ends (within the
        // trimmed margin and the resampler's rounding).
        EXPECT_NEAR(lastEnd + 1, delivered, delivered * 0.02) << rate;
    }
}

TEST_F(Pipeline, AudioCutByAStopIsNotCached) {
    enableCache();
    FakeVoiceStats stats;
    auto model = enginetest::makeFakeModel(FakeVoiceConfig{}, &stats);
    // The stop arrives while the model synthesises (after the check at the
    // start of the sentence).
    struct StopAfterSynth {
        FakeVoiceStats* stats;
    } state{&stats};
    // False until the voice has counted its first buffer call, so synthesis starts normally and
    // the stop is seen only when audio already exists. That audio may be incomplete and must not
    // become an entry.
    options.isStopRequested = [](void* p) { return static_cast<StopAfterSynth*>(p)->stats->bufferCalls > 0; };
    options.userData = &state;
    std::vector<int16_t> samples;
    int rate = 0;
    talvexengine::SynthInfo info;
    talvexengine::synthesizePhonemesToBufferWithCache(engine.get(), model.get(), "_ a b c _", &options, samples, rate,
                                                      info);
    // Either a cache folder that was not created or an empty one is accepted. The existence test
    // comes first because is_empty() throws for a missing path.
    EXPECT_FALSE(std::filesystem::exists(folder + "/cache") &&
                 !std::filesystem::is_empty(folder + "/cache"));
}

TEST_F(Pipeline, PhonemeCallbackFormCarriesNoTimings) {
    FakeVoiceStats stats;
    auto model = enginetest::makeFakeModel(FakeVoiceConfig{}, &stats);
    Collector c;
    // The input is phonemes, so there are no text bytes that a timing could point at. The single
    // record therefore has audio and `last`, but no timing list.
    talvexengine::synthesizePhonemesToCallback(engine.get(), model.get(), "_ h i _", &options, collect, &c);
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_TRUE(c.records[0].last);
    EXPECT_FALSE(c.records[0].hasTimings);
    EXPECT_FALSE(c.records[0].samples.empty());
}

}  // namespace

TEST_F(Pipeline, AudioOfOneCallStaysWithinTheRequestLimit) {
    // A tiny speed stretches every sentence a hundredfold: without a limit a
    // long text made gigabytes of audio and sample numbers past int's range.
    const int32_t saved = utils::maxRequestAudioSamples();
    // Sixty seconds at 22050 Hz, that is 1323000 samples, the figure the log line below must name.
    constexpr int32_t kLimit = 60 * 22050;
    utils::setMaxRequestAudioSamples(kLimit);
    enableCache();
    std::string text;
    // The number makes the twenty sentences differ, so that within one text no sentence is
    // answered by the cache entry of another.
    for (int i = 0; i < 20; ++i) text += "Sentence number " + std::to_string(i) + " goes on. ";
    struct Case {
        bool streaming;
        bool streamChangesSpeed;
        int sampleRate;
    };
    // The rows cover both ways of synthesis, a voice that does or does not change the speed
    // itself, and rates with and without resampling. The limit has to hold for the final audio in
    // each of them.
    const Case cases[] = {{false, true, 22050}, {true, false, 22050}, {true, true, 16000}, {false, true, 16000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "streaming " << c.streaming << " rate " << c.sampleRate);
        FakeVoiceStats stats;
        FakeVoiceConfig config;
        config.streaming = c.streaming;
        config.streamChangesSpeed = c.streamChangesSpeed;
        config.sampleRate = c.sampleRate;
        config.silenceSamples = 0;
        auto model = enginetest::makeFakeModel(config, &stats);
        options.speed = 0.01f;
        testing::internal::CaptureStderr();
        const Collector got = speak(model.get(), text);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Audio limit of 1323000 samples reached"), std::string::npos);
        // Summed in 64 bits so that audio far over the limit would show as a large number and not
        // wrap.
        int64_t total = 0;
        for (const auto& r : got.records) total += static_cast<int64_t>(r.samples.size());
        EXPECT_LE(total, kLimit);
        // Guards against a limit met by delivering next to nothing. On failure the message shows
        // the end of the log, at most 2500 characters.
        EXPECT_GT(total, kLimit / 2) << log.substr(log.size() > 2500 ? log.size() - 2500 : 0);
        ASSERT_FALSE(got.records.empty());
        EXPECT_TRUE(got.records.back().last);
        for (const auto& r : got.records)
            for (const auto& t : r.timings) {
                EXPECT_GE(t.sampleStart, 0);
                EXPECT_LE(t.sampleStart, kLimit);
                EXPECT_LE(t.sampleEnd, kLimit);
            }
        // Audio cut by the limit is never served later as the sentence.
        for (const auto& e : std::filesystem::directory_iterator(folder + "/cache"))
            EXPECT_LT(std::filesystem::file_size(e.path()), 2u * kLimit) << e.path();

        cTalvexGeneratedAudio out;
        testing::internal::CaptureStderr();
        talvexengine::synthesizeTextToBuffer(engine.get(), model.get(), text, &options, &out);
        testing::internal::GetCapturedStderr();
        // The buffer function gathers all sentences in one block, so the limit applies to its
        // total as well. Its timing list may be null, which the loop condition allows for.
        EXPECT_LE(out.sampleCount, kLimit);
        for (int k = 0; out.timings && k < out.timings->count; ++k) {
            EXPECT_GE(out.timings->entries[k].sampleStart, 0);
            EXPECT_LE(out.timings->entries[k].sampleEnd, out.sampleCount);
        }
        talvexengine::freeGeneratedAudio(&out);
    }
    options.speed = 1.0f;
    utils::setMaxRequestAudioSamples(saved);
}

namespace {

// A word of a text as written: a run of anything but spaces and line breaks.
struct WrittenWord {
    int first = 0, last = 0;  // bytes, inclusive
    // Punctuation alone at the start of a line joins the closing run of the
    // sentence before it; whether it gets an entry of its own is open, but
    // one it gets covers it whole.
    bool mayGoUntimed = false;
};

std::vector<WrittenWord> writtenWords(const std::string& text) {
    std::vector<WrittenWord> words;
    // Tabs are not separators here, so the texts that use this helper must not count on a tab to
    // divide words.
    auto separator = [&](size_t k) { return text[k] == ' ' || text[k] == '\r' || text[k] == '\n'; };
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && separator(i)) ++i;
        // `i` moves on only by taking over `j`. When separators end the text, both stand at the
        // size, no word is added and the loop ends.
        size_t j = i;
        bool punctuationOnly = true;
        // The cast is needed because ispunct() is undefined for negative values, which bytes above
        // 0x7f may be as plain char. In the default locale such bytes are not punctuation, so an
        // ellipsis character is an ordinary word that needs its entry.
        for (; j < text.size() && !separator(j); ++j)
            punctuationOnly = punctuationOnly && std::ispunct(static_cast<unsigned char>(text[j]));
        if (j > i) {
            // Only a word directly after a line break qualifies. In "Wait\n...\nfor it." the dots
            // at 5..7 may go untimed; the same dots after a blank or at the start of the text may
            // not.
            const bool lineStart = i > 0 && (text[i - 1] == '\r' || text[i - 1] == '\n');
            words.push_back({static_cast<int>(i), static_cast<int>(j - 1), punctuationOnly && lineStart});
        }
        i = j;
    }
    return words;
}

std::string visible(std::string s) {
    // Both replacements are two characters long and contain no line break, so stepping by two
    // passes over them and the search cannot find its own output again.
    for (size_t at = 0; (at = s.find_first_of("\r\n", at)) != std::string::npos; at += 2)
        s.replace(at, 1, s[at] == '\r' ? "\\r" : "\\n");
    return s;
}

// Every entry covers exactly one whole word of text, at its bytes, in order
// and each word once; every word has one but punctuation alone at a line's start.
void expectWholeWords(const std::string& text, const std::vector<std::pair<int, int>>& timed) {
    const std::vector<WrittenWord> words = writtenWords(text);
    // Index of the first word not yet accounted for. It only moves forward, and that is what
    // enforces the order.
    size_t next = 0;
    // Passes over the words from `next` up to `upTo`, which have no entry, and reports those that
    // need one.
    auto missing = [&](size_t upTo) {
        for (; next < upTo; ++next)
            EXPECT_TRUE(words[next].mayGoUntimed)
                << "no entry for the word at " << words[next].first << ": "
                << text.substr(words[next].first, words[next].last - words[next].first + 1);
    };
    for (const auto& [first, last] : timed) {
        // The search starts at `next`, so a second entry for a word already matched, or one that
        // goes back, finds no partner and is reported. For "Wait\n...\nfor it." the entry 9..11
        // matches word 2, and missing() then accepts word 1, the dots.
        size_t k = next;
        while (k < words.size() && words[k].first < first) ++k;
        const bool whole = k < words.size() && words[k].first == first && words[k].last == last;
        EXPECT_TRUE(whole) << "entry " << first << ".." << last << " ("
                           << visible(first >= 0 && last >= first && static_cast<size_t>(last) < text.size()
                                          ? text.substr(first, last - first + 1)
                                          : std::string("?"))
                           << ") is not one whole word, or out of order";
        // A wrong entry leaves `next` where it was, so the entries after it are still compared
        // with the right words and one error does not spread.
        if (!whole) continue;
        missing(k);
        next = k + 1;
    }
    // Words after the final entry are checked too; without this, timings that stop early would
    // pass.
    missing(words.size());
}

// Gathers the byte ranges in the order the records arrived, without sorting, so that an entry out
// of order stays visible to the checks.
std::vector<std::pair<int, int>> entriesOf(const Collector& got) {
    std::vector<std::pair<int, int>> timed;
    for (const auto& r : got.records)
        for (const auto& t : r.timings) timed.emplace_back(t.textStart, t.textEnd);
    return timed;
}

// Texts of many lines, some of which begin with punctuation, alone, before a
// space or run into a word, in every kind of line break; some lines are long
// enough to be cut. Seeded: the same texts every run.
std::vector<std::string> punctuatedLines(unsigned seed, int count) {
    // The numbers of mt19937 are fixed by the standard, and the choices below use a plain
    // remainder. A library distribution may give different results on another platform, and with
    // it other texts.
    std::mt19937 random(seed);
    auto pick = [&](auto const& list) { return list[random() % std::size(list)]; };
    const char* const leads[] = {".", "...", "!!", "?", "?!", ".)"};
    const char* const words[] = {"Wait", "for", "it", "Go", "from", "country", "hills", "home", "caf\xC3\xA9",
                                 "\xE2\x80\xA6", "na\xC3\xAF" "ve", "\xF0\x9F\x98\x80" "x", "\xE6\x97\xA5\xE6\x9C\xAC",
                                 "end.", "why?", "now!", "a.b", "(so)"};
    const char* const breaks[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
    std::vector<std::string> texts;
    for (int t = 0; t < count; ++t) {
        std::string text;
        const int lines = 2 + static_cast<int>(random() % 5);
        for (int l = 0; l < lines; ++l) {
            // Marks run into a word at the text's start end a sentence
            // inside that word, as they do anywhere without a line break.
            if (l > 0) {
                // 0 puts the marks on a line of their own, 1 sets a blank after them, 2 runs them
                // into the first word, and 3 leaves them out.
                const unsigned how = random() % 4;  // alone, before a space, into a word, none
                if (how < 3) text += pick(leads);
                if (how == 0) {
                    text += pick(breaks);
                    // The line with marks alone is complete with its break, so the words are
                    // skipped.
                    continue;
                }
                if (how == 1) text += " ";
            }
            // About one line in eight gets sixty words, the long kind; the others have one to
            // four.
            const int n = random() % 8 == 0 ? 60 : 1 + static_cast<int>(random() % 4);
            for (int w = 0; w < n; ++w) text += std::string(w ? " " : "") + pick(words);
            // Now and then a blank stands before the line break, the case in which punctuation on
            // the next line follows a blank and a break together.
            if (random() % 3 == 0) text += " ";
            // Each line but the final one ends with a break; the final one gets it half of the
            // time, so texts end both ways.
            if (l + 1 < lines || random() % 2 == 0) text += pick(breaks);
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

// Word timings across the splitter's cuts: whatever comes before a cut
// (characters beyond U+FFFF, which the splitter counts once in code points and
// once in UTF-16 units; ill-formed bytes, which it turns into U+FFFD; the same
// word over and over, where a position that is off still finds a copy), every
// entry covers exactly one whole word of the input, at its bytes, and every
// word has one entry, in order. Lines that begin with punctuation put it in
// the closing run of the sentence before, without its line break: a word's
// entry still ends where its line ends.
TEST_F(Pipeline, TimingsCoverWholeWordsAcrossCuts) {
    // One character in three sizes: four bytes, one code point, two UTF-16 units. A position
    // counted in the wrong unit therefore drifts further with each one that comes before it.
    const std::string smile = "\xF0\x9F\x98\x80";
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += s;
        return out;
    };
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"long sentence", "The " + repeat("world ", 45) + "ends here. And " + repeat("more ", 60) + "words."},
        {"no space after the limit", smile + std::string(250, 'b') + ". Hello " + std::string(300, 'x') + "."},
        {"beyond U+FFFF before a cut", smile + std::string(200, 'b') + " world " + repeat(smile + "b ", 90) + "end."},
        {"beyond U+FFFF after a cut",
         "Hi " + smile + smile + " there. " + repeat("ab ", 70) + smile + "x " + smile + " " + repeat("cd ", 70) + "end."},
        {"repeated words", repeat("go ", 150) + "go. " + repeat("bb ", 100) + "b " + repeat("bb ", 80) + "bb!"},
        {"repeated words after U+FFFF", smile + smile + " " + repeat("b ", 350) + "end."},
        {"CJK", repeat("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C ", 60) + "\xE5\x86\x8D\xE8\xA7\x81. " +
                    repeat("\xE4\xB8\xAD\xE6\x96\x87", 120) + " " + repeat(smile + "\xE4\xB8\xAD ", 80) + "end."},
        {"accented letters", repeat("Caf\xC3\xA9 cr\xC3\xA8me ", 25) + repeat("na\xC3\xAFve e\xCC\x81te\xCC\x81 ", 12) +
                                 "fin.\r\n" + repeat("\xC3\x87" "a ", 90) + "va."},
        {"ill-formed bytes", "a\xFF" "b c\xE0\xA0 d. " + repeat("\xFF" "x ", 110) + "e\xC3 " + repeat("ok ", 80) + "\xE0"},
        {"dots beginning a line", "Wait\n...\nfor it."},
        {"marks beginning a line, LF", "Go from\n!! country."},
        {"mark beginning a line, CR", "Go from\r? country."},
        {"marks beginning a line, CR LF", "Go from\r\n?! there."},
        {"word of punctuation beginning a line", "\xE2\x80\xA6 hills\r\n.) home"},
        {"word of punctuation after a blank", "Over the hills \n.) and far away"},
        {"punctuation run into a word", "One\r...two\n!!three\r\n?!four\n.)five"},
        {"long line before punctuation", "The " + repeat("world ", 45) + "ends here\r\n?! " + repeat("more ", 60) +
                                             "words\n.)"},
    };
    // Both ways of synthesis have to give the same whole words, although a stream may spread the
    // records of a sentence over several parts.
    for (bool streaming : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << (streaming ? ", streaming" : ", buffer"));
            FakeVoiceStats stats;
            FakeVoiceConfig config;
            config.streaming = streaming;
            auto model = enginetest::makeFakeModel(config, &stats);
            // The log is captured only to keep it out of the test output; its text is not looked
            // at.
            testing::internal::CaptureStderr();
            const Collector got = speak(model.get(), c.text);
            testing::internal::GetCapturedStderr();
            expectWholeWords(c.text, entriesOf(got));
        }
    }
    for (const std::string& text : punctuatedLines(79, 60)) {
        // Shows the generated text on one line with its breaks spelled out, so a failure can be
        // turned into a case of its own.
        SCOPED_TRACE(visible(text));
        FakeVoiceStats stats;
        auto model = enginetest::makeFakeModel(FakeVoiceConfig{}, &stats);
        testing::internal::CaptureStderr();
        const Collector got = speak(model.get(), text);
        testing::internal::GetCapturedStderr();
        expectWholeWords(text, entriesOf(got));
    }
    // The texts, entry by entry: a word joined with the next line's
    // punctuation ends at its own line's end; punctuation that runs into the
    // next sentence's first word is covered by that word's entry.
    struct Exact {
        std::string text;
        std::vector<std::pair<int, int>> entries;
    };
    // These are stricter than expectWholeWords(), which leaves open whether marks at a line's
    // start are timed. In the first, the "!" at byte 6 gets no entry and "Next" starts at 8. In
    // the final one a blank comes before the break, and ".)" at 16..17 has an entry of its own.
    const Exact exact[] = {
        // The break's run "\r\n!" was once counted in: {0, 6}.
        {"Why?\r\n! Next one.", {{0, 3}, {8, 11}, {13, 16}}},
        {"Wait\n...\nfor it.", {{0, 3}, {9, 11}, {13, 15}}},
        {"Go from\n!! country.", {{0, 1}, {3, 6}, {11, 18}}},
        {"Go from\r? country.", {{0, 1}, {3, 6}, {10, 17}}},
        {"Go from\r\n?! there.", {{0, 1}, {3, 6}, {12, 17}}},
        {"\xE2\x80\xA6 hills\r\n.) home", {{0, 2}, {4, 8}, {11, 12}, {14, 17}}},
        {"Over the hills \n.) and", {{0, 3}, {5, 7}, {9, 13}, {16, 17}, {19, 21}}},
    };
    for (const Exact& e : exact) {
        SCOPED_TRACE(visible(e.text));
        FakeVoiceStats stats;
        auto model = enginetest::makeFakeModel(FakeVoiceConfig{}, &stats);
        testing::internal::CaptureStderr();
        const Collector got = speak(model.get(), e.text);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(entriesOf(got), e.entries);
        // The buffer form times its words the same way.
        options.isStopRequested = nullptr;
        options.userData = nullptr;
        cTalvexGeneratedAudio out;
        testing::internal::CaptureStderr();
        talvexengine::synthesizeTextToBuffer(engine.get(), model.get(), e.text, &options, &out);
        testing::internal::GetCapturedStderr();
        std::vector<std::pair<int, int>> buffered;
        // A missing timing list leaves `buffered` empty, which then fails the comparison instead
        // of being read through a null pointer.
        for (int k = 0; out.timings && k < out.timings->count; ++k)
            buffered.emplace_back(out.timings->entries[k].textStart, out.timings->entries[k].textEnd);
        // The ranges have been copied by now, so the audio can be released before the comparison.
        talvexengine::freeGeneratedAudio(&out);
        EXPECT_EQ(buffered, e.entries);
    }
}
