// Shared definitions of the DNN runner: named loggers, the in-memory matrix
// "file" passed between pipeline stages, and the handler through which the
// pipeline hands out waveforms and asks whether to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <spdlog/spdlog.h>

namespace Dnn {

// Process-wide logging switches, read whenever a logger is created; set them,
// if at all, before the first logger exists.
extern bool logConsole;          // console shows info and above
extern bool quiet;               // console shows nothing (unless logConsole)
extern std::string logFileName;  // non-empty: every new logger also appends here

// The logger of that name: a registered one when there is one, otherwise a
// new one (console sink on standard error, plus the log file when set) that
// is registered, so later calls get the same object. Fetch it once per stage
// call, never inside loops over frames or samples.
std::shared_ptr<spdlog::logger> GetLogger(const std::string& name);

// 1 / (1 + e^-x), in float.
float Sigmoid(float x);

// Row-major single-precision matrix: rows are frames, columns features.
using MatrixRXf = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// A named matrix standing in for a feature file between stages.
struct MatrixFile {
  std::string name;  // path-like, e.g. "gen/utt1.cmp"
  MatrixRXf data;    // 0 x 0 until filled
};

}  // namespace Dnn

// Channel between the runner's synthesis call and its pipeline; built per
// call and passed down by reference.
struct GeneratorOutputHandler {
  // Receives each utterance's samples; the vector is valid only during the call.
  std::function<void(const std::vector<int16_t>& samples, int sampleRate, int bitsPerSample,
                     const char* fileName, const std::string& vocoderType)>
      OnWaveformGenerated;
  // Polled between units of work, possibly from OpenMP worker threads.
  // Without setup nothing ever stops.
  std::function<bool()> IsStopRequested = [] { return false; };
};
