// Helpers shared by the foundation tests: a private temp folder below the
// build tree, the message of a thrown exception, and standard error captured
// while a piece of code runs.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace foundationtest {

// A new folder <build>/test-home/<tag>-XXXXXX (left in place for a look after a failure).
inline std::string makeTempDir(const char* tag) {
  std::string base = std::string(TALVEX_BINARY_DIR) + "/test-home/" + tag + "-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  return name.data();
}

// what() of the std::exception f throws, or "(no exception)".
template <typename F>
std::string thrownMessage(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// Runs f with standard error sent to a pipe and returns what was written
// (f writes less than the pipe holds).
template <typename F>
std::string captureStderr(F&& f) {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  int saved = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  f();
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  return out;
}

}  // namespace foundationtest
