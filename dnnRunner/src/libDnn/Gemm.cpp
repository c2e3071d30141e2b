#include "Gemm.h"

#include <Eigen/Core>

namespace Dnn::Kernels {
namespace {

using MatrixMap = Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;
using OutMap = Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>;
using BiasMap = Eigen::Map<const Eigen::Matrix<float, 1, Eigen::Dynamic, Eigen::RowMajor>>;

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
  OutMap out(c, m, n);
  if (m == 0 || n == 0) return;
  if (k == 0) {
    out.setZero();
  } else {
    out.noalias() = MatrixMap(a, m, k) * MatrixMap(b, k, n);
  }
  if (bias) out.rowwise() += BiasMap(bias, n);
}

void GemmBias(const float* a, long m, long k, const float* b, long n, const float* bias, float* c) {
  static const GemmFunction gemm = PickGemm();
  gemm(a, m, k, b, n, bias, c);
}

}  // namespace Dnn::Kernels
