/*
 * Checks how loggers are set up from the global console, quiet and file name switches, and a few
 * defaults used beside them. A logger takes its settings when it is first requested, so each test
 * sets the switches before that call and uses a logger name of its own. Loggers live in the spdlog
 * registry for the whole process, and a known name returns the existing object.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Definitions.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The switches are global, so they are put back in a destructor, which also runs when a test
// returns early.
struct SwitchReset {
  ~SwitchReset() {
    Dnn::logConsole = false;
    Dnn::quiet = false;
    Dnn::logFileName.clear();
  }
};

TEST(RunnerLogging, DefaultLoggerWritesErrorsOnlyToStandardError) {
  auto logger = Dnn::GetLogger("synth");
  testing::internal::CaptureStderr();
  logger->info("Elapsed time: {}s", 1.5);
  logger->debug("debug line");
  logger->error("broken {}", 7);
  std::string err = testing::internal::GetCapturedStderr();
  // Info and debug lines must be absent with the switches at their defaults, while the error
  // appears with the logger's name.
  EXPECT_EQ(err.find("Elapsed time"), std::string::npos);
  EXPECT_EQ(err.find("debug line"), std::string::npos);
  EXPECT_NE(err.find("broken 7"), std::string::npos);
  EXPECT_NE(err.find("[synth]"), std::string::npos);
}

TEST(RunnerLogging, SwitchesDecideWhatTheConsoleShows) {
  SwitchReset reset;
  Dnn::logConsole = true;
  auto verbose = Dnn::GetLogger("synth-verbose");
  // Clearing the switch after creation leaves the first logger verbose and lets the second one be
  // built quiet.
  Dnn::logConsole = false;
  Dnn::quiet = true;
  auto silent = Dnn::GetLogger("synth-quiet");

  testing::internal::CaptureStderr();
  verbose->info("Elapsed time: {}s", 2);
  verbose->debug("never shown");  // the logger itself passes info and above
  // Quiet holds back even the critical level.
  silent->error("hidden error");
  silent->critical("hidden critical");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Elapsed time: 2s"), std::string::npos);
  EXPECT_EQ(err.find("never shown"), std::string::npos);
  EXPECT_EQ(err.find("hidden"), std::string::npos);
}

TEST(RunnerLogging, LoggerIsCreatedOnceAndAppendsToTheLogFile) {
  SwitchReset reset;
  const std::string path = std::string(TALVEX_BINARY_DIR) + "/test-home/dnn_logging_test.log";
  {
    // Truncating here removes leftovers of an earlier run, so the seed line is known to be the
    // first.
    std::ofstream seed(path, std::ios::trunc);
    seed << "earlier line\n";
  }
  // Quiet concerns the console; the info line below must still reach the file.
  Dnn::quiet = true;
  Dnn::logFileName = path;
  auto first = Dnn::GetLogger("file-logger");
  auto second = Dnn::GetLogger("file-logger");
  EXPECT_EQ(first.get(), second.get());
  first->info("first {}", 1);
  second->warn("second {}", 2);
  // Lines may sit in a buffer until flushed, and the file is read back right after this.
  first->flush();
  std::string content = readFile(path);
  // Searching backwards from position 0 can match at the very start and nowhere else.
  EXPECT_EQ(content.rfind("earlier line\n", 0), 0u) << "the file must be appended to, not truncated";
  EXPECT_NE(content.find("first 1"), std::string::npos);
  EXPECT_NE(content.find("second 2"), std::string::npos);
  std::filesystem::remove(path);
}

TEST(RunnerLogging, HostRegisteredLoggerIsReturned) {
  auto own = std::make_shared<spdlog::logger>("host-owned");
  spdlog::register_logger(own);
  EXPECT_EQ(Dnn::GetLogger("host-owned").get(), own.get());
  // Takes the logger out of the shared registry again, so later tests don't find it.
  spdlog::drop("host-owned");
}

TEST(RunnerLogging, SigmoidOfZeroIsOneHalf) {
  EXPECT_FLOAT_EQ(Dnn::Sigmoid(0.0f), 0.5f);
  // 1 / (1 + e^-2) is about 0.8808.
  EXPECT_NEAR(Dnn::Sigmoid(2.0f), 0.880797f, 1e-6);
}

// The stop predicate can be called on a fresh handler without a check, whereas the waveform
// callback starts empty and has to be tested before use.
TEST(RunnerLogging, StopPredicateDefaultsToFalse) {
  GeneratorOutputHandler handler;
  ASSERT_TRUE(static_cast<bool>(handler.IsStopRequested));
  EXPECT_FALSE(handler.IsStopRequested());
  EXPECT_FALSE(static_cast<bool>(handler.OnWaveformGenerated));
}

}  // namespace
