// The layers' matrix product built for AVX2+FMA; only called after the
// run-time check in Gemm.cpp.
//
// This unit is compiled with -mavx2 -mfma. Templates it instantiates would be
// emitted as weak symbols and the linker may keep any one copy of a weak
// symbol, so an AVX2 copy of an Eigen template could replace the baseline one
// used elsewhere. The matrix library is therefore compiled here under a
// namespace name of its own, and this unit includes nothing else that
// instantiates templates: its only outside symbol is GemmBiasAvx2.
#define Eigen TalvexEigenAvx2
#include <Eigen/Core>
#undef Eigen

namespace Dnn::Kernels {

void GemmBiasAvx2(const float* a, long m, long k, const float* b, long n, const float* bias,
                  float* c) {
  namespace E = ::TalvexEigenAvx2;
  using Matrix = E::Matrix<float, E::Dynamic, E::Dynamic, E::RowMajor>;
  using RowVector = E::Matrix<float, 1, E::Dynamic, E::RowMajor>;
  E::Map<Matrix> out(c, m, n);
  if (m == 0 || n == 0) return;
  if (k == 0) {
    out.setZero();
  } else {
    out.noalias() = E::Map<const Matrix>(a, m, k) * E::Map<const Matrix>(b, k, n);
  }
  if (bias) out.rowwise() += E::Map<const RowVector>(bias, n);
}

}  // namespace Dnn::Kernels
