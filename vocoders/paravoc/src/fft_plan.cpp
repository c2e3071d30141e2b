// FFT plans over an in-place radix-4 decimation-in-time kernel (with one
// radix-2 stage first for odd powers of two). Real transforms of n points run
// as complex transforms of n/2 points with a split step before or after.
#include "fft_plan.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

namespace {

constexpr double kTwoPi = 6.283185307179586;

bool isPowerOfTwo(long long n) { return n > 0 && (n & (n - 1)) == 0; }

int log2Exact(int n) {
  int p = 0;
  while ((1 << p) < n) ++p;
  return p;
}

// Doubles of twiddles the complex kernel needs for n points: six per butterfly
// column of every radix-4 stage wider than 4.
long long complexTwiddleCount(int n) {
  long long count = 0;
  int length = (log2Exact(n) % 2 == 1) ? 8 : 4;
  for (; length <= n; length *= 4)
    if (length > 4) count += 6LL * (length / 4);
  return count;
}

// Fills twiddles for the forward sign, e^(+2 pi i m / L), stage by stage.
void buildComplexTwiddles(int n, double* w) {
  int length = (log2Exact(n) % 2 == 1) ? 8 : 4;
  for (; length <= n; length *= 4) {
    if (length == 4) continue;
    const int quarter = length / 4;
    const double step = kTwoPi / length;
    for (int j = 0; j < quarter; ++j) {
      for (int m = 1; m <= 3; ++m) {
        const double angle = step * (m * j);
        *w++ = std::cos(angle);
        *w++ = std::sin(angle);
      }
    }
  }
}

void buildBitReversal(int n, int32_t* ip) {
  const int bits = log2Exact(n);
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    ip[i] = r;
  }
}

// In-place transform of n interleaved complex values already in bit-reversed
// order. Forward: e^(+2 pi i jk/n); otherwise e^(-2 pi i jk/n).
template <bool Forward>
void complexKernel(double* a, int n, const double* w) {
  if (n < 2) return;
  int length;
  if (log2Exact(n) % 2 == 1) {
    for (int i = 0; i < 2 * n; i += 4) {
      const double r0 = a[i], i0 = a[i + 1], r1 = a[i + 2], i1 = a[i + 3];
      a[i] = r0 + r1;
      a[i + 1] = i0 + i1;
      a[i + 2] = r0 - r1;
      a[i + 3] = i0 - i1;
    }
    length = 8;
  } else {
    length = 4;
  }
  for (; length <= n; length *= 4) {
    const int quarter = length / 4;
    for (int block = 0; block < n; block += length) {
      double* base = a + 2 * block;
      const double* t = w;
      for (int j = 0; j < quarter; ++j) {
        double* p0 = base + 2 * j;
        double* p1 = p0 + 2 * quarter;
        double* p2 = p1 + 2 * quarter;
        double* p3 = p2 + 2 * quarter;
        // Sub-blocks hold the sub-transforms of residues 0, 2, 1, 3 mod 4.
        double t0r = p0[0], t0i = p0[1];
        double t1r = p1[0], t1i = p1[1];
        double t2r = p2[0], t2i = p2[1];
        double t3r = p3[0], t3i = p3[1];
        if (quarter > 1) {
          const double w1r = t[0], w2r = t[2], w3r = t[4];
          const double w1i = Forward ? t[1] : -t[1];
          const double w2i = Forward ? t[3] : -t[3];
          const double w3i = Forward ? t[5] : -t[5];
          t += 6;
          double r = t1r * w2r - t1i * w2i;
          t1i = t1r * w2i + t1i * w2r;
          t1r = r;
          r = t2r * w1r - t2i * w1i;
          t2i = t2r * w1i + t2i * w1r;
          t2r = r;
          r = t3r * w3r - t3i * w3i;
          t3i = t3r * w3i + t3i * w3r;
          t3r = r;
        }
        const double sr = t0r + t1r, si = t0i + t1i;  // t0 + t1
        const double dr = t0r - t1r, di = t0i - t1i;  // t0 - t1
        const double ur = t2r + t3r, ui = t2i + t3i;  // t2 + t3
        const double vr = t2r - t3r, vi = t2i - t3i;  // t2 - t3
        // (+i or -i) * (t2 - t3)
        const double jr = Forward ? -vi : vi;
        const double ji = Forward ? vr : -vr;
        p0[0] = sr + ur;
        p0[1] = si + ui;
        p2[0] = sr - ur;
        p2[1] = si - ui;
        p1[0] = dr + jr;
        p1[1] = di + ji;
        p3[0] = dr - jr;
        p3[1] = di - ji;
      }
    }
    if (quarter > 1) w += 6 * quarter;
  }
}

