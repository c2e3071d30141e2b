// The layers' matrix product built for AVX2+FMA; only called after the
// run-time check in Gemm.cpp.
//
// This unit is compiled with -mavx2 -mfma. Templates it instantiates would be
// emitted as weak symbols and the linker may keep any one copy of a weak
// symbol, so an AVX2 copy of an Eigen template could replace the baseline one
// used elsewhere. The matrix library is therefore compiled here under a
// namespace name of its own, and this unit instantiates no other templates:
// its only outside symbol is GemmBiasAvx2.
#define Eigen TalvexEigenAvx2
#include <Eigen/Core>
#undef Eigen

#define GEMM_EIGEN TalvexEigenAvx2
#include "GemmBody.inc"
#undef GEMM_EIGEN

namespace Dnn::Kernels {

void GemmBiasAvx2(const float* a, long m, long k, const float* b, long n, const float* bias,
                  float* c) {
  GemmBiasBody(a, m, k, b, n, bias, c);
}

}  // namespace Dnn::Kernels
