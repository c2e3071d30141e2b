// Band matrices, their sparse form and the two solvers.
#include <random>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "BandMat.h"

namespace {

using namespace Dnn::BandMat;

// Entries that the sparse matrix does not store come out as 0.
Eigen::MatrixXf Dense(const SparseMatrix& s) { return Eigen::MatrixXf(s); }

TEST(BandMatrix, SparseFormFollowsTheStorageRule) {
  struct Case {
    int l, u, n;
    Eigen::Index entries;
  };
  // Entry counts are the diagonal lengths added up. For l = 2, u = 1, n = 5 that is 5 on the
  // diagonal, 4 + 3 below and 4 above, 16 in all.
  const Case cases[] = {{1, 1, 4, 10}, {0, 0, 5, 5}, {2, 1, 5, 16}, {0, 2, 3, 6}, {1, 1, 1, 1}, {1, 1, 0, 0}};
  for (const Case& c : cases) {
    Table table(c.l + c.u + 1, c.n);
    // All values differ, so an entry in the wrong place is noticed. The table corners that lie
    // outside the matrix are filled too and must not appear.
    for (Eigen::Index i = 0; i < table.size(); ++i) table.data()[i] = float(i + 1);
    if (c.n > 0) table(c.u, 0) = 0.0f;  // a zero coefficient is still an entry
    const BandMatrix band = ConstructBandMatrix(c.l, c.u, table);
    EXPECT_EQ(band.rows, c.n);
    EXPECT_EQ(band.subs, c.l);
    EXPECT_EQ(band.supers, c.u);
    const SparseMatrix sparse = toSparseMatrix(band);
    EXPECT_EQ(sparse.rows(), c.n);
    EXPECT_EQ(sparse.cols(), c.n);
    EXPECT_EQ(sparse.nonZeros(), c.entries) << c.l << " " << c.u << " " << c.n;
    const Eigen::MatrixXf dense = Dense(sparse);
    for (int r = 0; r < c.n; ++r) {
      for (int col = 0; col < c.n; ++col) {
        // Entry (r, col) sits in table row u + r - col of the same column. With u = 1, entry (2,
        // 1) is table(2, 1) and the diagonal is row 1.
        const int offset = r - col;
        const float expected = (offset >= -c.u && offset <= c.l) ? table(c.u + offset, col) : 0.0f;
        EXPECT_EQ(dense(r, col), expected) << r << "," << col;
      }
    }
  }
  // A 3 x 1 table with l = u = 1 is the 1 x 1 matrix of its middle entry.
  Table one(3, 1);
  one << 7, 8, 9;
  EXPECT_EQ(Dense(toSparseMatrix(ConstructBandMatrix(1, 1, one))), Eigen::MatrixXf::Constant(1, 1, 8.0f));
  EXPECT_EQ(Dense(toSparseMatrix(ConstructBandMatrix(0, 0, Table::Ones(1, 6)))), Eigen::MatrixXf::Identity(6, 6));
  const BandMatrix zero = Zero(1, 2, 4);
  EXPECT_EQ(zero.coeffs.rows(), 4);
  // Stored zeros count: 4 on the diagonal, 3 below, then 3 and 2 above, 12 in all.
  EXPECT_EQ(toSparseMatrix(zero).nonZeros(), 4 + 3 + 2 + 3);
}

TEST(BandMatrix, SparseSolverReadsTheLowerTriangle) {
  const Vector b = Vector::LinSpaced(5, -2.0f, 3.0f);
  const SparseMatrix identity = toSparseMatrix(ConstructBandMatrix(0, 0, Table::Ones(1, 5)));
  EXPECT_TRUE(SolveH(identity, b).isApprox(b));

  Table diagonal(1, 5);
  diagonal << 1, 2, 4, 8, 0.5;
  const Vector x = SolveH(toSparseMatrix(ConstructBandMatrix(0, 0, diagonal)), b);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(x[i], b[i] / diagonal(0, i));

  // Upper triangle full of nonsense: only the lower one counts.
  Eigen::MatrixXf spd(3, 3);
  spd << 4, 1, 0, 1, 3, 1, 0, 1, 2;
  Eigen::MatrixXf skewed = spd;
  skewed(0, 1) = 100;
  skewed(1, 2) = -50;
  skewed(0, 2) = 7;
  const Vector rhs = Vector::Constant(3, 1.0f);
  const Vector expected = spd.ldlt().solve(rhs);
  EXPECT_TRUE(SolveH(skewed.sparseView(0, 0), rhs).isApprox(expected, 1e-5f));

  // Not positive definite: no solution, zeros from SolveH.
  Eigen::MatrixXf indefinite(2, 2);
  indefinite << 1, 0, 0, -1;
  // TrySolveH reports the failure as an empty optional. SolveH turns it into zeros, which look the
  // same as a true zero solution, so use the former where the difference matters.
  EXPECT_FALSE(TrySolveH(indefinite.sparseView(), Vector::Ones(2)).has_value());
  EXPECT_EQ(SolveH(indefinite.sparseView(), Vector::Ones(2)), Vector::Zero(2));
}

TEST(BandMatrix, BandSolverAgreesWithTheSparseSolver) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int n : {1, 2, 3, 7, 200}) {
    // w is the number of diagonals below the main one. It may reach or exceed n, as for n = 1 and
    // w = 2, where whole table rows lie outside the matrix.
    for (int w : {0, 1, 2}) {
      // A random diagonally dominant symmetric band matrix.
      Eigen::MatrixXf dense = Eigen::MatrixXf::Zero(n, n);
      for (int j = 0; j < n; ++j)
        for (int i = j + 1; i <= std::min(n - 1, j + w); ++i) dense(i, j) = dense(j, i) = u(random);
      // A row has at most 2w other entries, each of magnitude 1 or less, so a diagonal of at least
      // 2w + 1 outweighs them. That makes the matrix positive definite and lets the test demand
      // that the solver succeeds.
      for (int j = 0; j < n; ++j) dense(j, j) = 2.0f * w + 1.0f + std::abs(u(random));
      // Lower band storage: row i of column j holds entry (j + i, j), so row 0 is the diagonal.
      // Slots past the last matrix row are set to 0.
      Eigen::MatrixXf lower(w + 1, n);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= w; ++i) lower(i, j) = j + i < n ? dense(j + i, j) : 0.0f;
      Vector b(n);
      for (int i = 0; i < n; ++i) b[i] = u(random);
      // The solver works in place: x goes in as the right-hand side and comes out as the solution.
      // b is kept for the sparse solver.
      Vector x = b;
      ASSERT_TRUE(SolveSymmetricBand(lower, x)) << n << " " << w;
      const Vector sparse = SolveH(dense.sparseView(), b);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], sparse[i], 1e-4f * std::max(1.0f, std::abs(sparse[i])));
    }
  }
  Eigen::MatrixXf notDefinite(2, 3);
  // Row 0 is the diagonal 1, -1, 1, so the second pivot is negative and the solver must return
  // false.
  notDefinite << 1, -1, 1, 0, 0, 0;
  Vector x = Vector::Ones(3);
  EXPECT_FALSE(SolveSymmetricBand(notDefinite, x));
  // A system of order 0 counts as solved, whatever the number of band rows.
  Eigen::MatrixXf empty(3, 0);
  Vector none(0);
  EXPECT_TRUE(SolveSymmetricBand(empty, none));
}

}  // namespace
