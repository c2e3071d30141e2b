/*
 * Maps feature columns linearly between their own minimum and maximum and a common target range,
 * in both directions. The extremes come from the constructor, from label statistics held by the
 * configuration or from a scan of feature matrices, and both mapping methods check them before
 * use. The two directions share one helper for the ranges, so columns without spread are treated
 * alike each way. Mean and deviation standardisation is also offered; it keeps nothing in the
 * object and does not touch the extremes.
 */
#include "MinMaxNormalisation.h"

#include <sstream>
#include <stdexcept>

#include "BinaryIOCollection.h"
#include "Configuration.h"

namespace Dnn::Frontend {

namespace {

std::string text(const Eigen::RowVectorXf& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace

// The vectors are taken as given, without a size check. An object can therefore be built with
// empty ones and filled later by LoadMinMaxValues or FindMinMaxValues.
CMinMaxNormalisation::CMinMaxNormalisation(int featureDimension, float targetMin, float targetMax,
                                           const Eigen::RowVectorXf& minVector, const Eigen::RowVectorXf& maxVector,
                                           const std::vector<int32_t>& excludedColumns)
    : m_targetMin(targetMin),
      m_targetMax(targetMax),
      m_featureDimension(featureDimension),
      m_excludedColumns(excludedColumns),
      m_minVector(minVector),
      m_maxVector(maxVector) {
  GetLogger("acoustic_norm")->debug("MinMaxNormalisation created for feature dimension of {}", m_featureDimension);
}

// Called on each use and not on assignment, because the vectors are public and can also be set by
// the constructor or LoadMinMaxValues, neither of which compares them with the feature dimension.
void CMinMaxNormalisation::checkStatistics() const {
  if (m_minVector.size() != m_featureDimension || m_maxVector.size() != m_featureDimension)
    throw std::runtime_error("min-max statistics hold " + std::to_string(m_minVector.size()) + " minima and " +
                             std::to_string(m_maxVector.size()) + " maxima for a feature dimension of " +
                             std::to_string(m_featureDimension));
}

void CMinMaxNormalisation::checkWidth(const MatrixFile& file) const {
  if (file.data.cols() != m_featureDimension)
    throw std::runtime_error("Assertion failed: features.cols() == m_featureDimension");
}

void CMinMaxNormalisation::LoadMinMaxValues(const Configuration::CConfiguration& configuration,
                                            const std::string& fileName) {
  const MatrixRXf& stats = configuration.label_norm_stats.first;
  // A single column lies contiguously in memory, which lets the two halves be mapped straight from
  // the buffer below.
  if (stats.size() > 0 && stats.cols() != 1)
    throw std::runtime_error("label statistics " + fileName + " must be one column");
  // Limiting the stated count to the rows present keeps both maps inside the matrix.
  const Eigen::Index n = std::min<Eigen::Index>(configuration.label_norm_stats.second, stats.rows());
  // With an odd count the extra value goes to the maxima: 5 values give 2 minima and 3 maxima,
  // which checkStatistics then refuses when the data is mapped.
  const Eigen::Index half = n / 2;
  m_minVector = Eigen::Map<const Eigen::RowVectorXf>(stats.data(), half);
  m_maxVector = Eigen::Map<const Eigen::RowVectorXf>(stats.data() + half, n - half);
  GetLogger("acoustic_norm")
      ->info("Loaded min max values from the trained data for feature dimension of {}, from file {}.",
             m_featureDimension, fileName);
}

void CMinMaxNormalisation::FindMinMaxValues(std::vector<MatrixFile>& files) {
  if (files.empty()) throw std::runtime_error("min-max statistics need at least one feature file");
  // These zeros are placeholders that the first file overwrites, so a column running from 3 to 8
  // gets a minimum of 3, not 0.
  Eigen::RowVectorXf minimum = Eigen::RowVectorXf::Constant(m_featureDimension, 0.0f);
  Eigen::RowVectorXf maximum = minimum;
  for (size_t f = 0; f < files.size(); ++f) {
    checkWidth(files[f]);
    // A matrix without rows has no smallest or largest element for minCoeff and maxCoeff to
    // return.
    if (files[f].data.rows() == 0)
      throw std::runtime_error("min-max statistics: feature file " + files[f].name + " has no frames");
    const Eigen::RowVectorXf fileMin = files[f].data.colwise().minCoeff();
    const Eigen::RowVectorXf fileMax = files[f].data.colwise().maxCoeff();
    if (f == 0) {
      minimum = fileMin;
      maximum = fileMax;
    } else {
      minimum = minimum.cwiseMin(fileMin);
      maximum = maximum.cwiseMax(fileMax);
    }
  }
  // Replaced only once all files have passed, so a bad file leaves the earlier extremes untouched.
  m_minVector = minimum;
  m_maxVector = maximum;
  auto log = GetLogger("acoustic_norm");
  log->info("Across {} files found min/max values of length {}:", files.size(), m_featureDimension);
  log->info("  min: {}", text(m_minVector));
  log->info("  max: {}", text(m_maxVector));
}

namespace {

// Feature ranges and target ranges; a range that is not positive maps with
// a scale of 1 in both directions.
void ranges(const Eigen::RowVectorXf& minimum, const Eigen::RowVectorXf& maximum, float targetMin, float targetMax,
            Eigen::RowVectorXf& range, Eigen::RowVectorXf& targetRange) {
  // A column from 2 to 6 with targets 0.01 and 0.99 gets a range of 4 and a target range of 0.98.
  range = maximum - minimum;
  targetRange = Eigen::RowVectorXf::Constant(range.size(), targetMax - targetMin);
  for (Eigen::Index c = 0; c < range.size(); ++c) {
    // Covers constant columns, which would otherwise cause a division by zero, and columns whose
    // minimum exceeds the maximum. Setting both ranges to 1 leaves a pure shift: with both
    // extremes at 2 and a target minimum of 0.01, 2 maps to 0.01 and back to 2.
    if (range(c) <= 0.0f) {
      range(c) = 1.0f;
      targetRange(c) = 1.0f;
    }
  }
}

}  // namespace

void CMinMaxNormalisation::NormaliseData(const std::vector<MatrixFile>& in, std::vector<MatrixFile>& out) {
  checkStatistics();
  if (out.size() < in.size())
    throw std::runtime_error("min-max normalisation: " + std::to_string(in.size()) + " inputs but only " +
                             std::to_string(out.size()) + " outputs");
  // Checked before any output is written, since the indices are later used directly as matrix
  // columns.
  for (int32_t column : m_excludedColumns)
    if (column < 0 || column >= m_featureDimension)
      throw std::runtime_error("min-max normalisation: excluded column " + std::to_string(column) +
                               " outside the feature dimension");
  Eigen::RowVectorXf range, targetRange;
  ranges(m_minVector, m_maxVector, m_targetMin, m_targetMax, range, targetRange);
  const Eigen::RowVectorXf scale = targetRange.array() / range.array();
  for (size_t i = 0; i < in.size(); ++i) {
    checkWidth(in[i]);
    const MatrixRXf& x = in[i].data;
    // For a column from 2 to 6 and targets 0.01 to 0.99 the scale is 0.245, so 4 becomes 2 * 0.245
    // + 0.01 = 0.5. Values outside the trained extremes are not clamped and land outside the
    // target range.
    MatrixRXf y = (((x.array().rowwise() - m_minVector.array()).rowwise() * scale.array()) + m_targetMin).matrix();
    // Excluded columns get their input values back. This has to happen before the move below,
    // which overwrites x when both lists are the same.
    for (int32_t column : m_excludedColumns) y.col(column) = x.col(column);
    out[i].data = std::move(y);
  }
}

void CMinMaxNormalisation::DenormaliseData(std::vector<MatrixFile>& in, std::vector<MatrixFile>& out) {
  GetLogger("acoustic_norm")->info("MinMaxNormalisation.denormaliseData for {} files", in.size());
  checkStatistics();
  if (out.size() < in.size())
    throw std::runtime_error("min-max denormalisation: " + std::to_string(in.size()) + " inputs but only " +
                             std::to_string(out.size()) + " outputs");
  Eigen::RowVectorXf range, targetRange;
  ranges(m_minVector, m_maxVector, m_targetMin, m_targetMax, range, targetRange);
  // The reciprocal of the scale in NormaliseData. In the same example it is 4 / 0.98, so 0.5
  // returns to 0.49 * 4 / 0.98 + 2 = 4.
  const Eigen::RowVectorXf ratio = range.array() / targetRange.array();
  for (size_t i = 0; i < in.size(); ++i) {
    checkWidth(in[i]);
    const MatrixRXf& y = in[i].data;
    MatrixRXf x = (((y.array() - m_targetMin).rowwise() * ratio.array()).rowwise() + m_minVector.array()).matrix();
    out[i].data = std::move(x);
  }
}

// Covers the full feature width and returns the result without storing it. Frames are pooled over
// the files, so longer files weigh more.
Eigen::RowVectorXf CMinMaxNormalisation::ComputeMean(std::vector<MatrixFile>& files) {
  Eigen::RowVectorXf sum = Eigen::RowVectorXf::Zero(m_featureDimension);
  int32_t frames = 0;
  for (const MatrixFile& file : files) {
    checkWidth(file);
    sum += file.data.colwise().sum();
    frames += static_cast<int32_t>(file.data.rows());
  }
  const Eigen::RowVectorXf mean = sum * (1.0f / static_cast<float>(frames));
  auto log = GetLogger("acoustic_norm");
  log->info("Computed mean vector of length {} :", mean.size());
  log->info(" mean: {}", text(mean));
  return mean;
}

// Divides by the number of frames, not by one less: frames 1 and 3 with mean 2 give sqrt((1 + 1) /
// 2) = 1.
Eigen::RowVectorXf CMinMaxNormalisation::ComputeStd(std::vector<MatrixFile>& files, const Eigen::RowVectorXf& mean) {
  if (mean.size() != m_featureDimension)
    throw std::runtime_error("mean vector of " + std::to_string(mean.size()) + " values for a feature dimension of " +
                             std::to_string(m_featureDimension));
  Eigen::RowVectorXf acc = Eigen::RowVectorXf::Zero(m_featureDimension);
  int32_t frames = 0;
  for (const MatrixFile& file : files) {
    checkWidth(file);
    acc += (file.data.rowwise() - mean).array().square().matrix().colwise().sum();
    frames += static_cast<int32_t>(file.data.rows());
  }
  const Eigen::RowVectorXf deviation = (acc * (1.0f / static_cast<float>(frames))).array().sqrt().matrix();
  auto log = GetLogger("acoustic_norm");
  log->info("Computed std vector of length {}", deviation.size());
  log->info("  std: {}", text(deviation));
  return deviation;
}

void CMinMaxNormalisation::NormalStandardization(vfs::Root& root, std::vector<MatrixFile>& files,
                                                 const std::vector<std::string>& outputNames) {
  if (outputNames.size() < files.size())
    throw std::runtime_error("standardisation: " + std::to_string(files.size()) + " files but only " +
                             std::to_string(outputNames.size()) + " output names");
  // Both statistics are finished over the whole list before the first file is written, so all
  // outputs share one mean and one deviation.
  const Eigen::RowVectorXf mean = ComputeMean(files);
  const Eigen::RowVectorXf deviation = ComputeStd(files, mean);
  for (size_t i = 0; i < files.size(); ++i) {
    checkWidth(files[i]);
    const MatrixRXf z =
        ((files[i].data.array().rowwise() - mean.array()).rowwise() / deviation.array()).matrix();
    IOFuncs::CBinaryIOCollection::ArrayToBinaryFile(root, z, outputNames[i]);
  }
}

}  // namespace Dnn::Frontend
