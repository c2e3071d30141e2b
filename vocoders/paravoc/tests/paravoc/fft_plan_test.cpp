// FFT plans: sign and packing conventions, round trips at every power of two,
// buffer aliasing.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "fft_plan.h"

namespace {

using Complex = std::complex<double>;

// Direct DFT with e^(sign 2 pi i jk/n).
std::vector<Complex> directDft(const std::vector<Complex>& x, int sign) {
  const int n = static_cast<int>(x.size());
  std::vector<Complex> out(n);
  for (int k = 0; k < n; ++k) {
    Complex sum = 0;
    // Reducing j * k modulo n keeps the angle within one turn and so precise: for n = 512, 511 *
    // 511 becomes 1. The product is formed in 64 bits.
    for (int j = 0; j < n; ++j)
      sum += x[j] * std::polar(1.0, sign * 2.0 * M_PI * (static_cast<long long>(j) * k % n) / n);
    out[k] = sum;
  }
  return out;
}

// A fixed seed makes a failing case repeatable.
std::vector<double> randomReals(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

// Pins the sign convention: an impulse at sample 1 transforms to e^(+2 pi i k / n). This is the
// conjugate of what fftr in spkit computes, so the two are not interchangeable.
TEST(FftPlan, RealTransformOfImpulseAtSampleOneHasPositiveImaginaryPart) {
  const int n = 8;
  std::vector<double> in(n, 0.0);
  in[1] = 1.0;
  std::vector<fft_complex> out(n / 2 + 1);
  fft_plan plan = fft_plan_dft_r2c_1d(n, in.data(), out.data(), 3);
  fft_execute(plan);
  fft_destroy_plan(plan);
  for (int k = 0; k <= n / 2; ++k) {
    EXPECT_NEAR(out[k].re, std::cos(2 * M_PI * k / n), 1e-15) << k;
    EXPECT_NEAR(out[k].im, std::sin(2 * M_PI * k / n), 1e-15) << k;
  }
  // The same bin as literal numbers: an eighth of a turn has equal, positive real and imaginary
  // parts.
  EXPECT_NEAR(out[1].re, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(out[1].im, std::sqrt(0.5), 1e-15);
  // Exact comparison: the edge bins of a real input must have imaginary part zero, not merely a
  // small one.
  EXPECT_EQ(out[0].im, 0.0);
  EXPECT_EQ(out[n / 2].im, 0.0);
}

// Checks each plan type except half-complex to real against the slow direct sum, which is why the
// lengths stop at 512.
TEST(FftPlan, TransformsMatchTheirDefinitions) {
  for (int n : {1, 2, 4, 8, 16, 32, 64, 128, 256, 512}) {
    // Different seeds keep the real and imaginary parts from being equal, which could hide a swap
    // of the two.
    std::vector<double> re = randomReals(n, 1 + n), im = randomReals(n, 2 + n);
    std::vector<Complex> x(n);
    std::vector<fft_complex> in(n), out(n);
    for (int i = 0; i < n; ++i) {
      x[i] = Complex(re[i], im[i]);
      in[i] = {re[i], im[i]};
    }
    // Any sign other than 1 is the backward transform.
    for (int sign : {1, 2, -1}) {
      fft_plan plan = fft_plan_dft_1d(n, in.data(), out.data(), sign, 3);
      fft_execute(plan);
      fft_destroy_plan(plan);
      // Signs 2 and -1 must both match the backward sum.
      std::vector<Complex> expected = directDft(x, sign == 1 ? 1 : -1);
      for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(out[k].re, expected[k].real(), 1e-11) << n << " " << sign << " " << k;
        EXPECT_NEAR(out[k].im, expected[k].imag(), 1e-11) << n << " " << sign << " " << k;
      }
    }
    // Length 1 is covered for complex plans only.
    if (n < 2) continue;
    // Real to half-complex: the e^(+) sum over real input, bins 0..n/2.
    std::vector<Complex> xr(n);
    for (int i = 0; i < n; ++i) xr[i] = re[i];
    std::vector<Complex> expected = directDft(xr, 1);
    std::vector<fft_complex> half(n / 2 + 1);
    fft_plan plan = fft_plan_dft_r2c_1d(n, re.data(), half.data(), 3);
    fft_execute(plan);
    fft_destroy_plan(plan);
    for (int k = 0; k <= n / 2; ++k) {
      EXPECT_NEAR(half[k].re, expected[k].real(), 1e-11) << n << " " << k;
      EXPECT_NEAR(half[k].im, expected[k].imag(), 1e-11) << n << " " << k;
    }
  }
}

// Neither direction normalises, so forward followed by inverse must return n times the input. The
// allowed error grows with n in the same way.
TEST(FftPlan, RoundTripsScaleByLengthForEveryPowerOfTwoUpTo4096) {
  for (int n = 2; n <= 4096; n *= 2) {
    std::vector<double> x = randomReals(n, n), back(n);
    std::vector<fft_complex> spectrum(n / 2 + 1);
    fft_plan forward = fft_plan_dft_r2c_1d(n, x.data(), spectrum.data(), 3);
    // Planned while spectrum is still all zeros: a plan must read its buffers when executed, not
    // when created.
    fft_plan inverse = fft_plan_dft_c2r_1d(n, spectrum.data(), back.data(), 3);
    // The order matters, because the inverse reads what the forward transform writes.
    fft_execute(forward);
    fft_execute(inverse);
    fft_destroy_plan(forward);
    fft_destroy_plan(inverse);
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(back[i] - n * x[i]));
    EXPECT_LT(worst, 1e-12 * n) << "real, n = " << n;

    std::vector<fft_complex> c(n), forwardSpectrum(n), cback(n);
    std::vector<double> im = randomReals(n, 7 * n);
    for (int i = 0; i < n; ++i) c[i] = {x[i], im[i]};
    fft_plan cf = fft_plan_dft_1d(n, c.data(), forwardSpectrum.data(), 1, 3);
    // Opposite sign to cf; using the same sign twice would return the input in reversed order.
    fft_plan cb = fft_plan_dft_1d(n, forwardSpectrum.data(), cback.data(), -1, 3);
    fft_execute(cf);
    fft_execute(cb);
    fft_destroy_plan(cf);
    fft_destroy_plan(cb);
    worst = 0;
    for (int i = 0; i < n; ++i)
      worst = std::max({worst, std::fabs(cback[i].re - n * c[i].re),
                        std::fabs(cback[i].im - n * c[i].im)});
    EXPECT_LT(worst, 1e-12 * n) << "complex, n = " << n;
  }
}

// Covers the smallest real length by hand-computed values, then shows that the inverse ignores the
// imaginary parts of bins 0 and n / 2.
TEST(FftPlan, LengthTwoAndIgnoredEdgeImaginaryParts) {
  std::vector<double> x = {3.0, 5.0};
  std::vector<fft_complex> bins(2);
  fft_plan p = fft_plan_dft_r2c_1d(2, x.data(), bins.data(), 3);
  fft_execute(p);
  fft_destroy_plan(p);
  // 3 + 5 = 8 in bin 0 and 3 - 5 = -2 in bin 1.
  EXPECT_EQ(bins[0].re, 8.0);
  EXPECT_EQ(bins[1].re, -2.0);
  EXPECT_EQ(bins[0].im, 0.0);
  EXPECT_EQ(bins[1].im, 0.0);

  // Half-complex to real: X0 + X1 and X0 - X1; imaginary parts of bins 0 and n/2 ignored.
  bins = {{4.0, 9.0}, {1.0, -7.0}};
  std::vector<double> y(2);
  p = fft_plan_dft_c2r_1d(2, bins.data(), y.data(), 3);
  fft_execute(p);
  fft_destroy_plan(p);
  // 4 + 1 = 5 and 4 - 1 = 3; the 9 and -7 leave no trace.
  EXPECT_EQ(y[0], 5.0);
  EXPECT_EQ(y[1], 3.0);

  const int n = 16;
  std::vector<fft_complex> spectrum(n / 2 + 1, fft_complex{0.0, 0.0});
  // A single nonzero bin, whose conjugate partner at n - 3 is implied by the half-complex format.
  spectrum[3] = {0.25, -0.5};
  std::vector<double> clean(n), noisy(n);
  p = fft_plan_dft_c2r_1d(n, spectrum.data(), clean.data(), 3);
  fft_execute(p);
  // Changed only after the first run has stored its result in clean, so the two outputs differ
  // only if these values are used.
  spectrum[0].im = 11.0;
  spectrum[n / 2].im = -13.0;
  fft_plan q = fft_plan_dft_c2r_1d(n, spectrum.data(), noisy.data(), 3);
  fft_execute(q);
  fft_destroy_plan(p);
  fft_destroy_plan(q);
  for (int j = 0; j < n; ++j) {
    EXPECT_EQ(clean[j], noisy[j]);
    // x[j] = X3 e^(-i..) + conj(X3) e^(+i..) = 2 Re(X3 e^(-2 pi i 3j/n))
    const double angle = -2 * M_PI * 3 * j / n;
    // With X3 = 0.25 - 0.5i the real part of the product is 0.25 cos + 0.5 sin, which is where the
    // plus sign comes from.
    EXPECT_NEAR(clean[j], 2 * (0.25 * std::cos(angle) + 0.5 * std::sin(angle)), 1e-14) << j;
  }
}

// A plan may write over its own input, both for complex data and for real data packed into the
// output buffer.
TEST(FftPlan, SameBufferForInputAndOutputGivesTheSameResult) {
  const int n = 1024;
  std::vector<double> x = randomReals(n, 5);
  std::vector<fft_complex> separate(n);
  std::vector<fft_complex> shared(n);
  for (int i = 0; i < n; ++i) shared[i] = {x[i], -x[n - 1 - i]};
  // Copied before the in-place run destroys the data in shared.
  std::vector<fft_complex> input = shared;

  fft_plan a = fft_plan_dft_1d(n, input.data(), separate.data(), 1, 3);
  fft_plan b = fft_plan_dft_1d(n, shared.data(), shared.data(), 1, 3);
  fft_execute(a);
  fft_execute(b);
  fft_destroy_plan(a);
  fft_destroy_plan(b);
  for (int i = 0; i < n; ++i) {
    // Bit-exact equality: sharing the buffer must not change the arithmetic at all.
    EXPECT_EQ(shared[i].re, separate[i].re);
    EXPECT_EQ(shared[i].im, separate[i].im);
  }

  // Real to half-complex in place: n reals in a buffer of n/2 + 1 complex bins.
  std::vector<fft_complex> inPlace(n / 2 + 1);
  std::vector<fft_complex> apart(n / 2 + 1);
  // The 1024 reals fit in the 513 complex bins, which hold 1026 doubles. The output needs those
  // last two, so the buffer cannot be just n doubles long.
  std::copy(x.begin(), x.end(), reinterpret_cast<double*>(inPlace.data()));
  fft_plan r = fft_plan_dft_r2c_1d(n, reinterpret_cast<double*>(inPlace.data()), inPlace.data(), 3);
  fft_plan s = fft_plan_dft_r2c_1d(n, x.data(), apart.data(), 3);
  fft_execute(r);
  fft_execute(s);
  fft_destroy_plan(r);
  fft_destroy_plan(s);
  for (int k = 0; k <= n / 2; ++k) {
    EXPECT_EQ(inPlace[k].re, apart[k].re);
    EXPECT_EQ(inPlace[k].im, apart[k].im);
  }
}

// Unusable lengths fail when the plan is created, not when it runs. Negative ones raise
// bad_array_new_length; those that are no power of two raise invalid_argument, as does length 1
// for the half-complex inverse, although complex plans accept 1.
TEST(FftPlan, UnusableLengthsRaise) {
  std::vector<double> x(16);
  std::vector<fft_complex> c(16);
  EXPECT_THROW(fft_plan_dft_r2c_1d(-4, x.data(), c.data(), 3), std::bad_array_new_length);
  EXPECT_THROW(fft_plan_dft_1d(-1, c.data(), c.data(), 1, 3), std::bad_array_new_length);
  EXPECT_THROW(fft_plan_dft_r2c_1d(12, x.data(), c.data(), 3), std::invalid_argument);
  EXPECT_THROW(fft_plan_dft_c2r_1d(1, c.data(), x.data(), 3), std::invalid_argument);
  EXPECT_THROW(fft_plan_dft_1d(6, c.data(), c.data(), 1, 3), std::invalid_argument);
}

}  // namespace
