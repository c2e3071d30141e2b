/*
 * Solves, for each feature dimension separately, the equations P x = b of a weighted least-squares
 * fit: every window applied to the trajectory x should give its mean, weighted by the inverse
 * variance. Generation checks the shapes, gathers the three columns of a dimension and builds the
 * system, either directly as a band or through BuildWinMats and BuildPoe for the sparse solver.
 * The windows and window matrices are made once and then only read, while each dimension writes
 * its own column of the result, so dimensions can run in parallel.
 */
#include "MLParameterGeneration.h"

#include <exception>
#include <stdexcept>
#include <string>

#include <omp.h>

#include "Definitions.h"

namespace Dnn::Frontend {

namespace {

// Weight of the dynamic statistics of the first and the last frame: a
// variance so large that they carry almost no weight.
constexpr float kEdgeVariance = 1e11f;

// Below this many frames x dimensions (about four seconds of a full acoustic
// stream set) the dimensions are solved on the caller's thread: the band
// solver needs about 1 ms per second of audio, less than waking the pool
// costs on a busy machine.
constexpr Eigen::Index kParallelMinCells = 65536;

// The order matters: window k is paired with column block k of the means and variances. On the
// values 1, 2, 3 the second window gives -0.5 + 1.5 = 1 and the third 1 - 4 + 3 = 0.
std::vector<Window> FixedWindows() {
  std::vector<Window> windows(3);
  windows[0] = {0, 0, RowVector::Constant(1, 1.0f)};
  windows[1] = {1, 1, RowVector(3)};
  windows[1].coeff << -0.5f, 0.0f, 0.5f;
  windows[2] = {1, 1, RowVector(3)};
  windows[2].coeff << 1.0f, -2.0f, 1.0f;
  return windows;
}

// P = sum over windows and frames t of tau(t, k) * w_t w_t^T (w_t the row t of
// window k's matrix) in lower band form, and b = sum of W_k^T bFrames(:, k).
void BuildBandSystem(const std::vector<Window>& windows, const Matrix& bFrames, const Matrix& tauFrames,
                     Eigen::MatrixXf& lower, BandMat::Vector& b) {
  const Eigen::Index T = bFrames.rows();
  // Two taps of one window are at most l + u frames apart, so P is zero beyond that distance from
  // the diagonal. The fixed windows give width 2, hence 3 rows in lower.
  int width = 0;
  for (const Window& w : windows) width = std::max(width, w.l + w.u);
  lower.setZero(width + 1, T);
  b.setZero(T);
  for (size_t k = 0; k < windows.size(); ++k) {
    const Window& w = windows[k];
    const int taps = w.l + w.u + 1;
    for (Eigen::Index t = 0; t < T; ++t) {
      const float tau = tauFrames(t, Eigen::Index(k));
      const float mean = bFrames(t, Eigen::Index(k));
      for (int j1 = 0; j1 < taps; ++j1) {
        const Eigen::Index a = t - w.l + j1;
        // Taps that fall outside the utterance are dropped, as if the trajectory were zero there.
        if (a < 0 || a >= T) continue;
        // No tau here: the caller has already divided the mean by its variance.
        b[a] += w.coeff[j1] * mean;
        for (int j2 = j1; j2 < taps; ++j2) {
          const Eigen::Index c = t - w.l + j2;
          if (c >= T) break;
          // Entry (c, a) of P is stored at row c - a of column a, and j2 starts at j1 because P is
          // symmetric. With tau 2, the second window at t = 5 adds 0.5 at lower(0, 4) and lower(0,
          // 6), and -0.5 at lower(2, 4).
          lower(c - a, a) += tau * w.coeff[j1] * w.coeff[j2];
        }
      }
    }
  }
}

}  // namespace

CMLParameterGenerationFast::CMLParameterGenerationFast(const RowVector& deltaWindow,
                                                       const RowVector& accelerationWindow, Solver solver)
    : deltaWindow_(deltaWindow), accelerationWindow_(accelerationWindow), solver_(solver) {}

std::vector<BandMat::BandMatrix> CMLParameterGenerationFast::BuildWinMats(const std::vector<Window>& windows,
                                                                          int frames) const {
  std::vector<BandMat::BandMatrix> mats;
  for (const Window& win : windows) {
    if (!(win.l >= 0 && win.u >= 0)) throw std::runtime_error("Assertion failed: win.l >= 0 && win.u >= 0");
    if (win.coeff.size() != win.l + win.u + 1) {
      throw std::runtime_error("Assertion failed: win.coeff.size() == win.l + win.u + 1");
    }
  }
  for (const Window& win : windows) {
    BandMat::Table table(win.l + win.u + 1, frames);
    for (int j = 0; j < win.l + win.u + 1; ++j) table.row(j).setConstant(win.coeff[j]);
    // Lower bandwidth u and upper bandwidth l: the transpose of the window matrix.
    mats.push_back(BandMat::ConstructBandMatrix(win.u, win.l, table));
  }
  return mats;
}

std::pair<BandMat::Vector, BandMat::SparseMatrix> CMLParameterGenerationFast::BuildPoe(
    const Matrix& bFrames, const Matrix& tauFrames, const std::vector<BandMat::BandMatrix>& winMats) const {
  const Eigen::Index numWindows = Eigen::Index(winMats.size());
  const Eigen::Index frames = bFrames.rows();
  if (!(bFrames.rows() == frames && bFrames.cols() == numWindows)) {
    throw std::runtime_error("Assertion failed: bFrames.rows() == frames && bFrames.cols() == numWindows");
  }
  if (!(tauFrames.rows() == frames && tauFrames.cols() == numWindows)) {
    throw std::runtime_error("Assertion failed: tauFrames.rows() == frames && tauFrames.cols() == numWindows");
  }
  BandMat::Vector b = BandMat::Vector::Zero(frames);
  BandMat::SparseMatrix P(frames, frames);
  for (Eigen::Index k = 0; k < numWindows; ++k) {
    // S is already the transposed window matrix, so S * bk is the window's share of b, and S
    // diag(tau) S^T its share of P.
    const BandMat::SparseMatrix S = BandMat::toSparseMatrix(winMats[size_t(k)]);
    const BandMat::Vector bk = bFrames.col(k);
    b += S * bk;
    const BandMat::Vector tau = tauFrames.col(k);
    const BandMat::SparseMatrix weighted = S * tau.asDiagonal();
    P = P + BandMat::SparseMatrix(weighted * BandMat::SparseMatrix(S.transpose()));
  }
  return {b, P};
}

Matrix CMLParameterGenerationFast::Generation(const Matrix& means, const Matrix& variances, int D) const {
  auto log = GetLogger("param_generation");
  log->debug("Starting MLParameterGeneration.generation");
  const Eigen::Index T = means.rows();
  // D is widened before the multiplication so that 3 * D cannot overflow an int.
  if (D < 0 || means.cols() < 3 * Eigen::Index(D) || variances.cols() < 3 * Eigen::Index(D) ||
      variances.rows() != T) {
    throw std::runtime_error("MLPG needs means and variances of " + std::to_string(T) + " rows and at least " +
                             std::to_string(3 * Eigen::Index(D)) + " columns; got " +
                             std::to_string(means.rows()) + " x " + std::to_string(means.cols()) + " and " +
                             std::to_string(variances.rows()) + " x " + std::to_string(variances.cols()));
  }
  Matrix result = Matrix::Zero(T, D);
  // An empty utterance must return here, because solveDimension writes to frames 0 and T - 1.
  if (T == 0 || D == 0) return result;

  const std::vector<Window> windows = FixedWindows();
  std::vector<BandMat::BandMatrix> winMats;
  if (solver_ == Solver::Sparse) winMats = BuildWinMats(windows, int(T));

  auto solveDimension = [&](int d) {
    Matrix mu(T, 3), sigma2(T, 3);
    for (int k = 0; k < 3; ++k) {
      mu.col(k) = means.col(Eigen::Index(k) * D + d);
      sigma2.col(k) = variances.col(Eigen::Index(k) * D + d);
    }
    // At the edges the dynamic windows lose a tap, so their means must hardly count: the weight
    // becomes 1 / 1e11 = 1e-11. With T = 1 both edges are the same frame.
    sigma2(0, 1) = sigma2(0, 2) = sigma2(T - 1, 1) = sigma2(T - 1, 2) = kEdgeVariance;
    const Matrix bFrames = mu.cwiseQuotient(sigma2);
    const Matrix tauFrames = sigma2.cwiseInverse();

    std::optional<BandMat::Vector> x;
    if (solver_ == Solver::Sparse) {
      auto [b, P] = BuildPoe(bFrames, tauFrames, winMats);
      x = BandMat::TrySolveH(P, b);
    } else {
      Eigen::MatrixXf lower;
      BandMat::Vector b;
      BuildBandSystem(windows, bFrames, tauFrames, lower, b);
      // The solver leaves the solution in b; on failure x stays empty and the fallback below
      // applies.
      if (BandMat::SolveSymmetricBand(lower, b)) x = std::move(b);
    }
    if (x) {
      result.col(d) = *x;
    } else {
      log->error("Parameter generation failed for dimension {} of {} ({} frames): the variances do not give a "
                 "positive-definite system; using the static means",
                 d, D, T);
      // Only this dimension falls back; the others keep their solved trajectories.
      result.col(d) = means.col(d);
    }
  };

  // An exception must not leave an OpenMP region, so the first one is kept and rethrown after the
  // loop, once the other dimensions have run. With D = 60, 1000 frames make 60000 cells and stay
  // on one thread, while 1100 make 66000 and use the pool.
  std::exception_ptr failure;
#pragma omp parallel for schedule(static) if (T * D >= kParallelMinCells)
  for (int d = 0; d < D; ++d) {
    try {
      solveDimension(d);
    } catch (...) {
#pragma omp critical(mlpg_failure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace Dnn::Frontend
