#include "Definitions.h"

#include <cmath>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace Dnn {

bool logConsole = false;
bool quiet = false;
std::string logFileName;

namespace {
// Serialises creation so that each name gets exactly one logger even when
// several threads ask for it at once.
std::mutex& creationMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

std::shared_ptr<spdlog::logger> GetLogger(const std::string& name) {
  if (auto existing = spdlog::get(name)) return existing;

  std::lock_guard<std::mutex> lock(creationMutex());
  if (auto existing = spdlog::get(name)) return existing;  // another thread was first

  std::vector<spdlog::sink_ptr> sinks;
  auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  if (logConsole)
    console->set_level(spdlog::level::debug);
  else if (quiet)
    console->set_level(spdlog::level::off);
  else
    console->set_level(spdlog::level::err);
  sinks.push_back(console);
  if (!logFileName.empty()) {
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFileName, /*truncate=*/false);
    file->set_level(spdlog::level::debug);
    sinks.push_back(file);
  }
  auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  try {
    spdlog::register_logger(logger);
  } catch (const spdlog::spdlog_ex&) {
    // Registered by someone else (a host) in the meantime: use theirs.
    if (auto existing = spdlog::get(name)) return existing;
  }
  return logger;
}

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

}  // namespace Dnn
