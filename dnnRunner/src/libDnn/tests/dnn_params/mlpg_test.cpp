// Maximum-likelihood parameter generation.
#include <cmath>
#include <random>
#include <stdexcept>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "../LogCapture.h"
#include "MLParameterGeneration.h"

namespace {

using Dnn::Frontend::CMLParameterGenerationFast;
using Dnn::Frontend::Matrix;
using Dnn::Frontend::RowVector;
using Dnn::Frontend::Window;
using Solver = CMLParameterGenerationFast::Solver;

// The vector is sized from the list first, so the index in the loop stays within it; an empty list
// gives a vector of size zero.
RowVector Row(std::initializer_list<float> values) {
  RowVector v(Eigen::Index(values.size()));
  Eigen::Index i = 0;
  for (float x : values) v[i++] = x;
  return v;
}

// The first vector is the delta window and the second the acceleration window. The static window
// is not passed in. The dense reference solve in the smoothing test writes the same coefficients
// out by hand, so a change here has to be made there too.
CMLParameterGenerationFast Generator(Solver solver) {
  return CMLParameterGenerationFast(Row({-0.5f, 0.0f, 0.5f}), Row({1.0f, -2.0f, 1.0f}), solver);
}

// Turns a throw into text that can be compared. Only std::runtime_error is caught, so another
// exception type leaves the helper and fails the test, while a call that does not throw shows up
// as "(no error)" in the mismatch.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(WindowMatrices, AreTransposedWindowsAndCheckTheirInput) {
  const auto mlpg = Generator(Solver::Sparse);
  // One window without neighbours, one symmetric and one that reaches only backwards (l = 2, u =
  // 0). The last is lopsided, so mixing up l and u or forgetting the transpose would move its
  // coefficients to the wrong side of the diagonal.
  const std::vector<Window> windows = {{0, 0, Row({1.0f})}, {1, 1, Row({-0.5f, 0.0f, 0.5f})}, {2, 0, Row({1, 2, 3})}};
  const auto mats = mlpg.BuildWinMats(windows, 5);
  ASSERT_EQ(mats.size(), 3u);
  for (size_t k = 0; k < windows.size(); ++k) {
    // Expanded to a dense matrix so that the zeros outside the band are compared as well.
    const Eigen::MatrixXf dense(Dnn::BandMat::toSparseMatrix(mats[k]));
    const Window& w = windows[k];
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) {
        // For the window {1, 1}, element (0, 1) gives j = 1 + 0 - 1 = 0, hence -0.5, and element
        // (1, 0) gives j = 2, hence 0.5.
        const int j = w.l + r - c;  // element (r, c) of W^T is coeff[l + r - c]
        EXPECT_EQ(dense(r, c), (j >= 0 && j <= w.l + w.u) ? w.coeff[j] : 0.0f) << k << ": " << r << "," << c;
      }
  }
  EXPECT_TRUE(mlpg.BuildWinMats({}, 5).empty());
  // The first window is valid, so the refusal must come from the second. Its two coefficients do
  // not match l + u + 1 = 0 either, so the expected text also requires the sign check to come
  // before the size check.
  EXPECT_EQ(ErrorOf([&] { mlpg.BuildWinMats({{1, 1, Row({1, 2, 3})}, {-1, 0, Row({1, 2})}}, 3); }),
            "Assertion failed: win.l >= 0 && win.u >= 0");
  // l + u + 1 is 3 here, but only two coefficients are given.
  EXPECT_EQ(ErrorOf([&] { mlpg.BuildWinMats({{1, 1, Row({1, 2})}}, 3); }),
            "Assertion failed: win.coeff.size() == win.l + win.u + 1");

  // P = sum_k W_k^T diag(tau_k) W_k and b = sum_k W_k^T b_k.
  const auto three = mlpg.BuildWinMats({windows[0], windows[1]}, 4);
  Matrix bFrames(4, 2), tau(4, 2);
  // Rows are frames and columns are windows. These values count as already weighted by precision:
  // the expected b below applies the transposed windows to them without using tau.
  bFrames << 1, 2, 3, 4, 5, 6, 7, 8;
  // The precisions differ between frames and between windows, so swapped rows or columns would
  // change P.
  tau << 1, 0.5, 2, 0.25, 3, 1, 4, 2;
  auto [b, P] = mlpg.BuildPoe(bFrames, tau, three);
  Eigen::MatrixXf expectedP = Eigen::MatrixXf::Zero(4, 4);
  Eigen::VectorXf expectedB = Eigen::VectorXf::Zero(4);
  for (int k = 0; k < 2; ++k) {
    const Eigen::MatrixXf Wt(Dnn::BandMat::toSparseMatrix(three[k]));
    // The built matrices are already transposed windows, so the plain W is the factor on the
    // right.
    expectedP += Wt * tau.col(k).asDiagonal() * Wt.transpose();
    expectedB += Wt * bFrames.col(k);
  }
  EXPECT_TRUE(Eigen::MatrixXf(P).isApprox(expectedP));
  EXPECT_TRUE(b.isApprox(expectedB));
  EXPECT_EQ(ErrorOf([&] { mlpg.BuildPoe(Matrix::Zero(4, 3), tau, three); }),
            "Assertion failed: bFrames.rows() == frames && bFrames.cols() == numWindows");
  EXPECT_EQ(ErrorOf([&] { mlpg.BuildPoe(bFrames, Matrix::Zero(3, 2), three); }),
            "Assertion failed: tauFrames.rows() == frames && tauFrames.cols() == numWindows");
}

