// Mean-variance normalisation of acoustic features: one mean and one
// standard deviation per feature column. The synthesis pass of an "MVN"
// voice only denormalises the network's outputs with the voice's statistics;
// the rest serves data preparation.
//
// Objects are used by one thread. Failures are std::runtime_error; list-level
// mismatches are also logged (critical) on "feature_normalisation".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Definitions.h"

namespace vfs {
class Root;
}

namespace Dnn::Frontend {

class CFeatureNormBase {
public:
  CFeatureNormBase();
  virtual ~CFeatureNormBase() = default;

  // Over file names: the base versions do nothing (two empty vectors).
  virtual std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> FeatureNormalisation(
      const std::vector<std::string>& inFileList, const std::vector<std::string>& outFileList);
  virtual void FeatureDenormalisation(const std::vector<std::string>& inFileList,
                                      const std::vector<std::string>& outFileList,
                                      const Eigen::RowVectorXf& meanVector, const Eigen::RowVectorXf& stdVector);

  // Per-feature mean / population deviation of columns start...end-1 over
  // every frame of the files (NaN without frames).
  Eigen::RowVectorXf ComputeMean(std::vector<MatrixFile>& files, int start, int end);
  Eigen::RowVectorXf ComputeStd(std::vector<MatrixFile>& files, const Eigen::RowVectorXf& mean, int start, int end);
  // Per-feature extremes of columns start...end-1 over the named float
  // matrix files of root (m_featureDimension columns each).
  void FindMinMaxValues(vfs::Root& root, const std::vector<std::string>& files, int start, int end);
  // Writes each matrix standardised by the list's statistics to
  // outputNames[k]; returns (mean, deviation).
  std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> NormalStandardization(vfs::Root& root,
                                                                         std::vector<MatrixFile>& files,
                                                                         const std::vector<std::string>& outputNames,
                                                                         int featureDimension);

protected:
  std::shared_ptr<spdlog::logger> m_logger;
  std::unordered_map<std::string, int32_t> m_unusedFirst;
  std::unordered_map<std::string, int32_t> m_unusedSecond;

public:
  int32_t m_featureDimension = 0;
  Eigen::RowVectorXf m_minVector;
  Eigen::RowVectorXf m_maxVector;

protected:
  void checkRange(int start, int end) const;
};

class CMeanVarianceNorm : public CFeatureNormBase {
public:
  explicit CMeanVarianceNorm(int featureDimension);
  ~CMeanVarianceNorm() override = default;

  using CFeatureNormBase::FeatureDenormalisation;
  using CFeatureNormBase::FeatureNormalisation;

  // As the base ones, keeping the result and marking it computed.
  Eigen::RowVectorXf ComputeMean(std::vector<MatrixFile>& files, int start, int end);
  Eigen::RowVectorXf ComputeStd(std::vector<MatrixFile>& files, const Eigen::RowVectorXf& mean, int start, int end);
  // Means (first half) and deviations (second half) of a float file of root.
  std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> LoadMeanStdValues(vfs::Root& root, const std::string& fileName);

  // outFileList[k] = (inFileList[k] - mean) / deviation; statistics not yet
  // computed are computed from inFileList first.
  virtual std::pair<Eigen::RowVectorXf, Eigen::RowVectorXf> FeatureNormalisation(std::vector<MatrixFile>& inFileList,
                                                                                std::vector<MatrixFile>& outFileList);
  // outFileList[j] = deviation * inFileList[j] + mean, with the given
  // statistics; both lists may be the same.
  virtual void FeatureDenormalisation(std::vector<MatrixFile>& inFileList, std::vector<MatrixFile>& outFileList,
                                      const Eigen::RowVectorXf& meanVector, const Eigen::RowVectorXf& stdVector);

  bool m_meanComputed = false;
  bool m_stdComputed = false;
  Eigen::RowVectorXf m_meanVector;
  Eigen::RowVectorXf m_stdVector;
};

}  // namespace Dnn::Frontend
