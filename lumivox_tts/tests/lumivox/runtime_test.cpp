// Inside the neural voice runtime: phoneme strings to symbol ids, the
// options dictionary a voice module receives, the stop operator, and the
// size limits a voice archive's entries are held to.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../../../engine/tests/model/VoiceArchiveFixture.h"
#include "../TorchScriptFixtures.h"
#include "lumivox_runtime.h"
#include "lumivox_symbols.h"
#include "talvex_vfs_loader.h"

using namespace lumivox_tts;

// A space closes one pair of ids 4 and 5 and opens the next, so n spaces give n + 1 pairs and the
// empty string still gives one. By these cases A to Z are 12 to 37 and a to z are 38 to 63. A byte
// without a symbol gets 0, the id that '_' also has, and a brace in the input gets the same 4 or 5
// as the added ones.
TEST(LumivoxRuntime, SymbolsToIdsBracesEveryWordAndGivesUnknownBytesIdZero) {
  struct Case {
    std::string phonemes;
    std::vector<int64_t> ids;
  };
  // Letters count up from the first of their case: 'h' is 38 + 7 = 45 and 'x' is 38 + 23 = 61.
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

// In all these cases denoise and stream_overlap are present, which makes two entries. The level
// and the sub-frame size add one each when they are not zero, so giving both makes four.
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
  // A NaN compares unequal to zero, so as a level it counts as given and makes the third entry. As
  // an overlap it replaces no entry count, since stream_overlap is there anyway.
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
    // Set to a value other than zero so that an entry made from it would show up in the size and
    // in the last check.
    options.speed = 3.0f;  // never an entry
    const auto dict = makeOptionsDict(options);
    EXPECT_EQ(dict.size(), c.entries);
    EXPECT_EQ(dict.at("denoise").toBool(), c.denoise != 0);
    if (c.level != 0.0f) {
      // The fatal form ends the test here, because at() throws for a key that is absent.
      ASSERT_TRUE(dict.contains("denoiser_level"));
      EXPECT_TRUE(dict.at("denoiser_level").isDouble());
      // NaN equals nothing, itself included, so its value cannot be compared; for that case the
      // presence and the type are what is checked.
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
      // An overlap of zero means not given and turns into 0.25, unlike the level and the sub-frame
      // size, which are left out when zero.
      EXPECT_DOUBLE_EQ(dict.at("stream_overlap").toDouble(), c.overlap != 0.0f ? c.overlap : 0.25);
    }
    EXPECT_FALSE(dict.contains("speed"));
  }
}

namespace {
// The callback is a plain function and cannot capture, so the count lives here and the test sets
// it to zero before use.
int askedCount = 0;
// The answer is read through userData at each call, so the test can change it while a call is
// running.
bool answerYes(void* userData) {
  ++askedCount;
  return *static_cast<bool*>(userData);
}
}  // namespace

