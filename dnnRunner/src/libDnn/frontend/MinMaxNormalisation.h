// Min-max normalisation: every feature column mapped linearly from its
// trained [minimum, maximum] onto a target range (0.01 to 0.99 in the
// synthesis pass) and back. Network inputs are normalised with the label
// statistics of the voice; outputs of a "MINMAX" voice are denormalised.
//
// All arithmetic is float. Matrices of the wrong width raise
// std::runtime_error "Assertion failed: features.cols() == m_featureDimension";
// statistics that do not cover the feature width raise as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Definitions.h"

namespace vfs {
class Root;
}
namespace Dnn::Configuration {
class CConfiguration;
}

namespace Dnn::Frontend {

class CMinMaxNormalisation {
public:
  CMinMaxNormalisation(int featureDimension, float targetMin, float targetMax, const Eigen::RowVectorXf& minVector,
                       const Eigen::RowVectorXf& maxVector, const std::vector<int32_t>& excludedColumns);

  // Minima and maxima from the configuration's label statistics (first
  // half, second half); fileName only names them in the log.
  void LoadMinMaxValues(const Configuration::CConfiguration& configuration, const std::string& fileName);
  // Per-feature extremes over every frame of the files.
  void FindMinMaxValues(std::vector<MatrixFile>& files);
  // out[i] = in[i] mapped onto the target range; in and out may be one list.
  void NormaliseData(const std::vector<MatrixFile>& in, std::vector<MatrixFile>& out);
  // out[i] = in[i] mapped back from the target range; in and out may be one list.
  void DenormaliseData(std::vector<MatrixFile>& in, std::vector<MatrixFile>& out);
  Eigen::RowVectorXf ComputeMean(std::vector<MatrixFile>& files);
  Eigen::RowVectorXf ComputeStd(std::vector<MatrixFile>& files, const Eigen::RowVectorXf& mean);
  // Writes each file standardised by the list's mean and deviation to
  // outputNames[i] on the local disk.
  void NormalStandardization(vfs::Root& root, std::vector<MatrixFile>& files,
                             const std::vector<std::string>& outputNames);

  float m_targetMin;
  float m_targetMax;
  int32_t m_featureDimension;
  std::vector<int32_t> m_excludedColumns;
  Eigen::RowVectorXf m_minVector;
  Eigen::RowVectorXf m_maxVector;

private:
  void checkStatistics() const;
  void checkWidth(const MatrixFile& file) const;
};

}  // namespace Dnn::Frontend
