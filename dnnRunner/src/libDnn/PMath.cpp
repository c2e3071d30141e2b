#include "PMath.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include <immintrin.h>
#include <omp.h>

namespace PMath::cwise {
namespace {

// Below this many elements a row-vector kernel stays on the caller's thread:
// the LSTM recurrence calls these kernels several times per frame on vectors
// of a few hundred values, where a fork and join costs more than the work.
constexpr Eigen::Index kParallelMinElements = 1 << 15;

inline float Logistic(float x) { return 1.0f / (std::exp(-x) + 1.0f); }
// NaN is not <= 0 and passes through; -0 becomes +0.
inline float Rectify(float x) { return x <= 0.0f ? 0.0f : x; }

// Coefficients of the rational tanh approximation (odd numerator of degree
// 13, even denominator of degree 6), valid on [-9, 9].
constexpr float kA13 = -2.7607684e-16f;
constexpr float kA11 = 2.000188e-13f;
constexpr float kA9 = -8.604672e-11f;
constexpr float kA7 = 5.1222973e-8f;
constexpr float kA5 = 1.48572235e-5f;
constexpr float kA3 = 6.3726195e-4f;
constexpr float kA1 = 4.8935246e-3f;
constexpr float kB6 = 1.1982584e-6f;
constexpr float kB4 = 1.1853471e-4f;
constexpr float kB2 = 2.2684347e-3f;
constexpr float kB0 = 4.893525e-3f;
constexpr float kTanhClamp = 9.0f;

inline float FastTanh(float x) {
  if (x > kTanhClamp) x = kTanhClamp;
  else if (x < -kTanhClamp) x = -kTanhClamp;  // NaN passes both tests unchanged
  const float s = x * x;
  float p = kA13;
  p = p * s + kA11;
  p = p * s + kA9;
  p = p * s + kA7;
  p = p * s + kA5;
  p = p * s + kA3;
  p = p * s + kA1;
  const float num = x * p;
  float q = kB6;
  q = q * s + kB4;
  q = q * s + kB2;
  q = q * s + kB0;
  return num / q;
}

inline __m128 FastTanh4(__m128 x) {
  // min/max return their second operand when either is NaN: NaN passes.
  x = _mm_min_ps(_mm_set1_ps(kTanhClamp), x);
  x = _mm_max_ps(_mm_set1_ps(-kTanhClamp), x);
  const __m128 s = _mm_mul_ps(x, x);
  __m128 p = _mm_set1_ps(kA13);
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kA11));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kA9));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kA7));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kA5));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kA3));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(kA1));
  const __m128 num = _mm_mul_ps(x, p);
  __m128 q = _mm_set1_ps(kB6);
  q = _mm_add_ps(_mm_mul_ps(q, s), _mm_set1_ps(kB4));
  q = _mm_add_ps(_mm_mul_ps(q, s), _mm_set1_ps(kB2));
  q = _mm_add_ps(_mm_mul_ps(q, s), _mm_set1_ps(kB0));
  // Approximate reciprocal refined by one Newton step: r' = r (2 - q r).
  __m128 r = _mm_rcp_ps(q);
  r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(q, r)));
  return _mm_mul_ps(num, r);
}

template <class F>
RowVector ApplyToElements(const RowVector& x, F f) {
  RowVector out(x.size());
  const float* in = x.data();
  float* o = out.data();
  const Eigen::Index n = x.size();
  if (n < kParallelMinElements) {
    for (Eigen::Index i = 0; i < n; ++i) o[i] = f(in[i]);
    return out;
  }
#pragma omp parallel for schedule(static)
  for (Eigen::Index i = 0; i < n; ++i) o[i] = f(in[i]);
  return out;
}

// Row loop of the matrix kernels that honour the stop check; out may be in.
// An exception of the stop check (including an empty one) must not leave the
// parallel region: the first one is kept and raised on the caller's thread.
template <class F>
void ApplyToRows(const float* in, float* out, Eigen::Index rows, Eigen::Index cols,
                 const std::function<bool()>& stop, F f) {
  if (!stop) throw std::bad_function_call();
  std::exception_ptr failure;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (Eigen::Index r = 0; r < rows; ++r) {
#pragma omp cancellation point for
      bool stopped = false;
      try {
        stopped = stop();
      } catch (...) {
#pragma omp critical(pmath_stop_failure)
        if (!failure) failure = std::current_exception();
      }
#pragma omp cancel for if (stopped)
      const float* i = in + r * cols;
      float* o = out + r * cols;
      for (Eigen::Index c = 0; c < cols; ++c) o[c] = f(i[c]);
    }
  }
  if (failure) std::rethrow_exception(failure);
}

template <class F>
Matrix ApplyToRows(const Matrix& x, const std::function<bool()>& stop, F f) {
  if (!stop) throw std::bad_function_call();
  Matrix out(x.rows(), x.cols());
  ApplyToRows(x.data(), out.data(), x.rows(), x.cols(), stop, f);
  return out;
}

// out may be in.
void FastTanh(const float* in, float* out, Eigen::Index n) {
  Eigen::Index i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, FastTanh4(_mm_loadu_ps(in + i)));
  for (; i < n; ++i) out[i] = FastTanh(in[i]);
}

}  // namespace

template <>
RowVector tanh<RowVector>(const RowVector& x, const std::function<bool()>&) {
  return ApplyToElements(x, [](float v) { return std::tanh(v); });
}

template <>
RowVector sigmoid<RowVector>(const RowVector& x, const std::function<bool()>&) {
  return ApplyToElements(x, Logistic);
}

template <>
RowVector mul<RowVector>(const RowVector& a, const RowVector& b) {
  if (a.size() != b.size()) {
    throw std::runtime_error("Failed to multiply incompatible vectors: (" + std::to_string(a.size()) +
                             ",) vs. (" + std::to_string(b.size()) + ",).");
  }
  RowVector out(a.size());
  const float* pa = a.data();
  const float* pb = b.data();
  float* o = out.data();
  const Eigen::Index n = a.size();
  if (n < kParallelMinElements) {
    for (Eigen::Index i = 0; i < n; ++i) o[i] = pa[i] * pb[i];
    return out;
  }
#pragma omp parallel for schedule(static)
  for (Eigen::Index i = 0; i < n; ++i) o[i] = pa[i] * pb[i];
  return out;
}

template <>
Matrix relu<Matrix>(const Matrix& x, const std::function<bool()>& stop) {
  return ApplyToRows(x, stop, Rectify);
}

template <>
Matrix sigmoid<Matrix>(const Matrix& x, const std::function<bool()>& stop) {
  return ApplyToRows(x, stop, Logistic);
}

template <>
Matrix tanh<Matrix>(const Matrix& x, const std::function<bool()>&) {
  Matrix out(x.rows(), x.cols());
  FastTanh(x.data(), out.data(), x.size());
  return out;
}

void tanhInPlace(Matrix& x, const std::function<bool()>&) { FastTanh(x.data(), x.data(), x.size()); }

void reluInPlace(Matrix& x, const std::function<bool()>& stop) {
  ApplyToRows(x.data(), x.data(), x.rows(), x.cols(), stop, Rectify);
}

void sigmoidInPlace(Matrix& x, const std::function<bool()>& stop) {
  ApplyToRows(x.data(), x.data(), x.rows(), x.cols(), stop, Logistic);
}

}  // namespace PMath::cwise