// Means and variances of T frames and D dimensions: static means from
// staticMean(t, d), delta and acceleration means zero.
struct Stream {
  // Columns come in three blocks of D: static values, then deltas, then accelerations. Statistic k
  // of dimension d is column k * D + d.
  Matrix means, variances;
  // The one variance fills all three blocks; a test that needs other weights overwrites single
  // entries afterwards.
  Stream(int T, int D, const std::function<float(int, int)>& staticMean, float variance = 0.1f) {
    means = Matrix::Zero(T, 3 * D);
    variances = Matrix::Constant(T, 3 * D, variance);
    for (int t = 0; t < T; ++t)
      for (int d = 0; d < D; ++d) means(t, d) = staticMean(t, d);
  }
};

TEST(Generation, SimpleTrajectoriesOnBothSolvers) {
  for (Solver solver : {Solver::Sparse, Solver::Band}) {
    const auto mlpg = Generator(solver);
    struct Case {
      const char* name;
      int T;
    };
    // A constant mean gives a constant trajectory; with one or two frames
    // every frame is an edge frame and the static means come back.
    for (const Case& c : {Case{"constant", 50}, Case{"one frame", 1}, Case{"two frames", 2}}) {
      const bool constant = c.T > 2;
      // In the long case each dimension has its own constant (2.5, 3.5, 4.5), so swapped
      // dimensions show. In the short cases the means climb by 3 per frame, against delta means of
      // zero: dimension 0 has 1 and 4 over two frames, and would be pulled flatter if the edge
      // deltas counted.
      const Stream s(c.T, 3, [&](int t, int d) { return constant ? 2.5f + d : 1.0f + 3.0f * t - d; });
      const Matrix x = mlpg.Generation(s.means, s.variances, 3);
      ASSERT_EQ(x.rows(), c.T);
      ASSERT_EQ(x.cols(), 3);
      for (int t = 0; t < c.T; ++t)
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(x(t, d), s.means(t, d), 2e-5f) << c.name << " " << t << "," << d;
    }
    // No dimensions, or no frames: an empty result of the right shape.
    const Matrix noDims = mlpg.Generation(Matrix::Zero(7, 0), Matrix::Zero(7, 0), 0);
    EXPECT_EQ(noDims.rows(), 7);
    EXPECT_EQ(noDims.cols(), 0);
    const Matrix noFrames = mlpg.Generation(Matrix::Zero(0, 6), Matrix::Zero(0, 6), 2);
    EXPECT_EQ(noFrames.rows(), 0);
    EXPECT_EQ(noFrames.cols(), 2);
    // Two dimensions need 3 * 2 = 6 columns, and the means have only 5.
    EXPECT_THROW(mlpg.Generation(Matrix::Zero(4, 5), Matrix::Zero(4, 6), 2), std::runtime_error);
  }
}

TEST(Generation, DynamicStatisticsOfEdgeFramesCarryNoWeight) {
  // Firm delta and acceleration means on the first and the last frame only,
  // every other dynamic statistic vague: the edge values must be overridden
  // by the very large edge variance, leaving the static means.
  for (Solver solver : {Solver::Sparse, Solver::Band}) {
    const int T = 6;
    // The statics form the ramp 0, 1, ... 5. Its slope of 1 contradicts the zero delta means, but
    // at variance 1e8 those weigh next to nothing.
    Stream s(T, 1, [](int t, int) { return float(t); }, 1e8f);
    for (int t = 0; t < T; ++t) s.variances(t, 0) = 0.01f;
    // At variance 1 these means would drag the trajectory far beyond the tolerance of 1e-3 if
    // their own variances were used.
    for (int t : {0, T - 1}) {
      s.means(t, 1) = 500.0f;
      s.means(t, 2) = -800.0f;
      s.variances(t, 1) = s.variances(t, 2) = 1.0f;
    }
    const Matrix x = Generator(solver).Generation(s.means, s.variances, 1);
    for (int t = 0; t < T; ++t) EXPECT_NEAR(x(t, 0), float(t), 1e-3f) << t;
  }
}

