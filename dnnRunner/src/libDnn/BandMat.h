// Band matrices and the symmetric positive-definite solves of parameter
// generation.
//
// A band matrix keeps its band in a coefficient table of l + u + 1 rows and
// one column per matrix column (the general-band layout of LAPACK): element
// (r, c) is table(u + r - c, c) for -u <= r - c <= l, every other element is
// zero. Table row u is the main diagonal, row u - i the i-th superdiagonal,
// row u + i the i-th subdiagonal; cells standing outside the n x n matrix are
// never read.
#pragma once

#include <optional>

#include <Eigen/Core>
#include <Eigen/SparseCore>

namespace Dnn::BandMat {

using Table = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using SparseMatrix = Eigen::SparseMatrix<float, Eigen::ColMajor, int>;
using Vector = Eigen::VectorXf;

struct BandMatrix {
  Eigen::MatrixXf coeffs;    // column-major table, l + u + 1 rows
  Eigen::Index rows = 0;     // n; equal to coeffs.cols() here
  Eigen::Index supers = 0;   // upper bandwidth u
  Eigen::Index subs = 0;     // lower bandwidth l
  Eigen::Index cols() const { return coeffs.cols(); }
};

// n x n band matrix (n = the table's column count) with lower bandwidth l
// and upper bandwidth u over a copy of the table.
BandMatrix ConstructBandMatrix(int l, int u, const Table& table);
// All-zero n x n band matrix with bandwidths l and u.
BandMatrix Zero(int l, int u, int n);
// The same matrix in sparse form; every position of the band is an entry,
// zero coefficients included, so the pattern depends on the bandwidths only.
SparseMatrix toSparseMatrix(const BandMatrix& a);

// Solves a x = b for a symmetric positive-definite a of which only the lower
// triangle is read (sparse Cholesky with an approximate-minimum-degree
// ordering). On a failed factorisation (a not positive definite, or values
// that are not finite) the result is all zeros; use TrySolveH to tell.
Vector SolveH(const SparseMatrix& a, const Vector& b);
// The same; nothing when the factorisation fails or the solution is not finite.
std::optional<Vector> TrySolveH(const SparseMatrix& a, const Vector& b);

// Solves a x = b for a symmetric positive-definite band matrix a given by its
// lower band: lower(i, j) = a(j + i, j), i = 0 (main diagonal) to w (w-th
// subdiagonal), one column per matrix column; cells outside the matrix are
// ignored. Banded Cholesky, linear in n. lower is overwritten by the factor
// and x holds b on entry and the solution on return. Returns false when a
// is not positive definite or the solution is not finite (x is then unusable).
bool SolveSymmetricBand(Eigen::MatrixXf& lower, Vector& x);

}  // namespace Dnn::BandMat
