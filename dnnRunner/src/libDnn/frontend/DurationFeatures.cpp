// Training-side duration data of the HTS normaliser, and the duration-model
// normaliser that reads label files. Nothing here runs during synthesis.
#include <cmath>

#include "BinaryIOCollection.h"
#include "DnnStringUtils.h"
#include "LabelLine.h"
#include "LabelNormalisation.h"

namespace Dnn::Frontend {

using detail::Fail;

// ---------------------------------------------------------------------------
// Duration-model normaliser

CHTSDurationLabelNormalisation::CHTSDurationLabelNormalisation(vfs::Root& root, const std::string& questionFile,
                                                               const std::string& subphoneFeats, bool continuousFlag)
    : CHTSLabelNormalisation(root, questionFile, true, subphoneFeats, continuousFlag) {
  // The base class is built with frame features on, but a duration model is asked the questions
  // only, so the width is cut back to the question answers. LoadLabelsWithStateAlignment refuses
  // to run if the two numbers differ.
  m_dimension = m_dictSize;
}

CHTSDurationLabelNormalisation::~CHTSDurationLabelNormalisation() = default;

// Gives one row of question answers for each non-empty line of the file. Times are not looked at
// and no frame features are added. A file that cannot be opened yields no lines and so a matrix of
// zero rows, not an error.
MatrixRXf CHTSDurationLabelNormalisation::LoadLabelsWithStateAlignment(vfs::Root& /*root*/,
                                                                       const std::string& fileName, bool /*unused*/) {
  auto log = GetLogger("labels");
  // FillLabelVector below writes straight into a row, and the other loaders hand it room for
  // m_dictSize values, so a row must have that width.
  if (m_dimension != m_dictSize) throw std::runtime_error("Assertion failed: m_dimension == m_dictSize");
  std::vector<std::string> lines = detail::ReadHostFileLines(fileName);
  log->info("Loaded {}, {} labels", fileName, lines.size());
  // Empty lines go before the matrix is sized, so that index j serves both the line and its row.
  // Only lines of length zero are dropped here; a line of blanks stays.
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  if (lines.size() > static_cast<size_t>(kMaxLabelRows))
    throw std::runtime_error("label file " + fileName + " has more than " + std::to_string(kMaxLabelRows) +
                             " labels");
  MatrixRXf result = MatrixRXf::Zero(static_cast<Eigen::Index>(lines.size()), m_dimension);
  for (size_t j = 0; j < lines.size(); ++j) {
    std::string line = lines[j];
    Trim(line);
    // Taking the last field lets timed and label-only lines share one path: "0 50000 abc" and
    // "abc" both ask the questions of "abc".
    const std::vector<std::string> fields = ReSplit(line, "\\s+");
    if (fields.empty())
      throw std::runtime_error("label file " + fileName + ": line " + std::to_string(j + 1) + " holds no label");
    FillLabelVector(fields.back(), result.row(static_cast<Eigen::Index>(j)).data());
  }
  log->debug("Made label matrix of {} frames x {} labels", static_cast<int64_t>(result.rows()),
             static_cast<int64_t>(result.cols()));
  return result;
}

// ---------------------------------------------------------------------------
// Duration matrices from aligned label files

void CHTSLabelNormalisation::PrepareDurData(vfs::Root& root, const std::vector<std::string>& inputFiles,
                                            const std::vector<std::string>& outputFiles, const std::string& labelType,
                                            std::string& featureType) {
  // Runs ExtractDurFeatures over pairs of files at the same index. The feature type fixes the row
  // unit: binary goes with one row per frame, numerical with one row per phone.
  auto log = GetLogger("dur");
  if (inputFiles.size() != outputFiles.size())
    Fail(log, spdlog::level::critical, "The number of input and output files should be the same!");
  // featureType is a reference, so the caller sees the default that was filled in here.
  if (featureType.empty()) featureType = "numerical";
  // Any label type other than phone_align is given the unit "state" here; ExtractDurFeatures is
  // where an unsupported type is refused.
  const std::string unitSize = labelType == "phone_align" ? "phoneme" : "state";
  std::string featSize;
  if (featureType == "binary")
    featSize = "frame";
  else if (featureType == "numerical")
    featSize = "phoneme";
  else
    log->critical("Unknown feature type: {}\n Please use one of the following: binary, numerical", featureType);
  // The size check at the top is what makes outputFiles[i] a valid access for each i.
  for (size_t i = 0; i < inputFiles.size(); ++i)
    ExtractDurFeatures(root, inputFiles[i], outputFiles[i], labelType, featureType, unitSize, featSize);
}

// Picks the reader by label type. The matrix is returned in either case, and writing it to a file
// is an extra that an empty outputFile turns off.
MatrixRXf CHTSLabelNormalisation::ExtractDurFeatures(vfs::Root& root, const std::string& inputFile,
                                                     const std::string& outputFile, const std::string& labelType,
                                                     const std::string& featureType, const std::string& unitSize,
                                                     const std::string& featSize) {
  MatrixRXf durations;
  if (labelType == "phone_align")
    durations = ExtractDurFromPhoneAlignmentLabels(inputFile, featureType, unitSize, featSize);
  else if (labelType == "state_align")
    durations = ExtractDurFromStateAlignmentLabels(inputFile, featureType, unitSize, featSize);
  else
    Fail(GetLogger("dur"), spdlog::level::critical, "We don't support " + labelType + " labels as of now!!");
  if (!outputFile.empty()) IOFuncs::CBinaryIOCollection::ArrayToBinaryFile(root, durations, outputFile);
  return durations;
}

namespace {

// What readDurations needs of one line: its length in frames and its label with the state suffix
// still on.
struct DurationLine {
  int32_t frameCount = 0;
  std::string label;
};

// Unlike ReadLabelLine this refuses a line without times, since a duration cannot be had from it.
// The line is taken by value because Trim edits it, and number is the one-based position used in
// messages.
DurationLine readDurationLine(const std::string& fileName, std::string line, size_t number) {
  Trim(line);
  const std::vector<std::string> fields = ReSplit(line, "\\s+");
  if (fields.size() < 3)
    throw std::runtime_error("label file " + fileName + ": line " + std::to_string(number) +
                             " lacks start time, end time or label");
  // Filled by hand so that FrameCountOf can do the conversion and both label paths round alike.
  // Its label stays empty, as that function reads the times only.
  detail::LabelLine parsed;
  parsed.timed = true;
  parsed.startTime = std::stoi(fields[0]);
  parsed.endTime = std::stoi(fields[1]);
  return {detail::FrameCountOf(parsed, line), fields[2]};
}

// Reads one aligned label file into a duration matrix. The state-aligned
// reader sees five lines per phone (states [2] to [6]).
MatrixRXf readDurations(const std::string& fileName, const std::string& featureType, const std::string& unitSize,
                        const std::string& featSize, bool stateAligned) {
  auto log = GetLogger("dur");
  const bool binary = featureType == "binary";
  const bool numerical = featureType == "numerical";
  // The width follows from the options alone: one column for binary flags or a phone length, five
  // for the state lengths of a phone. It stays 0 for a combination that has no layout.
  Eigen::Index columns = 0;
  if (binary)
    columns = 1;
  else if (numerical && unitSize == "state" && stateAligned)
    columns = 5;
  else if (numerical && unitSize == "phoneme")
    columns = 1;
  // featSize decides how often rows are written: frames rows for each line, or one row at the end
  // of each phone.
  const bool byFrame = featSize == "frame";
  const bool byPhone = featSize == "phoneme";

  const std::vector<std::string> lines = detail::ReadHostFileLines(fileName);
  log->info("Loaded {}, {} labels", fileName, lines.size());

  std::vector<float> rows;  // row-major, `columns` values per row
  int64_t written = 0;
  // Holds the lengths of the latest five non-blank lines, each in the slot given by its count
  // modulo 5. At a phone's last state the slots read as that phone's states in order.
  float stateDurations[5] = {0, 0, 0, 0, 0};
  // For state alignment this is set on a state [2] line, as that line's frames plus those of four
  // lines read ahead, and kept until the phone's last line writes it. Frames 2, 3, 4, 1 and 2 give
  // 12.
  int32_t phoneDuration = 0;
  size_t nonBlank = 0;  // c: non-blank lines before the current one
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string trimmed = lines[k];
    Trim(trimmed);
    if (trimmed.empty()) continue;
    const size_t c = nonBlank++;
    const DurationLine line = readDurationLine(fileName, lines[k], k + 1);
    const int32_t frames = line.frameCount;

    int32_t stateIndex = 0;
    if (stateAligned) {
      const size_t n = line.label.size();
      if (n < 2)
        throw std::runtime_error("label file " + fileName + ": line " + std::to_string(k + 1) +
                                 " has no state number");
      // The digit before the closing character becomes 1 to 5 for states [2] to [6]: '2' - '1' is
      // 1 and '6' - '1' is 5. The length check above keeps n - 2 from wrapping round.
      stateIndex = line.label[n - 2] - '1';
      if (line.label[n - 2] == '2') {
        phoneDuration = frames;
        for (size_t j = c + 1; j <= c + 4; ++j) {
          if (j >= lines.size())
            throw std::runtime_error("label file " + fileName + ": the phone at line " + std::to_string(k + 1) +
                                     " lacks its following states");
          phoneDuration += readDurationLine(fileName, lines[j], j + 1).frameCount;
        }
      }
    }
    // In phone alignment a line is a whole phone, so each line ends one; in state alignment only
    // the [6] line does.
    const bool phoneEnds = !stateAligned || stateIndex == 5;

    // The block of this line, when one is built.
    bool built = false;
    MatrixRXf block;
    // Builds the binary block: a column of zeros, one per frame, with a 1 in the last when asked.
    // Three frames give 0, 0, 1. A line of no frames has no row for the flag and is refused, while
    // without a flag it just adds nothing.
    auto endFlags = [&](bool flagLast) {
      if (flagLast && frames == 0)
        throw std::runtime_error("label file " + fileName + ": line " + std::to_string(k + 1) +
                                 " lasts no frame and has no last frame to flag");
      block = MatrixRXf::Zero(frames, 1);
      if (flagLast) block(frames - 1, 0) = 1.0f;
      built = true;
    };
    // With the unit "state" each line flags its own last frame. With "phoneme" the lines before
    // the phone's last state give zeros only, so the flag marks the phone boundary.
    if (binary) {
      if (stateAligned && unitSize == "state")
        endFlags(true);
      else if (unitSize == "phoneme")
        endFlags(phoneEnds);
      else if (stateAligned)
        Fail(log, spdlog::level::critical,
             "Unknown unit size: " + unitSize + "\n Please use one of the following: state, phoneme");
      else
        Fail(log, spdlog::level::critical,
             "Unknown unit size: " + unitSize + " \n Please use one of the following: phoneme");
    } else if (numerical) {
      if (stateAligned && unitSize == "state") {
        // The slot is filled on each line, also on those that write no row, because the row
        // written at state 5 needs all five values.
        stateDurations[c % 5] = static_cast<float>(frames);
        Eigen::Map<const Eigen::Matrix<float, 1, 5>> row(stateDurations);
        if (byPhone && stateIndex == 5) {
          block = row;
          built = true;
        } else if (byFrame) {
          block = row.replicate(frames, 1);
          built = true;
        }
      } else if (unitSize == "phoneme") {
        // Built on each line, but when rows are written per phone only the block of the phone's
        // last line gets past the check below. By then phoneDuration covers all five states.
        block = MatrixRXf::Constant(1, 1, static_cast<float>(stateAligned ? phoneDuration : frames));
        built = true;
      }
    }

    // Rows this line owes the matrix. Inside a phone, per-phone output owes none and the line is
    // left here, before the checks on the block.
    Eigen::Index blockRows = 0;
    if (byFrame)
      blockRows = frames;
    else if (byPhone && phoneEnds)
      blockRows = 1;
    else
      continue;
    if (!built)
      throw std::runtime_error("label file " + fileName + ": duration options " + featureType + "/" + unitSize + "/" +
                               featSize + " give no block to write");
    // Catches options that build a block of another shape than the one due. A phone length is 1 x
    // 1, so asking for it by frame is refused on a line of 3 frames. The check also keeps
    // rows.size() equal to written * columns, which the final copy relies on.
    if (block.rows() != blockRows || block.cols() != columns)
      throw std::runtime_error("label file " + fileName + ": line " + std::to_string(k + 1) + " gives a " +
                               std::to_string(block.rows()) + " x " + std::to_string(block.cols()) +
                               " block where " + std::to_string(blockRows) + " x " + std::to_string(columns) +
                               " is written");
    // Counted and checked before the block is added, so the buffer never grows past the row limit.
    written += blockRows;
    if (written > kMaxLabelRows)
      throw std::runtime_error("duration matrix of " + fileName + " exceeds " + std::to_string(kMaxLabelRows) +
                               " rows");
    rows.insert(rows.end(), block.data(), block.data() + block.size());
  }
  // With columns at 0 no block can have been added, since such options either write nothing or
  // throw above, so an empty matrix loses no data.
  MatrixRXf result = columns == 0 ? MatrixRXf() : MatrixRXf(written, columns);
  if (!rows.empty()) std::copy(rows.begin(), rows.end(), result.data());
  log->debug("Made duration matrix of {} frames x {} features", static_cast<int64_t>(result.rows()),
             static_cast<int64_t>(result.cols()));
  return result;
}

}  // namespace

