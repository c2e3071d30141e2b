// Inside the neural voice runtime: phoneme strings to symbol ids, the
// options dictionary a voice module receives, and the stop operator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lumivox_runtime.h"
#include "lumivox_symbols.h"

using namespace lumivox_tts;

TEST(LumivoxRuntime, SymbolsToIdsBracesEveryWordAndGivesUnknownBytesIdZero) {
  struct Case {
    std::string phonemes;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"", {4, 5}},
      {"hi", {4, 45, 46, 5}},
      {"ab cd", {4, 38, 39, 5, 4, 40, 41, 5}},
      {"a  b", {4, 38, 5, 4, 5, 4, 39, 5}},  // two spaces: an empty pair of braces
      {" ", {4, 5, 4, 5}},
      {"a1", {4, 38, 0, 5}},
      {"\xc3\xa9", {4, 0, 0, 5}},  // one 0 per byte of a two-byte character
      {"_-#\"{},.:;?", {4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5}},
      {"AZaz", {4, 12, 37, 38, 63, 5}},
      {"x!y", {4, 61, 0, 62, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(symbolsToIds(c.phonemes), c.ids) << c.phonemes;
}

TEST(LumivoxRuntime, OptionsDictionaryHoldsOnlyTheGivenEntries) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    int32_t denoise;
    float level;
    int32_t subFrames;
    float overlap;
    size_t entries;
  };
  const Case cases[] = {
      {"defaults", 1, 0.0f, 0, 0.0f, 2},
      {"everything given", 0, 0.5f, 32, 0.5f, 4},
      {"negative denoise is on", -3, 0.0f, 0, 0.0f, 2},
      {"not-a-number level is given", 1, nan, 0, nan, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cLumivoxSynthesizeOptions options{};
    options.denoise = c.denoise;
    options.denoiserLevel = c.level;
    options.streamSubFrameSize = c.subFrames;
    options.streamOverlap = c.overlap;
    options.speed = 3.0f;  // never an entry
    const auto dict = makeOptionsDict(options);
    EXPECT_EQ(dict.size(), c.entries);
    EXPECT_EQ(dict.at("denoise").toBool(), c.denoise != 0);
    if (c.level != 0.0f) {
      ASSERT_TRUE(dict.contains("denoiser_level"));
      EXPECT_TRUE(dict.at("denoiser_level").isDouble());
      if (!std::isnan(c.level)) {
        EXPECT_DOUBLE_EQ(dict.at("denoiser_level").toDouble(), c.level);
      }
    } else {
      EXPECT_FALSE(dict.contains("denoiser_level"));
    }
    if (c.subFrames != 0) {
      ASSERT_TRUE(dict.contains("stream_sub_frame_size"));
      EXPECT_EQ(dict.at("stream_sub_frame_size").toInt(), c.subFrames);
    } else {
      EXPECT_FALSE(dict.contains("stream_sub_frame_size"));
    }
    ASSERT_TRUE(dict.at("stream_overlap").isDouble());
    if (!std::isnan(c.overlap)) {
      EXPECT_DOUBLE_EQ(dict.at("stream_overlap").toDouble(), c.overlap != 0.0f ? c.overlap : 0.25);
    }
    EXPECT_FALSE(dict.contains("speed"));
  }
}

namespace {
int askedCount = 0;
bool answerYes(void* userData) {
  ++askedCount;
  return *static_cast<bool*>(userData);
}
}  // namespace

TEST(LumivoxRuntime, StopOperatorAsksOnlyDuringACallAndRaisesStop) {
  bool answer = true;
  cLumivoxSynthesizeOptions options{};
  options.isStopRequested = answerYes;
  options.userData = &answer;
  askedCount = 0;
  EXPECT_NO_THROW(stopKernel(7));  // outside a call: nobody is asked
  EXPECT_EQ(askedCount, 0);
  {
    CallSetup setup(options);
    EXPECT_EQ(currentOptions, &options);
    try {
      stopKernel(7);
      ADD_FAILURE() << "no stop";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "STOP");
      EXPECT_TRUE(isStop(e));
    }
    answer = false;
    EXPECT_NO_THROW(stopKernel(0));
  }
  EXPECT_EQ(askedCount, 2);
  EXPECT_EQ(currentOptions, nullptr);

  // The flag tells a wrapped stop from an error; a new call lowers it.
  const std::runtime_error wrapped("traceback...\nRuntimeError: STOP\n");
  const std::runtime_error startsWithStop("STOPPED");
  EXPECT_TRUE(isStop(wrapped));
  {
    CallSetup setup(options);
  }
  EXPECT_FALSE(isStop(wrapped));
  EXPECT_FALSE(isStop(startsWithStop));
  EXPECT_TRUE(isStop(stop_exception()));
}
