/*
 * Rewrites label lines so that their times follow predicted durations, laid end to end from time
 * 0. ModifyDurationLabels picks the state or phone variant by label type and changes the caller's
 * lines in place. Silent lines take no prediction: they keep their own length or a fixed one and
 * use up no row of the duration matrix. Labels and matrix therefore stay in step only if the
 * matrix holds one row per non-silent phone, in order. New lines are built aside and swapped in at
 * the end of each utterance.
 */
#include "LabelModification.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "LabelLine.h"

namespace Dnn::Frontend {

using detail::Fail;

namespace {

// Label-only lines stand for these lengths when they are silent.
constexpr int32_t kLabelOnlyStateUnits = 600000;   // each of five states, 60 ms
constexpr int32_t kLabelOnlyPhoneUnits = 3000000;  // a phone, 300 ms
// The inverse of the factor 2e-5f in FrameCountOf; a frame is 5 ms.
constexpr int64_t kUnitsPerFrame = 50000;

// The row is checked here because it depends on how many phones turned out not silent. The callers
// check the column count beforehand.
int64_t predictedUnits(const MatrixFile& durFeatures, Eigen::Index row, Eigen::Index column) {
  if (row >= durFeatures.data.rows())
    throw std::runtime_error("duration matrix " + durFeatures.name + " has " +
                             std::to_string(durFeatures.data.rows()) + " rows, fewer than the non-silent phones");
  const float frames = durFeatures.data(row, column);
  // Written as a negated range so that NaN is refused too; converting such a value to int32 would
  // be undefined.
  if (!(frames > -2147483648.0f && frames < 2147483648.0f))
    throw std::runtime_error("duration matrix " + durFeatures.name + " holds a duration outside 32 bits");
  // The fraction is dropped before scaling, so 3.9 frames become 3 and 150000 units. Widening to
  // 64 bits first keeps the product from overflowing.
  return static_cast<int64_t>(static_cast<int32_t>(frames)) * kUnitsPerFrame;
}

// The running time after a line of `units`; refuses times beyond int32.
int32_t advance(int32_t time, int64_t units) {
  // Summed in 64 bits so the range test sees the true end. The 32-bit limit is about 214 seconds
  // of speech.
  const int64_t end = static_cast<int64_t>(time) + units;
  if (end > std::numeric_limits<int32_t>::max() || end < std::numeric_limits<int32_t>::min())
    throw std::runtime_error("utterance too long for 32-bit label times");
  return static_cast<int32_t>(end);
}

std::string timedLine(int32_t start, int32_t end, const std::string& label) {
  return std::to_string(start) + " " + std::to_string(end) + " " + label;
}

}  // namespace

CHTSLabelModification::CHTSLabelModification(const std::vector<std::string>& silencePatterns,
                                             const std::string& labelType)
    : m_silencePattern(silencePatterns),
      m_silencePatternCount(static_cast<int32_t>(silencePatterns.size())),
      m_labelType(labelType) {}

// Not const, because matching strips the stored patterns in place.
int CHTSLabelModification::CheckSilencePattern(const std::string& label) {
  return detail::MatchesSilencePattern(m_silencePattern, label) ? 1 : 0;
}

void CHTSLabelModification::ModifyDurationLabels(std::vector<std::vector<std::string>>& labels,
                                                 const std::vector<MatrixFile>& durations,
                                                 const std::string& outputLabelFile) {
  auto log = GetLogger("dur");
  if (labels.size() != durations.size())
    Fail(log, spdlog::level::critical, "The number of input and output files should be the same!");
  for (size_t i = 0; i < labels.size(); ++i) {
    if (m_labelType == "state_align")
      ModifyDurFromStateAlignmentLabels(labels[i], durations[i], outputLabelFile);
    else if (m_labelType == "phone_align")
      ModifyDurFromPhoneAlignmentLabels(labels[i], durations[i]);
    else
      Fail(log, spdlog::level::critical, "We don't support " + m_labelType + " labels as of now!!");
  }
}

void CHTSLabelModification::ModifyDurFromStateAlignmentLabels(std::vector<std::string>& labels,
                                                              const MatrixFile& durFeatures,
                                                              const std::string& outputLabelFile) {
  auto log = GetLogger("dur");
  const int32_t durDim = m_stateNumber;
  // One column per state is required, as the column index below comes straight from the state
  // number.
  if (durFeatures.data.cols() != durDim) throw std::runtime_error("Assertion failed: durFeatures.cols() == durDim");
  log->info("Loaded {} labels", labels.size());

  std::vector<std::string> rewritten;
  rewritten.reserve(labels.size() * static_cast<size_t>(durDim));
  Eigen::Index row = 0;
  int32_t time = 0;
  for (const std::string& text : labels) {
    if (text.empty()) continue;
    const detail::LabelLine line = detail::ReadLabelLine(text);
    const bool silent = CheckSilencePattern(line.label) == 1;
    if (!line.timed) {
      // A label-only line is spread into one line per state, numbered from [2]. With predictions 2
      // and 3 at time 0 the first lines run from 0 to 100000 as "[2]" and from 100000 to 250000 as
      // "[3]".
      for (int32_t c = 0; c < durDim; ++c) {
        const int64_t units = silent ? kLabelOnlyStateUnits : predictedUnits(durFeatures, row, c);
        const int32_t end = advance(time, units);
        rewritten.push_back(timedLine(time, end, line.label + "[" + std::to_string(c + 2) + "]"));
        time = end;
      }
      if (!silent) ++row;
      continue;
    }
    if (silent) {
      // A timed silence keeps its length but is moved to the running time, since the phones before
      // it may have grown or shrunk.
      const int32_t end = advance(time, static_cast<int64_t>(line.endTime) - line.startTime);
      rewritten.push_back(timedLine(time, end, line.label));
      time = end;
      continue;
    }
    const int32_t state = detail::StateIndexOf(line.label, text);
    // States count from 1, columns from 0.
    const int32_t end = advance(time, predictedUnits(durFeatures, row, state - 1));
    rewritten.push_back(timedLine(time, end, line.label));
    time = end;
    // All states of a phone read the same matrix row, so the row moves on only after the last one.
    if (state == durDim) ++row;
  }
  // Reached only when each line went through, so a throw above leaves the caller's labels as they
  // were. Empty input lines are gone from the new list.
  labels.swap(rewritten);

  if (!outputLabelFile.empty()) {
    // File trouble is logged and not thrown: the labels in memory are already complete, and the
    // file is a copy of them.
    std::FILE* f = std::fopen(outputLabelFile.c_str(), "we");
    if (f) {
      for (const std::string& line : labels) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
      }
      // Buffered text may reach the disk only at closing, so the result of fclose is what reveals
      // a failed write.
      if (std::fclose(f) != 0) log->error("State-aligned label file {} not written completely", outputLabelFile);
      else log->info("State-aligned label file written to {}.", outputLabelFile);
    } else {
      log->error("State-aligned label file {} cannot be written", outputLabelFile);
    }
  }
  log->debug("Modifed label with predicted duration of {} frames x {} features",
             static_cast<int64_t>(durFeatures.data.rows()), static_cast<int64_t>(durFeatures.data.cols()));
}

