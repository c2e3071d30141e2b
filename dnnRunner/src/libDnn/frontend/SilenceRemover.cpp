/*
 * Drops silent rows from feature matrices in two independent ways. RemoveSilence turns label lines
 * into a list of row indices to keep, counting rows as the chosen label type and feature settings
 * lay them out, and copies those rows. TrimSilence uses none of the object's settings: it loads
 * features from files, matches their length to a label matrix and reads silence from a 0/1 column,
 * optionally putting back a share of the silent frames. Both build each result in a separate
 * matrix and then move it into the output list.
 */
#include "SilenceRemover.h"

#include <cmath>
#include <stdexcept>

#include "BinaryIOCollection.h"
#include "LabelLine.h"
#include "LabelNormalisation.h"

namespace Dnn::Frontend {

using detail::Fail;

CSilenceRemover::CSilenceRemover(int32_t nCmp, const std::vector<std::string>& silencePatterns,
                                 const std::string& labelType, bool removeFrameFeatures,
                                 const std::string& subphoneFeats)
    : m_silencePattern(silencePatterns),
      m_silencePatternCount(static_cast<int32_t>(silencePatterns.size())),
      m_labelType(labelType),
      m_removeFrameFeatures(removeFrameFeatures),
      m_subphoneFeats(subphoneFeats),
      m_nCmp(nCmp) {}

// The silence decision for label lines; keptRows asks it once per non-empty line, whatever number
// of rows the line stands for.
bool CSilenceRemover::CheckSilencePattern(const std::string& label) {
  return detail::MatchesSilencePattern(m_silencePattern, label);
}

// Returns the rows to keep, not the silent ones, in ascending order.
std::vector<int32_t> CSilenceRemover::LoadPhoneAlignment(const std::vector<std::string>& lines) {
  return keptRows(lines, false);
}

std::vector<int32_t> CSilenceRemover::LoadAlignment(const std::vector<std::string>& lines,
                                                    const std::string& /*unused*/) {
  return keptRows(lines, true);
}

// Rows per line follow the label loaders: frames with frame features; else
// one row per phone ("none") or per state ("state_only"). A label-only line
// stands for a whole phone, so under "state_only" it has five state rows,
// as the state-aligned loader writes them.
std::vector<int32_t> CSilenceRemover::keptRows(const std::vector<std::string>& lines, bool stateAligned) {
  std::vector<int32_t> kept;
  // Counts silent and kept rows alike, so it is the position in the full matrix. Silent, spoken
  // and silent lines of 3, 4 and 2 rows keep rows 3 to 6 and end at 9.
  int64_t row = 0;
  auto keep = [&](bool silent, int64_t rows) {
    // Tested before any index is stored, so an absurd duration raises instead of filling memory.
    // The 64-bit sum cannot wrap when a 32-bit frame count is added.
    if (row + rows > kMaxLabelRows)
      throw std::runtime_error("label lines describe more than " + std::to_string(kMaxLabelRows) + " rows");
    if (!silent)
      for (int64_t r = 0; r < rows; ++r) kept.push_back(static_cast<int32_t>(row + r));
    row += rows;
  };
  for (const std::string& text : lines) {
    if (text.empty()) continue;
    const detail::LabelLine line = detail::ReadLabelLine(text);
    // Applies under all feature settings, even those that never read the state number.
    if (stateAligned && line.timed && line.label.size() < 2)
      throw std::runtime_error("state-aligned label without a state number: |" + text + "|");
    const int32_t frames = line.timed ? detail::FrameCountOf(line, text) : 0;
    const bool silent = CheckSilencePattern(line.label);
    if (m_removeFrameFeatures) {
      // Untimed lines have a frame count of 0 and so add no rows in this mode.
      if (frames > 0) keep(silent, frames);
    } else if (!stateAligned) {
      // Any other sub-phone setting gives phone-aligned lines no rows at all, so the result is
      // empty.
      if (m_subphoneFeats == "none") keep(silent, 1);
    } else if (m_subphoneFeats == "state_only") {
      keep(silent, line.timed ? 1 : 5);
    } else if (m_subphoneFeats == "none") {
      // One row per phone, emitted at the line with state 5; lines of other states advance
      // nothing. An untimed line stands for the whole phone and therefore counts as state 5. The
      // label on that line alone decides whether the phone is silent.
      const int32_t state = line.timed ? detail::StateIndexOf(line.label, text) : 5;
      if (state == 5) keep(silent, 1);
    }
  }
  return kept;
}

void CSilenceRemover::RemoveSilence(const std::vector<MatrixFile>& inputs,
                                    const std::vector<std::vector<std::string>>& labels,
                                    std::vector<MatrixFile>& outputs) {
  auto log = GetLogger("silence");
  if (inputs.size() != labels.size() || outputs.size() != inputs.size())
    Fail(log, spdlog::level::critical, "The number of input and output files does not equal!");
  for (size_t i = 0; i < inputs.size(); ++i) {
    // Any label type other than "phone_align" is read as state-aligned.
    std::vector<int32_t> kept =
        m_labelType == "phone_align" ? LoadPhoneAlignment(labels[i]) : LoadAlignment(labels[i], std::string());
    const MatrixRXf& input = inputs[i].data;
    if (input.cols() != m_nCmp) throw std::runtime_error("Assertion failed: oriCmpData.cols() == m_nCmp");
    if (static_cast<Eigen::Index>(kept.size()) == input.rows()) log->warn("WARNING: no silence found!");
    // Labels may describe more rows than the matrix has. With 100 input rows, kept indices 98 to
    // 101 shrink to 98 and 99; without this the copy below would read past the end. Input rows
    // beyond the labels are dropped too, as they never enter the list.
    std::erase_if(kept, [&](int32_t r) { return r >= input.rows(); });
    MatrixRXf output(static_cast<Eigen::Index>(kept.size()), m_nCmp);
    for (size_t j = 0; j < kept.size(); ++j) output.row(static_cast<Eigen::Index>(j)) = input.row(kept[j]);
    outputs[i].data = std::move(output);
  }
}

void CSilenceRemover::TrimSilence(vfs::Root& root, const std::vector<std::string>& inList,
                                  std::vector<MatrixFile>& outList, int32_t inDimension,
                                  const std::vector<MatrixFile>& labelList, int32_t labelDimension,
                                  int32_t silenceFeatureIndex, int32_t percentToKeep) {
  auto log = GetLogger("silence");
  if (outList.size() != inList.size() || labelList.size() != inList.size())
    throw std::runtime_error("silence trimming needs as many outputs and label matrices as inputs");
  if (silenceFeatureIndex < 0 || silenceFeatureIndex >= labelDimension)
    throw std::runtime_error("silence column " + std::to_string(silenceFeatureIndex) +
                             " outside the label dimension");
  if (percentToKeep < 0 || percentToKeep > 100)
    throw std::runtime_error("percentage of silent frames to keep outside 0 to 100");

  for (size_t i = 0; i < inList.size(); ++i) {
    MatrixRXf data = IOFuncs::CBinaryIOCollection::LoadBinaryFile(root, inList[i], inDimension);
    const MatrixRXf& label = labelList[i].data;
    if (label.cols() != labelDimension) throw std::runtime_error("Assertion failed: label.cols() == labelDimension");
    // Positive when the features are longer than the labels. Against 100 label rows, 102 feature
    // rows are cut, 98 are padded and 103 are refused.
    const float difference = static_cast<float>(data.rows() - label.rows());
    if (std::fabs(difference) >= 3.0f)
      Fail(log, spdlog::level::critical,
           fmt::format("{} and {} contain different numbers of frames: {} {}", inList[i], labelList[i].name,
                       data.rows(), label.rows()));
    if (difference < 0) {
      log->debug("Audio too short -- pad");
      if (data.rows() == 0) throw std::runtime_error("feature file " + inList[i] + " has no frame to pad with");
      const Eigen::Index have = data.rows();
      // conservativeResize keeps the existing rows but leaves new ones uninitialised, so the loop
      // must fill each of them with a copy of the last real row.
      data.conservativeResize(label.rows(), Eigen::NoChange);
      for (Eigen::Index r = have; r < data.rows(); ++r) data.row(r) = data.row(have - 1);
    } else if (difference > 0) {
      log->debug("Audio too long -- trim");
      data.conservativeResize(label.rows(), Eigen::NoChange);
    }

    std::vector<Eigen::Index> kept, silent;
    float sum = 0.0f;
    for (Eigen::Index r = 0; r < label.rows(); ++r) {
      const float flag = label(r, silenceFeatureIndex);
      // Exact float comparison is sound here because 0 and 1 have exact representations; anything
      // else, NaN included, is refused.
      if (flag != 0.0f && flag != 1.0f)
        Fail(log, spdlog::level::critical,
             fmt::format("Dimension {} of {} contains values other than 0 and 1", silenceFeatureIndex, inList[i]));
      sum += flag;
      (flag == 0.0f ? kept : silent).push_back(r);
    }
    log->debug("Remove {}% of frames ({} frames) as silence... ",
               static_cast<double>(100.0f * sum) / static_cast<double>(label.rows()), static_cast<double>(sum));
    // Zero means that no silent frame is restored, and skipping the block also avoids dividing by
    // it.
    if (percentToKeep != 0) {
      // Integer division allows only whole steps, so the share is approximate: 25 takes every 4th
      // silent frame, 30 every 3rd, and anything above 50 takes them all. For 10 silent frames and
      // a step of 4, entries 0, 4 and 8 are restored.
      const int32_t every = 100 / percentToKeep;
      std::vector<Eigen::Index> restored;
      for (size_t k = 0; k < silent.size(); k += static_cast<size_t>(every)) restored.push_back(silent[k]);
      if (restored.empty()) restored.push_back(0);
      log->debug(fmt::runtime("   Restore {}% (every dsth frame: {} frames) of silent frames"), percentToKeep, every,
                 restored.size());
      // Restored rows follow all the non-silent ones, so the output is not in time order once any
      // are added.
      kept.insert(kept.end(), restored.begin(), restored.end());
    }
    MatrixRXf trimmed(static_cast<Eigen::Index>(kept.size()), data.cols());
    for (size_t j = 0; j < kept.size(); ++j) {
      // The features now have as many rows as the labels, so this fires only when the label matrix
      // is empty and row 0 was put in as the restored frame.
      if (kept[j] >= data.rows()) throw std::runtime_error("feature file " + inList[i] + " has no frame to keep");
      trimmed.row(static_cast<Eigen::Index>(j)) = data.row(kept[j]);
    }
    outList[i].data = std::move(trimmed);
  }
}

}  // namespace Dnn::Frontend
