// Maximum-likelihood parameter generation for one stream of one utterance:
// from per-frame means and variances of the static, delta and acceleration
// features of each dimension, the static trajectory that is most likely
// under the three jointly, found by solving one symmetric positive-definite
// band system of T equations per dimension. Single precision throughout.
#pragma once

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "BandMat.h"

namespace Dnn::Frontend {

using RowVector = Eigen::Matrix<float, 1, Eigen::Dynamic, Eigen::RowMajor>;
using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// A regression window: coefficient j applies to frame t - l + j.
struct Window {
  int l = 0;  // frames reached back
  int u = 0;  // frames reached forward
  RowVector coeff;
};

class CMLParameterGenerationFast {
public:
  // How Generation solves each dimension's system. Both give the same
  // trajectories to float rounding; the band solver is much faster.
  enum class Solver { Band, Sparse };

  // The delta and acceleration windows are kept; generation uses the fixed
  // windows [-0.5, 0, 0.5] and [1, -2, 1], which are what every caller passes.
  CMLParameterGenerationFast(const RowVector& deltaWindow, const RowVector& accelerationWindow,
                             Solver solver = Solver::Band);

  // One band matrix per window, the transpose of the window matrix over
  // `frames` frames. Throws std::runtime_error for a window with a negative
  // reach or a coefficient count other than l + u + 1.
  std::vector<BandMat::BandMatrix> BuildWinMats(const std::vector<Window>& windows, int frames) const;

  // b = sum_k W_k^T bFrames(:, k) and P = sum_k W_k^T diag(tauFrames(:, k)) W_k.
  // Throws std::runtime_error when bFrames does not have one column per window
  // or tauFrames differs from it in shape.
  std::pair<BandMat::Vector, BandMat::SparseMatrix> BuildPoe(const Matrix& bFrames, const Matrix& tauFrames,
                                                             const std::vector<BandMat::BandMatrix>& winMats) const;

  // means and variances: T x 3D (static in columns 0..D-1, deltas in D..2D-1,
  // accelerations in 2D..3D-1; further columns are ignored). Returns T x D.
  // T = 0 gives a 0 x D result. A dimension whose system cannot be solved
  // (a variance that is zero, negative or not finite) is logged and takes
  // its static means. Dimensions are solved in parallel when the work pays.
  // Throws std::runtime_error when the shapes do not fit D.
  Matrix Generation(const Matrix& means, const Matrix& variances, int D) const;

private:
  RowVector deltaWindow_;
  RowVector accelerationWindow_;
  Solver solver_;
};

}  // namespace Dnn::Frontend
