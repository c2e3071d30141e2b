// Dense single-precision products of the network layers.
//
// All matrices are row-major and contiguous (leading dimension = columns).
// The product runs on the OpenMP worker pool unless the caller is already
// inside a parallel region. The build for AVX2+FMA is chosen at run time
// when the processor has both; otherwise the baseline build runs. The two
// agree to float rounding (about 1e-6 relative), not bit for bit.
#pragma once

namespace Dnn::Kernels {

// c (m x n) = a (m x k) * b (k x n), plus bias (n values) on every row when
// bias is not null. c must not overlap a, b or bias.
void GemmBias(const float* a, long m, long k, const float* b, long n, const float* bias, float* c);

// The two builds behind GemmBias, for tests and benchmarks. GemmBiasAvx2
// must only be called when CpuHasAvx2Fma() is true.
void GemmBiasBaseline(const float* a, long m, long k, const float* b, long n, const float* bias,
                      float* c);
void GemmBiasAvx2(const float* a, long m, long k, const float* b, long n, const float* bias,
                  float* c);
bool CpuHasAvx2Fma();
// True when GemmBias runs the AVX2+FMA build.
bool GemmUsesAvx2();

}  // namespace Dnn::Kernels