MatrixRXf CHTSLabelNormalisation::ExtractDurFromStateAlignmentLabels(const std::string& fileName,
                                                                     const std::string& featureType,
                                                                     const std::string& unitSize,
                                                                     const std::string& featSize) {
  return readDurations(fileName, featureType, unitSize, featSize, true);
}

// Each line is a whole phone here, so no state digit is read from the label and no lines are read
// ahead.
MatrixRXf CHTSLabelNormalisation::ExtractDurFromPhoneAlignmentLabels(const std::string& fileName,
                                                                     const std::string& featureType,
                                                                     const std::string& unitSize,
                                                                     const std::string& featSize) {
  return readDurations(fileName, featureType, unitSize, featSize, false);
}

// Turns phone lengths in frames into one feature row per frame. With a file name the lengths are
// loaded into durations and so handed back to the caller; with an empty name the caller's own
// values are used.
MatrixRXf CHTSLabelNormalisation::ExtractDurationalFeatures(vfs::Root& root, const std::string& durationFile,
                                                            MatrixRXf& durations) {
  if (!durationFile.empty()) durations = IOFuncs::CBinaryIOCollection::LoadBinaryFile(root, durationFile, 1);
  // An empty matrix passes whatever its column count and leads to a result of zero rows.
  if (durations.size() > 0 && durations.cols() != 1)
    throw std::runtime_error("phone durations must be one column");
  float sum = 0.0f;
  for (Eigen::Index i = 0; i < durations.size(); ++i) {
    const float d = durations.data()[i];
    // The negated comparison is true for NaN as well, which a plain d < 0 would let through.
    if (!(d >= 0.0f) || !std::isfinite(d)) throw std::runtime_error("phone durations must be finite and not negative");
    sum += d;
  }
  // Must come before the conversions to integers below, because a float outside the target's range
  // has no defined result. As no duration is negative, the bound on the sum also bounds each one.
  if (sum > static_cast<float>(kMaxLabelRows))
    throw std::runtime_error("phone durations exceed " + std::to_string(kMaxLabelRows) + " frames");
  const auto total = static_cast<Eigen::Index>(sum);
  MatrixRXf result = MatrixRXf::Zero(total, m_frameFeatureSize);
  // Other modes return their rows as zeros. Past this line columns 0 to 3 are written, so
  // m_frameFeatureSize has to be at least 4 in coarse coding.
  if (m_subphoneFeats != "coarse_coding") return result;
  Eigen::Index k = 0;
  for (Eigen::Index i = 0; i < durations.rows(); ++i) {
    const auto n = static_cast<int32_t>(durations(i, 0));
    const MatrixRXf block = ExtractCoarseCodingFeaturesRelative(n);
    // Checked before the phone is written, as the loop would otherwise run past the last row of
    // the result.
    if (k + n > total) throw std::runtime_error("phone durations do not add up to their frame count");
    // k runs on over all phones while j restarts with each. Durations 3 and 2 fill rows 0 to 2
    // with the length 3 in the last column, then rows 3 and 4 with the length 2.
    for (int32_t j = 0; j < n; ++j, ++k) {
      result(k, 0) = block(j, 0);
      result(k, 1) = block(j, 1);
      result(k, 2) = block(j, 2);
      result(k, 3) = static_cast<float>(n);
    }
  }
  return result;
}

}  // namespace Dnn::Frontend
