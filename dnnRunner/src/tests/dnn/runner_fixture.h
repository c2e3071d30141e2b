// Synthetic voices on disk and in memory for the runner's tests: one private
// folder per test under the build tree, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DnnVoiceFixture.h"

namespace runnertest {

namespace fs = std::filesystem;

class TempFolder {
public:
  TempFolder() {
    static int counter = 0;
    path_ = fs::path(TALVEX_BINARY_DIR) / "test-home" /
            ("dnn_runner_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace runnertest