double* newDoubles(long long count) {
  if (count < 0) throw std::bad_array_new_length();
  return new double[count > 0 ? count : 1]();
}

int32_t* newInts(long long count) {
  if (count < 0) throw std::bad_array_new_length();
  return new int32_t[count > 0 ? count : 1]();
}

void requireLength(int n, int minimum, const char* what) {
  if (n < 0) throw std::bad_array_new_length();
  if (n < minimum || !isPowerOfTwo(n))
    throw std::invalid_argument(std::string(what) + ": length " + std::to_string(n) +
                                " is not a power of two of at least " + std::to_string(minimum));
}

// Real plans: inner complex transform of n/2 points; after its twiddles come
// the split-step factors e^(+2 pi i k / n), k = 0 .. n/4.
void setUpRealPlan(fft_plan& plan, int n) {
  const int inner = n / 2;
  const long long twiddles = complexTwiddleCount(inner);
  plan.work = newDoubles(n);
  try {
    plan.ip = newInts(inner);
    plan.w = newDoubles(twiddles + 2LL * (n / 4 + 1));
  } catch (...) {
    delete[] plan.work;
    delete[] plan.ip;
    throw;
  }
  buildBitReversal(inner, plan.ip);
  buildComplexTwiddles(inner, plan.w);
  double* split = plan.w + twiddles;
  for (int k = 0; k <= n / 4; ++k) {
    const double angle = kTwoPi * k / n;
    split[2 * k] = std::cos(angle);
    split[2 * k + 1] = std::sin(angle);
  }
  if (n >= 4) {  // exact quarter turn
    split[2 * (n / 4)] = 0.0;
    split[2 * (n / 4) + 1] = 1.0;
  }
}

void executeComplex(const fft_plan& plan) {
  const int n = plan.n;
  double* work = plan.work;
  const double* in = reinterpret_cast<const double*>(plan.complex_in);
  for (int i = 0; i < n; ++i) {
    const int r = plan.ip[i];
    work[2 * r] = in[2 * i];
    work[2 * r + 1] = in[2 * i + 1];
  }
  if (plan.sign == 1)
    complexKernel<true>(work, n, plan.w);
  else
    complexKernel<false>(work, n, plan.w);
  double* out = reinterpret_cast<double*>(plan.complex_out);
  for (int i = 0; i < 2 * n; ++i) out[i] = work[i];
}

void executeRealToHalfComplex(const fft_plan& plan) {
  const int n = plan.n;
  const int half = n / 2;
  double* work = plan.work;
  const double* in = plan.real_in;
  for (int m = 0; m < half; ++m) {
    const int r = plan.ip[m];
    work[2 * r] = in[2 * m];
    work[2 * r + 1] = in[2 * m + 1];
  }
  complexKernel<true>(work, half, plan.w);
  const double* split = plan.w + complexTwiddleCount(half);
  fft_complex* out = plan.complex_out;
  // With Z the transform of (even + i odd): E = (Z[k] + conj Z[h-k]) / 2,
  // O = (Z[k] - conj Z[h-k]) / 2i, X[k] = E + t^k O, X[h-k] = conj(E - t^k O).
  for (int k = 1; k <= half / 2; ++k) {
    const int l = half - k;
    const double zkr = work[2 * k], zki = work[2 * k + 1];
    const double zlr = work[2 * l], zli = work[2 * l + 1];
    const double er = 0.5 * (zkr + zlr), ei = 0.5 * (zki - zli);
    const double orr = 0.5 * (zki + zli), oi = -0.5 * (zkr - zlr);
    const double tr = split[2 * k], ti = split[2 * k + 1];
    const double pr = tr * orr - ti * oi, pi = tr * oi + ti * orr;
    out[k].re = er + pr;
    out[k].im = ei + pi;
    out[l].re = er - pr;
    out[l].im = -(ei - pi);
  }
  const double z0r = work[0], z0i = work[1];
  out[0].re = z0r + z0i;
  out[0].im = 0.0;
  out[half].re = z0r - z0i;
  out[half].im = 0.0;
}