void CHTSLabelModification::ModifyDurFromPhoneAlignmentLabels(std::vector<std::string>& labels,
                                                              const MatrixFile& durFeatures) {
  auto log = GetLogger("dur");
  if (durFeatures.data.cols() != 1) throw std::runtime_error("Assertion failed: durFeatures.cols() == durDim");
  log->info("Loaded {} labels", labels.size());

  // Built aside and swapped in, so an utterance that fails keeps its lines.
  std::vector<std::string> rewritten(labels);
  // Counts non-silent phones, not lines. With a silence first, the second line still reads matrix
  // row 0.
  Eigen::Index k = 0;
  int32_t time = 0;
  for (std::string& text : rewritten) {
    // Unlike the state variant, this one leaves empty lines in place, since lines are replaced one
    // for one.
    if (text.empty()) continue;
    const detail::LabelLine line = detail::ReadLabelLine(text);
    int64_t units;
    if (CheckSilencePattern(line.label) == 1) {
      units = line.timed ? static_cast<int64_t>(line.endTime) - line.startTime : kLabelOnlyPhoneUnits;
    } else {
      units = predictedUnits(durFeatures, k, 0);
      ++k;
    }
    const int32_t end = advance(time, units);
    text = timedLine(time, end, line.label);
    time = end;
  }
  labels.swap(rewritten);
  log->debug("Modifed label with predicted duration of {} frames x {} features",
             static_cast<int64_t>(durFeatures.data.rows()), static_cast<int64_t>(durFeatures.data.cols()));
}

}  // namespace Dnn::Frontend
