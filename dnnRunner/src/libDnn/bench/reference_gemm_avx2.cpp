// Plain matrix-library product built for AVX2+FMA: the benchmark's measure
// of what this machine's matrix code reaches. Compiled under a namespace
// name of its own for the reason given in GemmAvx2.cpp.
#define Eigen BenchEigenAvx2
#include <Eigen/Core>
#undef Eigen

void ReferenceGemmAvx2(const float* a, long m, long k, const float* b, long n, float* c) {
  namespace E = ::BenchEigenAvx2;
  using Matrix = E::Matrix<float, E::Dynamic, E::Dynamic, E::RowMajor>;
  E::Map<Matrix>(c, m, n).noalias() = E::Map<const Matrix>(a, m, k) * E::Map<const Matrix>(b, k, n);
}
