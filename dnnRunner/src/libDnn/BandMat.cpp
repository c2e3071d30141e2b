/*
 * Builds band matrices from coefficient tables and solves symmetric positive-definite systems
 * along two separate routes. On the sparse route, toSparseMatrix unpacks a band table into the
 * form that TrySolveH factorises, and SolveH wraps TrySolveH. SolveSymmetricBand is the dense
 * route: it factorises a lower-band table in place and shares no code with the others. No state is
 * kept between calls.
 */
#include "BandMat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>

namespace Dnn::BandMat {

BandMatrix ConstructBandMatrix(int l, int u, const Table& table) {
  BandMatrix band;
  band.coeffs = table;  // row-major to column-major copy
  band.rows = table.cols();
  band.supers = u;
  band.subs = l;
  return band;
}

BandMatrix Zero(int l, int u, int n) { return ConstructBandMatrix(l, u, Table::Zero(l + u + 1, n)); }

SparseMatrix toSparseMatrix(const BandMatrix& a) {
  const Eigen::Index rows = a.rows;
  const Eigen::Index cols = a.cols();
  const Eigen::Index u = a.supers;
  std::vector<Eigen::Triplet<float, int>> entries;
  entries.reserve(static_cast<size_t>(cols * (a.supers + a.subs + 1)));
  for (Eigen::Index k = 0; k < std::min(rows, cols); ++k) entries.emplace_back(int(k), int(k), a.coeffs(u, k));
  for (Eigen::Index i = 1; i <= a.supers; ++i) {
    for (Eigen::Index k = 0; k < std::min(rows, cols - i); ++k) {
      // With u = 2, i = 1 and k = 0, element (0, 1) is read from table row 1, column 1.
      entries.emplace_back(int(k), int(k + i), a.coeffs(u - i, k + i));
    }
  }
  for (Eigen::Index i = 1; i <= a.subs; ++i) {
    for (Eigen::Index k = 0; k < std::min(cols, rows - i); ++k) {
      entries.emplace_back(int(k + i), int(k), a.coeffs(u + i, k));
    }
  }
  SparseMatrix sparse(rows, cols);
  // Triplets keep explicit zeros: the pattern is the whole band.
  sparse.setFromTriplets(entries.begin(), entries.end());
  return sparse;
}

std::optional<Vector> TrySolveH(const SparseMatrix& a, const Vector& b) {
  Eigen::SimplicialLLT<SparseMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> solver;
  solver.compute(a);
  if (solver.info() != Eigen::Success) return std::nullopt;
  Vector x = solver.solve(b);
  // The finite check catches a solution that overflowed although the solver reported success.
  if (solver.info() != Eigen::Success || !x.allFinite()) return std::nullopt;
  return x;
}

Vector SolveH(const SparseMatrix& a, const Vector& b) {
  if (auto x = TrySolveH(a, b)) return *x;
  return Vector::Zero(a.rows());
}

bool SolveSymmetricBand(Eigen::MatrixXf& lower, Vector& x) {
  const Eigen::Index n = lower.cols();
  const Eigen::Index w = lower.rows() - 1;
  if (w < 0 || x.size() != n) return false;
  float* L = lower.data();
  const Eigen::Index ld = lower.rows();
  // L(i, j) for j <= i <= j + w lives at L[(i - j) + j * ld].
  auto at = [&](Eigen::Index i, Eigen::Index j) -> float& { return L[(i - j) + j * ld]; };

  for (Eigen::Index j = 0; j < n; ++j) {
    float d = at(j, j);
    for (Eigen::Index k = std::max<Eigen::Index>(0, j - w); k < j; ++k) d -= at(j, k) * at(j, k);
    // The negated comparison also refuses NaN, which d <= 0 would let through. Earlier columns
    // already hold the factor by then, so the matrix is spoilt on failure too.
    if (!(d > 0.0f) || !std::isfinite(d)) return false;
    const float diagonal = std::sqrt(d);
    at(j, j) = diagonal;
    const Eigen::Index last = std::min(n - 1, j + w);
    for (Eigen::Index i = j + 1; i <= last; ++i) {
      float s = at(i, j);
      // Factor cells left of column i - w are zero and not stored, hence the start. With w = 2, i
      // = 5 and j = 4, only k = 3 contributes.
      for (Eigen::Index k = std::max<Eigen::Index>(0, i - w); k < j; ++k) s -= at(i, k) * at(j, k);
      at(i, j) = s / diagonal;
    }
  }
  // L y = b, then L^T x = y.
  for (Eigen::Index j = 0; j < n; ++j) {
    float s = x[j];
    for (Eigen::Index k = std::max<Eigen::Index>(0, j - w); k < j; ++k) s -= at(j, k) * x[k];
    x[j] = s / at(j, j);
  }
  // Runs from the last row up, because x[j] needs the finished x[i] below it. Row j of L^T is
  // column j of L, hence at(i, j).
  for (Eigen::Index j = n - 1; j >= 0; --j) {
    float s = x[j];
    const Eigen::Index last = std::min(n - 1, j + w);
    for (Eigen::Index i = j + 1; i <= last; ++i) s -= at(i, j) * x[i];
    x[j] = s / at(j, j);
  }
  return x.allFinite();
}

}  // namespace Dnn::BandMat