TEST(Generation, SmoothsTowardsTheDynamicsAndBothSolversAgree) {
  // A fixed seed gives the same means and variances on every run.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int T = 200, D = 7;
  Matrix means(T, 3 * D + 2), variances(T, 3 * D + 2);  // two extra columns, never read
  for (Eigen::Index i = 0; i < means.size(); ++i) {
    means.data()[i] = 3.0f * u(random);
    // Variances lie between 0.05 and 1.05. Staying above zero keeps every dimension solvable, so
    // no dimension falls back to its means.
    variances.data()[i] = 0.05f + std::abs(u(random));
  }
  const Matrix sparse = Generator(Solver::Sparse).Generation(means, variances, D);
  const Matrix band = Generator(Solver::Band).Generation(means, variances, D);
  for (Eigen::Index i = 0; i < sparse.size(); ++i) {
    // The tolerance is relative for values above 1 in size and an absolute 1e-4 below, so values
    // near zero do not demand impossible precision.
    EXPECT_NEAR(band.data()[i], sparse.data()[i], 1e-4f * std::max(1.0f, std::abs(sparse.data()[i]))) << i;
  }

  // Against a dense double-precision solve of the normal equations.
  for (int d = 0; d < D; ++d) {
    Eigen::MatrixXd P = Eigen::MatrixXd::Zero(T, T);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(T);
    const double windows[3][3] = {{0, 1, 0}, {-0.5, 0, 0.5}, {1, -2, 1}};
    for (int k = 0; k < 3; ++k) {
      for (int t = 0; t < T; ++t) {
        double var = variances(t, k * D + d);
        // The reference gives the dynamic statistics of the first and last frame almost no weight,
        // as the generator is expected to do.
        if (k > 0 && (t == 0 || t == T - 1)) var = 1e11;
        // Row t of the window matrix. Coefficients that fall outside the utterance are dropped: at
        // t = 0 the entry j = 0 would land on frame -1.
        Eigen::VectorXd w = Eigen::VectorXd::Zero(T);
        for (int j = 0; j < 3; ++j)
          if (t - 1 + j >= 0 && t - 1 + j < T) w[t - 1 + j] = windows[k][j];
        P += w * w.transpose() / var;
        b += w * means(t, k * D + d) / var;
      }
    }
    // Each row added w * w^T / var to P and w * mean / var to b, so the solution of P x = b is the
    // most likely trajectory. P is symmetric and positive definite, which suits LDLT.
    const Eigen::VectorXd x = P.ldlt().solve(b);
    for (int t = 0; t < T; ++t) EXPECT_NEAR(band(t, d), x[t], 1e-4 * std::max(1.0, std::abs(x[t]))) << d << "," << t;
  }
}

TEST(Generation, UnsolvableDimensionTakesItsMeansAndIsLogged) {
  for (Solver solver : {Solver::Sparse, Solver::Band}) {
    Stream s(10, 2, [](int t, int d) { return float(t * (d + 1)); });
    // Taken before the variances are spoilt, as the reference for the dimension that stays
    // solvable.
    const Matrix clean = Generator(solver).Generation(s.means, s.variances, 2);
    s.variances(4, 1) = 0.0f;   // dimension 1: zero static variance
    s.variances(6, 1) = -1.0f;  // and a negative one
    LogCapture log("param_generation");
    const Matrix x = Generator(solver).Generation(s.means, s.variances, 2);
    for (int t = 0; t < 10; ++t) {
      // Compared exactly: the failure of dimension 1 must not change dimension 0 even by a
      // rounding error, and dimension 1 must be its static means unaltered.
      EXPECT_EQ(x(t, 0), clean(t, 0)) << t;
      EXPECT_EQ(x(t, 1), s.means(t, 1)) << t;
    }
    EXPECT_NE(log.Text().find("Parameter generation failed for dimension 1 of 2"), std::string::npos) << log.Text();
  }
}

}  // namespace