void executeHalfComplexToReal(const fft_plan& plan) {
  const int n = plan.n;
  const int half = n / 2;
  double* work = plan.work;
  const fft_complex* in = plan.complex_in;
  const int32_t* ip = plan.ip;
  const double* split = plan.w + complexTwiddleCount(half);
  // Rebuild Z of (even + i odd), doubled: E' = X[k] + conj X[h-k],
  // O' = (X[k] - conj X[h-k]) conj t^k, Z'[k] = E' + i O', Z'[h-k] = conj E' + i conj O'.
  const double x0 = in[0].re, xh = in[half].re;
  work[2 * ip[0]] = x0 + xh;
  work[2 * ip[0] + 1] = x0 - xh;
  // Read every input bin before writing: the output may share the input's memory,
  // but work never does, and all writes here go to work.
  for (int k = 1; k <= half / 2; ++k) {
    const int l = half - k;
    const double xkr = in[k].re, xki = in[k].im;
    const double xlr = in[l].re, xli = in[l].im;
    const double er = xkr + xlr, ei = xki - xli;
    const double dr = xkr - xlr, di = xki + xli;
    const double tr = split[2 * k], ti = -split[2 * k + 1];
    const double orr = dr * tr - di * ti, oi = dr * ti + di * tr;
    work[2 * ip[k]] = er - oi;
    work[2 * ip[k] + 1] = ei + orr;
    work[2 * ip[l]] = er + oi;
    work[2 * ip[l] + 1] = -ei + orr;
  }
  complexKernel<false>(work, half, plan.w);
  double* out = plan.real_out;
  for (int j = 0; j < n; ++j) out[j] = work[j];
}

}  // namespace

fft_plan fft_plan_dft_1d(int n, fft_complex* in, fft_complex* out, int sign, unsigned flags) {
  requireLength(n, 1, "fft_plan_dft_1d");
  fft_plan plan{};
  plan.n = n;
  plan.sign = sign;
  plan.flags = flags;
  plan.complex_in = in;
  plan.complex_out = out;
  plan.work = newDoubles(2LL * n);
  try {
    plan.ip = newInts(n);
    plan.w = newDoubles(complexTwiddleCount(n));
  } catch (...) {
    delete[] plan.work;
    delete[] plan.ip;
    throw;
  }
  buildBitReversal(n, plan.ip);
  buildComplexTwiddles(n, plan.w);
  return plan;
}

fft_plan fft_plan_dft_r2c_1d(int n, double* in, fft_complex* out, unsigned flags) {
  requireLength(n, 2, "fft_plan_dft_r2c_1d");
  fft_plan plan{};
  plan.n = n;
  plan.sign = 1;
  plan.flags = flags;
  plan.real_in = in;
  plan.complex_out = out;
  setUpRealPlan(plan, n);
  return plan;
}

fft_plan fft_plan_dft_c2r_1d(int n, fft_complex* in, double* out, unsigned flags) {
  requireLength(n, 2, "fft_plan_dft_c2r_1d");
  fft_plan plan{};
  plan.n = n;
  plan.sign = 2;
  plan.flags = flags;
  plan.complex_in = in;
  plan.real_out = out;
  setUpRealPlan(plan, n);
  return plan;
}

void fft_execute(fft_plan plan) {
  if (plan.n <= 0 || plan.work == nullptr) return;
  if (plan.sign == 1) {
    if (plan.complex_in != nullptr)
      executeComplex(plan);
    else
      executeRealToHalfComplex(plan);
  } else {
    if (plan.complex_out != nullptr)
      executeComplex(plan);
    else
      executeHalfComplexToReal(plan);
  }
}

void fft_destroy_plan(fft_plan plan) {
  delete[] plan.work;
  delete[] plan.ip;
  delete[] plan.w;
}
