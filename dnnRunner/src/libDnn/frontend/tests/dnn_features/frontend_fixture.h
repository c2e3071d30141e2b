// Shared helpers of the front-end tests: a voice folder on disk mounted as a
// vfs::Root, a sink that records what a named logger says, and error capture.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Definitions.h"
#include "vfs/vfs.h"

namespace frontendtest {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A folder below the test home holding the given files, mounted as a root.
class VoiceFolder {
public:
  explicit VoiceFolder(const Files& files) {
    static int counter = 0;
    // The process id keeps parallel test processes apart, and the counter separates several
    // folders within one process.
    dir_ = fs::path(TALVEX_BINARY_DIR) / "test-home" /
           ("dnn_features_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a crashed earlier run may have left a folder of the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& [name, data] : files) write(name, data);
    root_ = std::make_unique<vfs::Root>();
    root_->AddLoader(new vfs::DiskLoader(), nullptr);
    // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed mount is reported
    // without stopping the test.
    EXPECT_TRUE(root_->Mount(dir_.c_str(), ""));
  }
  ~VoiceFolder() {
    // Members are destroyed after this body, so without the reset the root would outlive the
    // folder it has mounted.
    root_.reset();
    fs::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& data) {
    fs::create_directories((dir_ / name).parent_path());
    // Binary mode keeps float data byte for byte. The temporary stream closes at the end of the
    // statement, so the data is readable on return.
    std::ofstream(dir_ / name, std::ios::binary) << data;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  vfs::Root& root() { return *root_; }

private:
  fs::path dir_;
  std::unique_ptr<vfs::Root> root_;
};

// Records the messages of one named logger while it lives.
class LogCapture {
public:
  explicit LogCapture(const std::string& name) : logger_(Dnn::GetLogger(name)), sink_(std::make_shared<Sink>()) {
    // The sink list is changed without a lock, so create and destroy a capture while no other
    // thread uses this logger.
    logger_->sinks().push_back(sink_);
    oldLevel_ = logger_->level();
    logger_->set_level(spdlog::level::debug);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    logger_->set_level(oldLevel_);
  }
  // "level|message" lines in order.
  std::vector<std::string> lines() const {
    // Returns a copy made under the lock, so callers can walk it while logging goes on.
    std::lock_guard<std::mutex> lock(sink_->guard);
    return sink_->lines;
  }
  bool has(spdlog::level::level_enum level, const std::string& message) const {
    // The whole message must match, not a part of it.
    const std::string want = std::string(spdlog::level::to_string_view(level).data()) + "|" + message;
    for (const auto& line : lines())
      if (line == want) return true;
    return false;
  }
  size_t count(spdlog::level::level_enum level, const std::string& message) const {
    const std::string want = std::string(spdlog::level::to_string_view(level).data()) + "|" + message;
    size_t n = 0;
    for (const auto& line : lines()) n += line == want;
    return n;
  }

private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    // The base class guards sink_it_ with its own mutex, which LogCapture::lines() does not take;
    // this one covers both sides.
    std::mutex guard;
    std::vector<std::string> lines;
    void sink_it_(const spdlog::details::log_msg& msg) override {
      std::lock_guard<std::mutex> lock(guard);
      // The payload is the bare message without time or logger name. It is a view valid during the
      // call and need not end in a zero, hence the copy by length.
      lines.push_back(std::string(spdlog::level::to_string_view(msg.level).data()) + "|" +
                      std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
  };
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<Sink> sink_;
  spdlog::level::level_enum oldLevel_;
};

// Gives the exception's text, or a fixed marker if nothing was thrown, so comparing with EXPECT_NE
// against the marker accepts any std::exception. Other thrown types pass through.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Raw floats in the machine's byte order, without a header.
inline std::string floatBytes(const std::vector<float>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// The width comes from the first row, so all rows must have the same length; an empty list gives a
// 0 x 0 matrix.
inline Dnn::MatrixRXf rows(std::initializer_list<std::initializer_list<float>> values) {
  Dnn::MatrixRXf m(static_cast<Eigen::Index>(values.size()),
                   values.size() ? static_cast<Eigen::Index>(values.begin()->size()) : 0);
  Eigen::Index r = 0;
  for (const auto& row : values) {
    Eigen::Index c = 0;
    for (float v : row) m(r, c++) = v;
    ++r;
  }
  return m;
}

}  // namespace frontendtest
