#include "api/silence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/SentenceMappingInfo.h"

namespace {

using talvexengine::SentenceMappingInfo;

std::vector<int16_t> zerosWithBurst(int n, int from, int to) {
    std::vector<int16_t> s(n, 0);
    for (int k = from; k <= to && k < n; ++k) s[k] = (k % 2) ? 32767 : -32768;
    return s;
}

TEST(Silence, TrimFunctionsKeepTheLoudRangeWithMargins) {
    enum Kind { Both, Start, End };
    struct Case {
        const char* name;
        Kind kind;
        std::vector<int16_t> input;
        int expectedFirst;  // index of the input's first kept sample; -1: empty result
        int expectedCount;
    };
    const std::vector<int16_t> burst = zerosWithBurst(22050, 6610, 7270);
    const Case cases[] = {
        {"silence/both", Both, std::vector<int16_t>(22050, 0), -1, 0},
        {"silence/start", Start, std::vector<int16_t>(22050, 0), -1, 0},
        {"silence/end", End, std::vector<int16_t>(22050, 0), -1, 0},
        // Window 10 starts at 6610: 6610 - 220.
        {"burst/start", Start, burst, 6390, 22050 - 6390},
        // From the end, window j = 22 starts at 6847: 6847 + 661 + 220.
        {"burst/end", End, burst, 0, 7729},
        {"burst/both", Both, burst, 6390, 7728 - 6390 + 1},
        // Shorter than one window: judged on the samples it has, never read past them.
        {"short loud", Both, zerosWithBurst(100, 0, 99), 0, 100},
        {"short quiet", Start, std::vector<int16_t>(300, 0), -1, 0},
        {"single loud sample", End, std::vector<int16_t>{30000}, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> s = c.input;
        if (c.kind == Both) talvexengine::trimSilence(s);
        if (c.kind == Start) talvexengine::trimSilenceStart(s);
        if (c.kind == End) talvexengine::trimSilenceEnd(s);
        ASSERT_EQ(static_cast<int>(s.size()), c.expectedCount) << c.name;
        if (c.expectedFirst >= 0) {
            EXPECT_TRUE(std::equal(s.begin(), s.end(), c.input.begin() + c.expectedFirst)) << c.name;
        }
    }
    std::vector<int16_t> empty;
    talvexengine::trimSilence(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Silence, LogLineShowsTheKeptRange) {
    enum Kind { Both, Start, End };
    struct Case {
        Kind kind;
        std::vector<int16_t> input;
        const char* line;
    };
    const std::vector<int16_t> burst = zerosWithBurst(22050, 6610, 7270);
    const std::vector<int16_t> zeros(22050, 0);
    const Case cases[] = {
        // -1 prints as its unsigned 32-bit value in the two-ended and start forms.
        {Both, zeros, "[talvex/silence] ss: 22050, fns: 4294967295, lns: 4294967295\n"},
        {Start, zeros, "[talvex/silence] ss: 22050, fns: 4294967295, lns: 4294967295\n"},
        {End, zeros, "[talvex/silence] ss: 22050, fns: 0, lns: -1\n"},
        {Both, burst, "[talvex/silence] ss: 22050, fns: 6390, lns: 7728\n"},
        {Start, burst, "[talvex/silence] ss: 22050, fns: 6390, lns: 22049\n"},
        {End, burst, "[talvex/silence] ss: 22050, fns: 0, lns: 7728\n"},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> s = c.input;
        testing::internal::CaptureStderr();
        if (c.kind == Both) talvexengine::trimSilence(s);
        if (c.kind == Start) talvexengine::trimSilenceStart(s);
        if (c.kind == End) talvexengine::trimSilenceEnd(s);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    // An empty buffer is neither scanned nor logged.
    std::vector<int16_t> empty;
    testing::internal::CaptureStderr();
    talvexengine::trimSilenceStart(empty);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Silence, ThresholdIsStrict) {
    // Constant amplitude a: power = (a/32768)^2. log10(power) = -5 exactly
    // when a/32768 = 10^-2.5 (about 103.6); 103 is silent, 105 is loud.
    for (auto [amplitude, loud] : {std::pair{103, false}, std::pair{105, true}}) {
        std::vector<int16_t> s(2000, static_cast<int16_t>(amplitude));
        int first, last;
        bool found;
        talvexengine::findNonSilence(s.data(), 2000, 22050, -50, 30, 10, true, true, first, last, found);
        EXPECT_EQ(found, loud) << amplitude;
    }
    // One full-scale sample in a window: power (32767/32768)^2 / 661.
    std::vector<int16_t> s(661, 0);
    s[0] = 32767;
    int first, last;
    bool found;
    // 10 * log10(1/661) is about -28.2; with threshold -28 it is silent.
    talvexengine::findNonSilence(s.data(), 661, 22050, -28, 30, 10, true, false, first, last, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(first, -1);
}

TEST(Timings, WordsShareSamplesByByteLength) {
    SentenceMappingInfo s;
    s.start = 100;
    s.sourceText = "hello world";
    s.normalizedText = "hello world";
    auto list = talvexengine::createTimingsList(&s, 1200, 0, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].textStart, 100);
    EXPECT_EQ(list[0].textEnd, 104);
    EXPECT_EQ(list[0].sampleStart, 0);
    EXPECT_EQ(list[0].sampleEnd, 654);
    EXPECT_EQ(list[1].textStart, 106);
    EXPECT_EQ(list[1].textEnd, 110);
    EXPECT_EQ(list[1].sampleStart, 655);
    EXPECT_EQ(list[1].sampleEnd, 1199);

    // Two spaces: the empty piece is skipped, byte positions count both spaces;
    // trimmed samples shrink the total, the offset shifts every sample.
    s.start = 0;
    s.sourceText = "ab  cd";
    s.normalizedText = "ab cd";
    list = talvexengine::createTimingsList(&s, 600, 100, 1000);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].textStart, 4);
    EXPECT_EQ(list[1].textEnd, 5);
    EXPECT_EQ(list[0].sampleStart, 1000);
    EXPECT_EQ(list[0].sampleEnd, 1000 + 300 - 1);
    EXPECT_EQ(list[1].sampleEnd, 1000 + 500 - 1);

    // A word that starts when every sample is used gets an empty range.
    s.sourceText = "a b c";
    s.normalizedText = "a b c";
    list = talvexengine::createTimingsList(&s, 4, 0, 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].sampleEnd, list[2].sampleStart - 1);

    EXPECT_TRUE(talvexengine::createTimingsList(nullptr, 100, 0, 0).empty());
}

TEST(Timings, CObjectCopiesTheList) {
    std::vector<cTalvexTimingEntry> entries{{1, 2, 3, 4}, {5, 6, 7, 8}};
    cTalvexTimingsList* list = talvexengine::createTimingsListCObject(entries);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->entries[1].sampleEnd, 8);
    talvexengine::freeTimingsList(list);
    cTalvexTimingsList* none = talvexengine::createTimingsListCObject({});
    EXPECT_EQ(none->count, 0);
    EXPECT_NE(none->entries, nullptr);
    talvexengine::freeTimingsList(none);
}

}  // namespace
