// Mel-cepstral conversion routines and their radix-2 FFT.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "spkit.h"

namespace {

// Values are uniform between -scale and scale and depend only on the seed, so a failing case can
// be repeated.
std::vector<double> randomVector(int n, unsigned seed, double scale = 1.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-scale, scale);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

TEST(Spkit, FftMatchesTheForwardDftAtEveryLength) {
  for (int m = 4; m <= 4096; m *= 2) {
    // Different seeds for the real and imaginary parts keep them unrelated, so mixing up the two
    // arrays cannot go unnoticed.
    std::vector<double> x = randomVector(m, m), y = randomVector(m, m + 1);
    std::vector<double> fx = x, fy = y;
    ASSERT_EQ(fft(fx.data(), fy.data(), m), 0);
    // Spot-check bins against the direct sum X[k] = sum x[n] e^(-j 2 pi kn/m).
    for (int k : {0, 1, m / 4, m / 2 - 1, m / 2, m - 1}) {
      // The exponential repeats every m steps, so kn is reduced modulo m first. That keeps the
      // angle within one turn and the reference accurate enough for the 1e-10 bound.
      std::complex<double> sum = 0;
      for (int n = 0; n < m; ++n)
        sum += std::complex<double>(x[n], y[n]) *
               std::polar(1.0, -2.0 * M_PI * (static_cast<long long>(k) * n % m) / m);
      EXPECT_NEAR(fx[k], sum.real(), 1e-10) << m << " " << k;
      EXPECT_NEAR(fy[k], sum.imag(), 1e-10) << m << " " << k;
    }
  }
}

TEST(Spkit, FftRejectsLengthsThatAreNotPowersOfTwoOfAtLeastFour) {
  // Length 2 is a power of two but too short, while 6 and 12 are long enough but not powers of
  // two. The 16-element buffers cover each of them.
  for (int m : {2, 6, 12}) {
    std::vector<double> x = randomVector(16, 3), y = randomVector(16, 4);
    const std::vector<double> x0 = x, y0 = y;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fft(x.data(), y.data(), m), -1) << m;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fft : m must be a integer of power of 2!\n")
        << m;
    // A rejected call must leave both arrays as they were.
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
  }
  // fftr passes the rejection of m/2 on.
  std::vector<double> x(4, 1.0), y(4);
  testing::internal::CaptureStderr();
  // Length 4 is a power of two, yet fftr runs a transform of half the length, 2, which fft
  // refuses.
  EXPECT_EQ(fftr(x.data(), y.data(), 4), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fft : m must be a integer of power of 2!\n");
}

TEST(Spkit, FftrGivesTheFullConjugateSymmetricSpectrum) {
  struct Case {
    int m;
    int impulseAt;  // -1: random input
  };
  // An impulse at 0 has a flat spectrum, one at 3 adds a phase that turns with k, and the random
  // inputs exercise general real data.
  for (const Case& c : {Case{8, 0}, Case{4096, 0}, Case{16, 3}, Case{64, -1}, Case{2048, -1}}) {
    std::vector<double> x = c.impulseAt >= 0 ? std::vector<double>(c.m, 0.0)
                                             : randomVector(c.m, c.m);
    if (c.impulseAt >= 0) x[c.impulseAt] = 1.0;
    std::vector<double> fx = x, fy(c.m, 123.0);  // y need not be set on entry
    ASSERT_EQ(fftr(fx.data(), fy.data(), c.m), 0);
    for (int k = 0; k < c.m; ++k) {
      std::complex<double> sum = 0;
      for (int n = 0; n < c.m; ++n)
        sum += x[n] * std::polar(1.0, -2.0 * M_PI * (static_cast<long long>(k) * n % c.m) / c.m);
      EXPECT_NEAR(fx[k], sum.real(), 1e-10) << c.m << " " << k;
      EXPECT_NEAR(fy[k], sum.imag(), 1e-10) << c.m << " " << k;
      // With the impulse at 0 no rounding is tolerated: each bin must be exactly 1 + 0j.
      if (c.impulseAt == 0) {
        EXPECT_EQ(fx[k], 1.0);
        EXPECT_EQ(fy[k], 0.0);
      }
    }
  }
}

TEST(Spkit, InverseRoutinePairsReturnTheirInput) {
  struct Case {
    int m;
    double a;  // warping for mc2b/b2mc, gamma for gnorm/ignorm
  };
  // Order 0 covers a single coefficient, where no neighbour exists to recurse on; 0.0 covers the
  // case without warping and with gamma 0.
  for (const Case& c : {Case{0, 0.42}, Case{24, 0.42}, Case{59, -0.77}, Case{24, 0.0},
                        Case{24, -0.5}, Case{10, 1.0}}) {
    std::vector<double> mc = randomVector(c.m + 1, c.m + 11, 0.5), b(c.m + 1), back(c.m + 1);
    mc2b(mc.data(), b.data(), c.m, c.a);
    b2mc(b.data(), back.data(), c.m, c.a);
    for (int i = 0; i <= c.m; ++i) EXPECT_NEAR(back[i], mc[i], 1e-12) << c.m << " " << i;
    std::vector<double> inPlace = mc;  // both directions in place
    mc2b(inPlace.data(), inPlace.data(), c.m, c.a);
    for (int i = 0; i <= c.m; ++i) EXPECT_EQ(inPlace[i], b[i]);
    b2mc(inPlace.data(), inPlace.data(), c.m, c.a);
    for (int i = 0; i <= c.m; ++i) EXPECT_EQ(inPlace[i], back[i]);

    // gnorm then ignorm with gamma c.a (coefficient 0 kept so that 1 + g c0 > 0).
    std::vector<double> g = mc, n(c.m + 1), gb(c.m + 1);
    gnorm(g.data(), n.data(), c.m, c.a);
    ignorm(n.data(), gb.data(), c.m, c.a);
    for (int i = 0; i <= c.m; ++i) EXPECT_NEAR(gb[i], g[i], 1e-12) << c.a << " " << i;
    // Gamma 0 is the logarithmic limit: the gain becomes exp(c0) and the other coefficients are
    // copied.
    if (c.a == 0.0) {
      EXPECT_DOUBLE_EQ(n[0], std::exp(g[0]));
      for (int i = 1; i <= c.m; ++i) EXPECT_EQ(n[i], g[i]);
    }
  }
}

TEST(Spkit, FreqtWithoutWarpingCopiesAndWarpingIsUndone) {
  freqt_context context = {};
  std::vector<double> c = randomVector(11, 9, 0.3);
  // The 99s expose output that was not written: beyond order 10 the longer result must be filled
  // with zeros, not left alone.
  std::vector<double> longer(21, 99.0), shorter(6, 99.0);
  freqt(context, c.data(), 10, longer.data(), 20, 0.0);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(longer[i], i <= 10 ? c[i] : 0.0) << i;
  freqt(context, c.data(), 10, shorter.data(), 5, 0.0);
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(shorter[i], c[i]);

  // Warping by a and back by -a, through a long enough intermediate order.
  std::vector<double> warped(400), back(11);
  freqt(context, c.data(), 10, warped.data(), 399, 0.42);
  freqt(context, warped.data(), 399, back.data(), 10, -0.42);
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(back[i], c[i], 1e-9) << i;

  // In place, and a grown context gives what a fresh one gives.
  std::vector<double> same(600, 0.0);
  std::copy(c.begin(), c.end(), same.begin());
  freqt(context, same.data(), 10, same.data(), 599, 0.42);
  freqt_context fresh = {};
  std::vector<double> expected(600);
  freqt(fresh, c.data(), 10, expected.data(), 599, 0.42);
  EXPECT_EQ(same, expected);
  // The context keeps the largest capacity it has needed, here at least the output order 599.
  EXPECT_GE(context.size, 599);
  freqt_release(context);
  freqt_release(fresh);
}

TEST(Spkit, AutocorrelationOfAFlatSpectrumIsItsPower) {
  c2acr_context context = {};
  std::vector<double> c(64, 0.0);
  // A lone c0 is a constant log amplitude, so the power is exp(2 * 0.3) = exp(0.6), about 1.822,
  // and the other lags vanish.
  c[0] = 0.3;
  std::vector<double> r(5);
  c2acr(context, c.data(), 63, r.data(), 4, 256);
  EXPECT_NEAR(r[0], std::exp(0.6), 1e-12);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(r[i], 0.0, 1e-12);

  // First-order system 1 + b z^-1 has cepstrum c[k] = -(-b)^k / k; r0 = 1 + b^2, r1 = b.
  const double b = 0.6;
  // With b = 0.6 the series starts 0.6, -0.18, and by k = 64 the powers are near 6e-15, so cutting
  // it at 63 does no harm. The expected lags are 1.36, 0.6 and 0.
  for (int k = 1; k < 64; ++k) c[k] = -std::pow(-b, k) / k;
  c[0] = 0.0;
  c2acr(context, c.data(), 63, r.data(), 2, 512);  // grows the context
  EXPECT_NEAR(r[0], 1.0 + b * b, 1e-10);
  EXPECT_NEAR(r[1], b, 1e-10);
  EXPECT_NEAR(r[2], 0.0, 1e-10);
  c2acr_release(context);
}

TEST(Spkit, Mgc2spOfAGainOnlyCepstrumIsFlat) {
  mgc2sp_context context = {};
  struct Case {
    double c0;
    double alpha;
    int flng;
  };
  // One context serves lengths 64, 4096 and 256 in turn, so it has to grow and then still work for
  // a smaller size.
  for (const Case& c : {Case{1.25, 0.77, 64}, Case{-3.0, 0.42, 4096}, Case{0.5, 0.0, 256}}) {
    std::vector<double> mgc(25, 0.0);
    mgc[0] = c.c0;
    std::vector<double> x(c.flng), y(c.flng);
    mgc2sp(context, mgc.data(), 24, c.alpha, 0.0, x.data(), y.data(), c.flng);
    for (int k = 0; k < c.flng; ++k) {
      EXPECT_NEAR(x[k], c.c0, 1e-12) << k;
      EXPECT_NEAR(y[k], 0.0, 1e-12) << k;
    }
  }
  mgc2sp_release(context);
  // Release also clears the pointer, so the context does not keep an address that was freed.
  EXPECT_EQ(context.cepstrum, nullptr);
}

TEST(Spkit, Mgc2mgcWithEqualWarpingAndZeroGammaCopies) {
  mgc2mgc_context context = {};
  std::vector<double> c = randomVector(9, 21, 0.4);
  std::vector<double> longer(16, 7.0), shorter(5, 7.0);
  mgc2mgc(context, c.data(), 8, 0.42, 0.0, longer.data(), 15, 0.42, 0.0);
  // Orders past the input's 8 must come out as zeros instead of the 7s placed there; the shorter
  // call below checks plain truncation.
  for (int i = 0; i <= 15; ++i) EXPECT_NEAR(longer[i], i <= 8 ? c[i] : 0.0, 1e-15) << i;
  mgc2mgc(context, c.data(), 8, 0.42, 0.0, shorter.data(), 4, 0.42, 0.0);
  for (int i = 0; i <= 4; ++i) EXPECT_NEAR(shorter[i], c[i], 1e-15) << i;

  // Gamma 0 -> -0.5 -> 0 through a long intermediate order returns the input.
  std::vector<double> generalised(200), back(9);
  mgc2mgc(context, c.data(), 8, 0.0, 0.0, generalised.data(), 199, 0.0, -0.5);
  mgc2mgc(context, generalised.data(), 199, 0.0, -0.5, back.data(), 8, 0.0, 0.0);
  for (int i = 0; i <= 8; ++i) EXPECT_NEAR(back[i], c[i], 1e-9) << i;
  mgc2mgc_release(context);
}

TEST(Spkit, AllocationFailureRaisesInsteadOfEndingTheProcess) {
  testing::internal::CaptureStderr();
  // The byte count, SIZE_MAX / 2 times 4, does not fit in size_t, so the request cannot be met on
  // any machine.
  EXPECT_THROW(getmem(SIZE_MAX / 2, 4), std::bad_alloc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot allocate memory!\n");
  testing::internal::CaptureStderr();
  EXPECT_THROW(dgetmem(-1), std::bad_alloc);
  testing::internal::GetCapturedStderr();
  double* p = dgetmem(4);
  // Memory from dgetmem arrives zeroed, and the caller gives it back with free.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], 0.0);
  free(p);
}

TEST(Spkit, MovemHandlesOverlapBothWays) {
  std::vector<int> v = {1, 2, 3, 4, 5, 6};
  // The arguments are source, destination, element size and count. Moving 1, 2, 3, 4 up by one
  // needs copying from the end; a forward copy would smear the first 1 over the range.
  movem(v.data(), v.data() + 1, sizeof(int), 4);
  EXPECT_EQ(v, (std::vector<int>{1, 1, 2, 3, 4, 6}));
  movem(v.data() + 2, v.data(), sizeof(int), 4);
  EXPECT_EQ(v, (std::vector<int>{2, 3, 4, 6, 4, 6}));
  // A count of 0 must write nothing, so the leading 2 survives.
  fillz(v.data(), sizeof(int), 0);
  EXPECT_EQ(v[0], 2);
  fillz(v.data() + 1, sizeof(int), 2);
  EXPECT_EQ(v, (std::vector<int>{2, 0, 0, 6, 4, 6}));
}

}  // namespace
