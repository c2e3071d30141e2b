/*
 * Turns aligned label text into times, frame counts, state numbers and silence decisions.
 * ReadLabelLine makes the record whose times FrameCountOf converts and whose label StateIndexOf
 * reads. Malformed text throws with the text quoted, so callers need no error codes.
 * ReadHostFileLines keeps empty lines, which lets callers report true line numbers and leaves the
 * skipping to them.
 */
#include "LabelLine.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "DnnStringUtils.h"

namespace Dnn::Frontend::detail {

LabelLine ReadLabelLine(const std::string& line) {
  std::vector<std::string> fields = ReSplit(line, "\\s+");
  LabelLine out;
  if (fields.size() == 1) {
    out.label = std::move(fields[0]);
    return out;
  }
  if (fields.size() < 3) throw std::runtime_error("label line without a label: |" + line + "|");
  out.timed = true;
  out.startTime = std::stoi(fields[0]);
  out.endTime = std::stoi(fields[1]);
  out.label = std::move(fields[2]);
  return out;
}

int32_t FrameCountOf(const LabelLine& line, const std::string& text) {
  // Subtracted in 64 bits because a negative start time could overflow 32.
  const int64_t length = static_cast<int64_t>(line.endTime) - line.startTime;
  if (length < 0) throw std::runtime_error("label line ends before it starts: |" + text + "|");
  if (length > std::numeric_limits<int32_t>::max())
    throw std::runtime_error("label line too long for 32-bit times: |" + text + "|");
  // 50000 units make one frame: 99999 gives 1 and 250000 gives 5. The part of a frame left over is
  // dropped.
  return static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(length)) * 2e-5f);
}

int32_t StateIndexOf(const std::string& label, const std::string& text) {
  const size_t n = label.size();
  // The length test comes first, since n - 3 would wrap round for a shorter label.
  if (n < 3 || label[n - 3] != '[' || label[n - 1] != ']' || label[n - 2] < '2' || label[n - 2] > '6')
    throw std::runtime_error("state-aligned label without a state number [2] to [6]: |" + text + "|");
  return label[n - 2] - '1';
}

bool MatchesSilencePattern(std::vector<std::string>& patterns, const std::string& label) {
  for (std::string& pattern : patterns) {
    Trim(pattern, '*');
    // A pattern "*" is empty once stripped and so matches any label; "*-sil+*" becomes "-sil+" and
    // matches "a-sil+b".
    if (pattern.empty() || label.find(pattern) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> ReadHostFileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return lines;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  // getline enlarges and reuses one buffer, so it is freed once after the loop and each line is
  // copied out before the next read.
  while ((length = ::getline(&buffer, &capacity, f)) >= 0) {
    std::string line(buffer, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(std::move(line));
  }
  std::free(buffer);
  std::fclose(f);
  return lines;
}

void Fail(const std::shared_ptr<spdlog::logger>& logger, spdlog::level::level_enum level,
          const std::string& message) {
  logger->log(level, "{}", message);
  throw std::runtime_error(message);
}

}  // namespace Dnn::Frontend::detail
