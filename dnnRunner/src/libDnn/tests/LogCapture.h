// Test helper: registers a logger of the given name that writes bare
// messages into a string, so tests can read what the code under test logged
// through Dnn::GetLogger.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

class LogCapture {
public:
  explicit LogCapture(std::string name) : name_(std::move(name)) {
    spdlog::drop(name_);
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    sink->set_pattern("%v");
    auto logger = std::make_shared<spdlog::logger>(name_, sink);
    logger->set_level(spdlog::level::trace);
    spdlog::register_logger(logger);
  }
  ~LogCapture() { spdlog::drop(name_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() const { return out_.str(); }

private:
  std::string name_;
  std::ostringstream out_;
};
