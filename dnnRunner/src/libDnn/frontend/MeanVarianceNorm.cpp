/*
 * Computes per-column statistics of feature matrices and uses them to standardise features or to
 * undo that. The base class gathers mean, deviation or extremes over a half-open column range,
 * while CMeanVarianceNorm wraps the mean and deviation steps, storing their results and setting a
 * flag for each. FeatureNormalisation relies on those flags: it computes what is missing, mean
 * before deviation, and reuses the stored vectors on later calls. FeatureDenormalisation ignores
 * the stored vectors and works from the ones it is handed. m_featureDimension ties the steps
 * together, since matrix widths and column ranges are checked against it.
 */
#include "MeanVarianceNorm.h"

#include <sstream>
#include <stdexcept>

#include "BinaryIOCollection.h"
#include "LabelLine.h"

namespace Dnn::Frontend {

using detail::Fail;

namespace {

// Goes through a stream because Eigen formats vectors with operator<<; the result is used for log
// lines.
std::string text(const Eigen::RowVectorXf& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Shared by the width checks of both classes so that they raise the same text;
// FeatureDenormalisation uses its own wording.
const char* const kColumnCheck = "Assertion failed: features.first.cols() == m_featureDimension";

}  // namespace

CFeatureNormBase::CFeatureNormBase() : m_logger(GetLogger("feature_normalisation")) {}

// A CMeanVarianceNorm called with file names also ends up here, because its own version takes
// MatrixFile lists and so overloads this one instead of overriding it.
std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> CFeatureNormBase::FeatureNormalisation(
    const std::vector<std::string>& /*inFileList*/, const std::vector<std::string>& /*outFileList*/) {
  return {Eigen::RowVectorXf(), Eigen::RowVectorXf()};
}

void CFeatureNormBase::FeatureDenormalisation(const std::vector<std::string>& /*inFileList*/,
                                              const std::vector<std::string>& /*outFileList*/,
                                              const Eigen::RowVectorXf& /*meanVector*/,
                                              const Eigen::RowVectorXf& /*stdVector*/) {}

// Accepts 0 <= start <= end <= m_featureDimension, with end exclusive. An empty range such as 3 to
// 3 passes, so callers that need at least one column must check that themselves.
void CFeatureNormBase::checkRange(int start, int end) const {
  if (start < 0 || start > end || end > m_featureDimension)
    throw std::runtime_error("feature columns " + std::to_string(start) + " to " + std::to_string(end) +
                             " outside the feature dimension " + std::to_string(m_featureDimension));
}

// Sums over all files first and divides once, so each frame has equal weight and long files count
// for more. One frame of 2 and three frames of 6 give (2 + 18) / 4 = 5, not the average 4 of the
// two file means.
Eigen::RowVectorXf CFeatureNormBase::ComputeMean(std::vector<MatrixFile>& files, int start, int end) {
  checkRange(start, end);
  const int width = end - start;
  Eigen::RowVectorXf sum = Eigen::RowVectorXf::Zero(width);
  int32_t frames = 0;
  for (const MatrixFile& file : files) {
    if (file.data.cols() != m_featureDimension) throw std::runtime_error(kColumnCheck);
    sum += file.data.middleCols(start, width).colwise().sum();
    frames += static_cast<int32_t>(file.data.rows());
  }
  const Eigen::RowVectorXf mean = sum / static_cast<float>(frames);
  m_logger->info("Computed mean vector of length {} :", width);
  m_logger->info(" mean: {}", text(mean));
  return mean;
}

// Takes a second pass over the frames, so the mean must already exist and come from the same
// columns. With frames 2, 6, 6, 6 and mean 5 the squares add up to 9 + 1 + 1 + 1 = 12, and the
// result is sqrt(12 / 4), about 1.73.
Eigen::RowVectorXf CFeatureNormBase::ComputeStd(std::vector<MatrixFile>& files, const Eigen::RowVectorXf& mean,
                                                int start, int end) {
  checkRange(start, end);
  const int width = end - start;
  // The row-wise subtraction below needs exactly one mean per selected column.
  if (mean.size() != width)
    throw std::runtime_error("mean vector of " + std::to_string(mean.size()) + " values for " +
                             std::to_string(width) + " feature columns");
  Eigen::RowVectorXf acc = Eigen::RowVectorXf::Zero(width);
  int32_t frames = 0;
  for (const MatrixFile& file : files) {
    if (file.data.cols() != m_featureDimension) throw std::runtime_error(kColumnCheck);
    acc += (file.data.middleCols(start, width).rowwise() - mean).array().square().matrix().colwise().sum();
    frames += static_cast<int32_t>(file.data.rows());
  }
  const Eigen::RowVectorXf deviation = (acc / static_cast<float>(frames)).array().sqrt().matrix();
  m_logger->info("Computed  std vector of length {}", width);
  m_logger->info("  std: {}", text(deviation));
  return deviation;
}

void CFeatureNormBase::FindMinMaxValues(vfs::Root& root, const std::vector<std::string>& files, int start,
                                        int end) {
  checkRange(start, end);
  const int width = end - start;
  // minCoeff and maxCoeff need at least one element, so an empty column range is refused here
  // although checkRange lets it through.
  if (m_featureDimension < 1 || width < 1 || files.empty())
    throw std::runtime_error("min/max values need a feature dimension, columns and at least one file");
  Eigen::RowVectorXf minimum, maximum;
  for (size_t i = 0; i < files.size(); ++i) {
    const MatrixRXf x = IOFuncs::CBinaryIOCollection::LoadBinaryFile(root, files[i], m_featureDimension);
    if (x.rows() == 0) throw std::runtime_error("min/max values: file " + files[i] + " has no frames");
    const Eigen::RowVectorXf fileMin = x.middleCols(start, width).colwise().minCoeff();
    const Eigen::RowVectorXf fileMax = x.middleCols(start, width).colwise().maxCoeff();
    // The first file seeds the extremes, so no artificial start value can leak into them. The
    // explicit RowVectorXf gives both branches of the conditional the same type, as cwiseMin alone
    // yields an Eigen expression.
    minimum = i == 0 ? fileMin : Eigen::RowVectorXf(minimum.cwiseMin(fileMin));
    maximum = i == 0 ? fileMax : Eigen::RowVectorXf(maximum.cwiseMax(fileMax));
  }
  // Stored only after the last file has been read, so an exception on the way leaves the previous
  // extremes in place.
  m_minVector = minimum;
  m_maxVector = maximum;
  m_logger->info("Found min/max values of length {}:", width);
  m_logger->info("  min: {}", text(m_minVector));
  m_logger->info("  max: {}", text(m_maxVector));
}

std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> CFeatureNormBase::NormalStandardization(
    vfs::Root& root, std::vector<MatrixFile>& files, const std::vector<std::string>& outputNames,
    int featureDimension) {
  // Must precede the statistics, whose range and width checks read this member. The new dimension
  // stays set on the object afterwards.
  m_featureDimension = featureDimension;
  // Surplus names are allowed and ignored; only a shortage is refused, before anything is computed
  // or written.
  if (outputNames.size() < files.size())
    throw std::runtime_error("standardisation: " + std::to_string(files.size()) + " matrices but only " +
                             std::to_string(outputNames.size()) + " output names");
  // The base versions are named explicitly, so the mean, deviation and flags kept by a
  // CMeanVarianceNorm stay as they were.
  const Eigen::RowVectorXf mean = CFeatureNormBase::ComputeMean(files, 0, featureDimension);
  const Eigen::RowVectorXf deviation = CFeatureNormBase::ComputeStd(files, mean, 0, featureDimension);
  for (size_t k = 0; k < files.size(); ++k) {
    if (files[k].data.cols() != m_featureDimension) throw std::runtime_error(kColumnCheck);
    const MatrixRXf y = ((files[k].data.array().rowwise() - mean.array()).rowwise() / deviation.array()).matrix();
    IOFuncs::CBinaryIOCollection::ArrayToBinaryFile(root, y, outputNames[k]);
  }
  return {mean, deviation};
}

// ---------------------------------------------------------------------------

CMeanVarianceNorm::CMeanVarianceNorm(int featureDimension) { m_featureDimension = featureDimension; }

// Hides the non-virtual base method, so the result is stored only when the call is made through
// the derived type. Once the flag is set, FeatureNormalisation no longer derives the mean from its
// input list.
Eigen::RowVectorXf CMeanVarianceNorm::ComputeMean(std::vector<MatrixFile>& files, int start, int end) {
  m_meanVector = CFeatureNormBase::ComputeMean(files, start, end);
  m_meanComputed = true;
  return m_meanVector;
}

// Measures the spread around the mean passed in, which need not be m_meanVector and is not stored.
Eigen::RowVectorXf CMeanVarianceNorm::ComputeStd(std::vector<MatrixFile>& files, const Eigen::RowVectorXf& mean,
                                                 int start, int end) {
  m_stdVector = CFeatureNormBase::ComputeStd(files, mean, start, end);
  m_stdComputed = true;
  return m_stdVector;
}

std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> CMeanVarianceNorm::LoadMeanStdValues(vfs::Root& root,
                                                                                       const std::string& fileName) {
  // The vectors assigned below own their values: assigning an Eigen Map copies the data, so
  // nothing refers to the local buffer after the return.
  const auto [values, count] = IOFuncs::CBinaryIOCollection::LoadBinaryFileFrame(root, fileName, 1);
  const Eigen::Index half = count / 2;
  m_meanVector = Eigen::Map<const Eigen::RowVectorXf>(values.data(), half);
  m_stdVector = Eigen::Map<const Eigen::RowVectorXf>(values.data() + half, count - half);
  m_logger->info("Loaded mean std values from the trained data for feature dimension of {}", m_featureDimension);
  return {m_meanVector, m_stdVector};
}

std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> CMeanVarianceNorm::FeatureNormalisation(
    std::vector<MatrixFile>& inFileList, std::vector<MatrixFile>& outFileList) {
  if (inFileList.size() != outFileList.size()) {
    m_logger->critical("The input and output file numbers are not the same! {} vs {}", inFileList.size(),
                       outFileList.size());
    throw std::runtime_error("Assertion failed: inFileList.size() == outFileList.size()");
  }
  // The order matters, because the deviation is taken around the m_meanVector that the first step
  // fills.
  if (!m_meanComputed) ComputeMean(inFileList, 0, m_featureDimension);
  if (!m_stdComputed) ComputeStd(inFileList, m_meanVector, 0, m_featureDimension);
  // Stored statistics may cover only some columns, if ComputeMean or ComputeStd was called with a
  // narrower range, and the broadcasts below need one value per feature column.
  if (m_meanVector.size() != m_featureDimension || m_stdVector.size() != m_featureDimension)
    Fail(m_logger, spdlog::level::critical,
         "The mean and standard deviation vectors do not cover the feature dimension " +
             std::to_string(m_featureDimension));
  for (size_t k = 0; k < inFileList.size(); ++k) {
    if (inFileList[k].data.cols() != m_featureDimension) throw std::runtime_error(kColumnCheck);
    // The result is complete in its own matrix before the output is replaced, so input and output
    // may be the same list. With mean 5 and deviation 2, a value of 3 becomes -1.
    MatrixRXf y =
        ((inFileList[k].data.array().rowwise() - m_meanVector.array()).rowwise() / m_stdVector.array()).matrix();
    outFileList[k].data = std::move(y);
  }
  return {m_meanVector, m_stdVector};
}

void CMeanVarianceNorm::FeatureDenormalisation(std::vector<MatrixFile>& inFileList,
                                               std::vector<MatrixFile>& outFileList,
                                               const Eigen::RowVectorXf& meanVector,
                                               const Eigen::RowVectorXf& stdVector) {
  if (inFileList.size() != outFileList.size()) {
    m_logger->critical("The input and output file numbers are not the same! {} vs {}", inFileList.size(),
                       outFileList.size());
    throw std::runtime_error("Assertion failed: inFileList.size() == outFileList.size()");
  }
  if (meanVector.size() != m_featureDimension || stdVector.size() != m_featureDimension) {
    m_logger->critical(
        "The dimensionalities of the mean and standard derivation vectors are not the same as the dimensionality of "
        "the feature");
    throw std::runtime_error(
        "Assertion failed: meanVector.size() == m_featureDimension && stdVector.size() == m_featureDimension");
  }
  for (size_t j = 0; j < inFileList.size(); ++j) {
    if (inFileList[j].data.cols() != m_featureDimension)
      throw std::runtime_error("Assertion failed: features.cols() == m_featureDimension");
    // Scaling comes before the shift, the reverse of FeatureNormalisation: with deviation 2 and
    // mean 5, -1 becomes -2 + 5 = 3.
    MatrixRXf y = ((inFileList[j].data.array().rowwise() * stdVector.array()).rowwise() + meanVector.array()).matrix();
    outFileList[j].data = std::move(y);
  }
}

}  // namespace Dnn::Frontend
