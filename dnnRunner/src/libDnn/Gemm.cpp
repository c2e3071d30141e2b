/*
 * Chooses between two builds of the layers' matrix product by asking the processor on first use,
 * then sends later GemmBias calls through the kept function pointer.
 */
#include "Gemm.h"

#include <Eigen/Core>

#define GEMM_EIGEN Eigen
#include "GemmBody.inc"
#undef GEMM_EIGEN

namespace Dnn::Kernels {
namespace {

using GemmFunction = void (*)(const float*, long, long, const float*, long, const float*, float*);

GemmFunction PickGemm() { return CpuHasAvx2Fma() ? &GemmBiasAvx2 : &GemmBiasBaseline; }

}  // namespace

bool CpuHasAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool GemmUsesAvx2() {
  static const bool avx2 = CpuHasAvx2Fma();
  return avx2;
}

void GemmBiasBaseline(const float* a, long m, long k, const float* b, long n, const float* bias,
                      float* c) {
  GemmBiasBody(a, m, k, b, n, bias, c);
}

void GemmBias(const float* a, long m, long k, const float* b, long n, const float* bias, float* c) {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const GemmFunction gemm = PickGemm();
  gemm(a, m, k, b, n, bias, c);
}

}  // namespace Dnn::Kernels