// CallSetup publishes the options through currentOptions for as long as it lives, and stopKernel
// finds the callback there. Without a CallSetup the pointer is null and stopKernel returns
// quietly.
TEST(LumivoxRuntime, StopOperatorAsksOnlyDuringACallAndRaisesStop) {
  bool answer = true;
  cLumivoxSynthesizeOptions options{};
  options.isStopRequested = answerYes;
  options.userData = &answer;
  askedCount = 0;
  EXPECT_NO_THROW(stopKernel(7));  // outside a call: nobody is asked
  EXPECT_EQ(askedCount, 0);
  {
    // currentOptions points at the caller's own struct, not at a copy, so the options have to
    // outlive the setup.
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
  // One question for the stop that was raised and one for the call answered with false; the call
  // before the setup added none.
  EXPECT_EQ(askedCount, 2);
  EXPECT_EQ(currentOptions, nullptr);

  // The flag tells a wrapped stop from an error; a new call lowers it.
  const std::runtime_error wrapped("traceback...\nRuntimeError: STOP\n");
  const std::runtime_error startsWithStop("STOPPED");
  EXPECT_TRUE(isStop(wrapped));
  {
    // The empty scope is enough. The flag outlived the first setup, as the wrapped stop was still
    // recognised after it, so it is the start of a new call that lowers it.
    CallSetup setup(options);
  }
  EXPECT_FALSE(isStop(wrapped));
  EXPECT_FALSE(isStop(startsWithStop));
  // A stop_exception is recognised by itself, even with the flag lowered.
  EXPECT_TRUE(isStop(stop_exception()));
}

TEST(LumivoxRuntime, EachArchiveEntryIsHeldToTheLimitOfItsKind) {
  namespace ldr = talvex_vfs_loader;
  registerOps();
  const std::string module = torchscriptfixtures::bytes("lumivox_echo4");
  // The module is a model, the other entries are settings; each limit is
  // set just at the size of the entry that must still pass.
  ldr::ReadLimits limits;
  limits.settingBytes = 16;
  // No entry here is a table. At 64 this limit lies above the 17 bytes of pastSetting, so a
  // setting wrongly held to it would load and fail its case.
  limits.tableBytes = 64;
  limits.modelBytes = module.size();
  const std::string setting(limits.settingBytes, 'a');
  const std::string pastSetting(limits.settingBytes + 1, 'a');
  struct Case {
    const char* what;
    std::map<std::string, std::string> entries;
    bool refused;
  };
  // Each refused case has exactly one entry, one byte past its limit, so the refusal can be traced
  // to that entry.
  const Case cases[] = {
      {"all at their limits", {{"module.pt", module}, {"lang", setting}, {"features", setting}, {"version", setting}},
       false},
      {"module past the model limit", {{"module.pt", module + std::string(1, '\0')}}, true},
      {"lang past the setting limit", {{"module.pt", module}, {"lang", pastSetting}}, true},
      {"features past the setting limit", {{"module.pt", module}, {"features", pastSetting}}, true},
      {"version past the setting limit", {{"module.pt", module}, {"version", pastSetting}}, true},
  };
  modeltest::TempFolder tmp;
  // The limits stay in force after the loads, so the defaults are put back at the end for the
  // tests that follow.
  ldr::setReadLimits(limits);
  int n = 0;
  for (modeltest::ArchiveForm form : {modeltest::ArchiveForm::Folder, modeltest::ArchiveForm::Zip}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " as " + modeltest::formName(form));
      const std::string path = modeltest::writeArchive(tmp.path, "v" + std::to_string(++n), form, c.entries, "v");
      // This text stays when nothing is thrown, so one comparison covers both outcomes and also
      // catches a refusal for another reason.
      std::string message = "<loaded>";
      try {
        std::string version;
        loadModel(path, "", version);
      } catch (const std::exception& e) {
        message = e.what();
      }
      EXPECT_EQ(message, c.refused ? "file too large (vfs)" : "<loaded>");
    }
  }
  ldr::setReadLimits(ldr::ReadLimits());
}

TEST(LumivoxRuntime, ModuleRecordsPastTheInflateRatioAreRefusedBeforeLibtorch) {
  // A module whose extra record of zeros inflates about a thousand times
  // past its compressed bytes: libtorch would load the module, the record
  // unused; it is refused for its ratio before libtorch reads it.
  registerOps();
  const std::string module = torchscriptfixtures::bytes("lumivox_echo4");
  // 6 << 20 is 6291456, the declared size that the log line must name.
  const std::string bomb = modeltest::withZeroRecord(module, "archive/data/zeros", 6u << 20);
  // Makes sure the zeros really were compressed: stored as they are, they would add 6 MiB, far
  // more than the 64 KiB allowed here.
  ASSERT_LT(bomb.size(), module.size() + (64u << 10));
  modeltest::TempFolder tmp;
  int n = 0;
  for (modeltest::ArchiveForm form : {modeltest::ArchiveForm::Folder, modeltest::ArchiveForm::Zip}) {
    for (const bool damaged : {false, true}) {
      SCOPED_TRACE(std::string(damaged ? "damaged" : "good") + " as " + modeltest::formName(form));
      const std::string path =
          modeltest::writeArchive(tmp.path, "v" + std::to_string(++n), form, {{"module.pt", damaged ? bomb : module}}, "v");
      std::string message = "<loaded>";
      testing::internal::CaptureStderr();
      try {
        std::string version;
        loadModel(path, "", version);
      } catch (const std::exception& e) {
        message = e.what();
      }
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(message, damaged ? "file inflates beyond the allowed ratio (vfs)" : "<loaded>");
      // The log line must be there for the damaged module and absent for the good one, so both
      // directions are checked at once.
      EXPECT_EQ(log.find("\"archive/data/zeros\" declares 6291456 bytes from ") != std::string::npos, damaged) << log;
    }
  }
}
