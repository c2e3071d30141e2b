// Reading of aligned label lines, shared by the loaders, the silence remover
// and the duration label modifier of the front end (internal header).
//
// A line is split at runs of white space. One field: a label-only line (no
// times). Three or more fields: start time, end time (int32, units of
// 100 ns), label; further fields are ignored. Two fields carry no label and
// are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

namespace Dnn::Frontend::detail {

struct LabelLine {
  bool timed = false;
  int32_t startTime = 0;
  int32_t endTime = 0;
  std::string label;  // the third field (or the only one), unchanged
};

// Splits a non-empty line. Throws std::runtime_error for a line of two
// fields; the time conversions throw std::invalid_argument or
// std::out_of_range ("stoi").
LabelLine ReadLabelLine(const std::string& line);

// Frames of a timed line: (end - start) as float times 2e-5f, truncated.
// Throws std::runtime_error when the line ends before it starts or its
// length does not fit in 32 bits.
int32_t FrameCountOf(const LabelLine& line, const std::string& text);

// The state number digit ('2'...'6') of a state-aligned label ending in
// "[n]" as 1...5; throws std::runtime_error for a label without that suffix.
int32_t StateIndexOf(const std::string& label, const std::string& text);

// The silence rule: the stored patterns are stripped of leading and trailing
// '*' (in place, once is enough); a label is silent when some pattern is then
// empty or occurs in it as plain text.
bool MatchesSilencePattern(std::vector<std::string>& patterns, const std::string& label);

// The lines of a file on the host file system, split at '\n' (a last line
// without one counts); a file that cannot be opened gives no lines.
std::vector<std::string> ReadHostFileLines(const std::string& path);

// Logs message at the given level and throws it as std::runtime_error.
[[noreturn]] void Fail(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level,
                       const std::string& message);

}  // namespace Dnn::Frontend::detail
