// AVX2+FMA versions of the Lpcvox vector kernels. Only the functions marked
// with the target attribute use AVX2, so this unit links into programs that
// run on any x86-64 processor; the set is handed out only when the processor
// reports both AVX2 and FMA.
#include <immintrin.h>

#include <algorithm>

#include "nnet.h"

#define LPC_AVX2 __attribute__((target("avx2,fma")))

namespace {

LPC_AVX2 inline __m256 exp8FromLog2(__m256 y) {
  y = _mm256_min_ps(_mm256_set1_ps(50.0f), _mm256_max_ps(_mm256_set1_ps(-50.0f), y));
  const __m256 whole = _mm256_floor_ps(y);
  const __m256i i = _mm256_cvtps_epi32(whole);
  const __m256 f = _mm256_sub_ps(y, whole);
  __m256 p = _mm256_fmadd_ps(_mm256_set1_ps(0.078024521f), f, _mm256_set1_ps(0.22606716f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(0.69583356f));
  p = _mm256_fmadd_ps(p, f, _mm256_set1_ps(0.9999252f));
  __m256i bits = _mm256_add_epi32(_mm256_castps_si256(p), _mm256_slli_epi32(i, 23));
  bits = _mm256_and_si256(bits, _mm256_set1_epi32(0x7fffffff));
  return _mm256_castsi256_ps(bits);
}

LPC_AVX2 void avx2Tanh(float* y, const float* x, int n) {
  int i = 0;
  const __m256 one = _mm256_set1_ps(1.0f);
  for (; i + 8 <= n; i += 8) {
    const __m256 e = exp8FromLog2(_mm256_mul_ps(_mm256_loadu_ps(x + i), _mm256_set1_ps(2.885390043258667f)));
    _mm256_storeu_ps(y + i, _mm256_mul_ps(_mm256_sub_ps(e, one), _mm256_rcp_ps(_mm256_add_ps(e, one))));
  }
  if (i < n) lpc__scalar_kernels()->vec_tanh(y + i, x + i, n - i);
}

LPC_AVX2 void avx2Sigmoid(float* y, const float* x, int n) {
  int i = 0;
  const __m256 one = _mm256_set1_ps(1.0f);
  for (; i + 8 <= n; i += 8) {
    const __m256 e = exp8FromLog2(_mm256_mul_ps(_mm256_loadu_ps(x + i), _mm256_set1_ps(1.442695f)));
    _mm256_storeu_ps(y + i, _mm256_mul_ps(e, _mm256_rcp_ps(_mm256_add_ps(one, e))));
  }
  if (i < n) lpc__scalar_kernels()->vec_sigmoid(y + i, x + i, n - i);
}

LPC_AVX2 void avx2Exp(float* y, const float* x, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_ps(y + i, exp8FromLog2(_mm256_mul_ps(_mm256_loadu_ps(x + i), _mm256_set1_ps(1.442695f))));
  if (i < n) lpc__scalar_kernels()->vec_exp(y + i, x + i, n - i);
}

// Sixteen outputs stay in two registers while the columns go by, so each
// weight is loaded once. Up to four such groups of sixteen rows run side by
// side to keep the multiply-add units busy; every output still sums its
// columns in increasing order, so the result does not depend on the grouping.
template <int G>
LPC_AVX2 inline void sgemvRowGroups(float* out, const float* weights, int cols, int colStride, const float* x) {
  __m256 acc[2 * G];
#pragma GCC unroll 8
  for (int g = 0; g < 2 * G; g++) acc[g] = _mm256_loadu_ps(out + 8 * g);
  const float* w = weights;
  for (int j = 0; j < cols; j++, w += colStride) {
    const __m256 xj = _mm256_broadcast_ss(x + j);
#pragma GCC unroll 8
    for (int g = 0; g < 2 * G; g++) acc[g] = _mm256_fmadd_ps(_mm256_loadu_ps(w + 8 * g), xj, acc[g]);
  }
#pragma GCC unroll 8
  for (int g = 0; g < 2 * G; g++) _mm256_storeu_ps(out + 8 * g, acc[g]);
}

LPC_AVX2 void avx2SgemvAccum(float* out, const float* weights, int rows, int cols, int colStride, const float* x) {
  if (rows % 16 != 0) {
    lpc__scalar_kernels()->sgemv_accum(out, weights, rows, cols, colStride, x);
    return;
  }
  int i = 0;
  for (; i + 64 <= rows; i += 64) sgemvRowGroups<4>(out + i, weights + i, cols, colStride, x);
  switch ((rows - i) / 16) {
    case 3: sgemvRowGroups<3>(out + i, weights + i, cols, colStride, x); break;
    case 2: sgemvRowGroups<2>(out + i, weights + i, cols, colStride, x); break;
    case 1: sgemvRowGroups<1>(out + i, weights + i, cols, colStride, x); break;
    default: break;
  }
}

// Block-sparse product, four groups of sixteen rows side by side while all
// four have columns left, then each group's remaining columns alone. Each
// output still takes its columns in the listed order.
LPC_AVX2 void avx2SparseAccum16(float* out, const float* weights, int rows, const int* idx, const float* x) {
  const int groups = rows / 16;
  int group = 0;
  for (; group + 4 <= groups; group += 4) {
    const int* cols[4];
    const float* w[4];
    int count[4];
    for (int g = 0; g < 4; g++) {
      count[g] = *idx;
      cols[g] = idx + 1;
      w[g] = weights;
      idx += 1 + count[g];
      weights += 16 * count[g];
    }
    __m256 acc[8];
#pragma GCC unroll 8
    for (int g = 0; g < 8; g++) acc[g] = _mm256_loadu_ps(out + 16 * group + 8 * g);
    const int common = std::min(std::min(count[0], count[1]), std::min(count[2], count[3]));
    for (int k = 0; k < common; k++) {
#pragma GCC unroll 4
      for (int g = 0; g < 4; g++) {
        const __m256 xj = _mm256_broadcast_ss(x + cols[g][k]);
        acc[2 * g] = _mm256_fmadd_ps(_mm256_loadu_ps(w[g] + 16 * k), xj, acc[2 * g]);
        acc[2 * g + 1] = _mm256_fmadd_ps(_mm256_loadu_ps(w[g] + 16 * k + 8), xj, acc[2 * g + 1]);
      }
    }
#pragma GCC unroll 4
    for (int g = 0; g < 4; g++) {
      __m256 a0 = acc[2 * g];
      __m256 a1 = acc[2 * g + 1];
      for (int k = common; k < count[g]; k++) {
        const __m256 xj = _mm256_broadcast_ss(x + cols[g][k]);
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(w[g] + 16 * k), xj, a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(w[g] + 16 * k + 8), xj, a1);
      }
      _mm256_storeu_ps(out + 16 * (group + g), a0);
      _mm256_storeu_ps(out + 16 * (group + g) + 8, a1);
    }
  }
  for (; group < groups; group++) {
    float* y = out + 16 * group;
    __m256 acc0 = _mm256_loadu_ps(y);
    __m256 acc1 = _mm256_loadu_ps(y + 8);
    const int columns = *idx++;
    for (int k = 0; k < columns; k++, weights += 16) {
      const __m256 xj = _mm256_broadcast_ss(x + *idx++);
      acc0 = _mm256_fmadd_ps(_mm256_loadu_ps(weights), xj, acc0);
      acc1 = _mm256_fmadd_ps(_mm256_loadu_ps(weights + 8), xj, acc1);
    }
    _mm256_storeu_ps(y, acc0);
    _mm256_storeu_ps(y + 8, acc1);
  }
}

const lpc__kernel_set kAvx2Kernels = {
    "avx2", avx2SgemvAccum, avx2SparseAccum16, avx2Tanh, avx2Sigmoid, avx2Exp,
};

}  // namespace

const lpc__kernel_set* lpc__avx2_kernels() {
  static const bool supported = [] {
    __builtin_cpu_init();  // may run before the runtime's own initialiser
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return supported ? &kAvx2Kernels : nullptr;
}
