/*
 * Tests the path from 18 cepstral values to 16 prediction coefficients: inverse DCT to band
 * energies, interpolation to bin gains, inverse transform to an autocorrelation, then the Levinson
 * recursion. Each stage is also checked alone against a closed form or a direct sum, along with
 * the forward direction and the two prediction filters. The shared tables are built on first use,
 * so the threaded test has to come before anything else that touches them. Predictors carry a
 * minus sign: a coefficient near -1 means a sample resembles the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "freq.h"

namespace {

TEST(SpectralTables, FirstUseFromManyThreadsBuildsOneSetOfTables) {
  // Runs first in this program: the threads race for the first use, and each
  // must see finished tables and the same plan.
  std::vector<std::thread> threads;
  // Each thread writes its own slot of the two vectors, and the slots are read after the joins, so
  // no lock is needed.
  std::vector<const mrfft_state*> plans(8);
  std::vector<float> errors(8);
  // The remaining 15 values are zero by aggregate initialisation.
  const float cepstrum[18] = {1.0f, -0.5f, 0.25f};
  for (int k = 0; k < 8; k++)
    threads.emplace_back([&, k] {
      // k is captured by value because the loop goes on changing it while the threads run.
      float lpc[16];
      errors[k] = lpc__lpc_from_cepstrum(lpc, cepstrum);
      plans[k] = check_init()->fft;
    });
  for (auto& th : threads) th.join();
  for (int k = 1; k < 8; k++) {
    EXPECT_EQ(plans[k], plans[0]);
    EXPECT_EQ(errors[k], errors[0]);
  }
}

// The window is sin(pi/2 * sin^2(pi * (i + 0.5) / 320)); at i = 80 that is about 0.7125. For i and
// 159 - i the inner angles add up to pi/2, so their squared sines add up to 1 and the outer angles
// add up to pi/2 as well. That is why the squares of mirrored values sum to 1.
TEST(SpectralTables, HalfWindowRisesFromNearZeroToNearOne) {
  const lpc__common_tables* t = check_init();
  ASSERT_NE(t->fft, nullptr);
  EXPECT_EQ(t->initialised, 1);
  struct Case {
    int i;
    double expected;
  };
  for (const Case& c : {Case{0, std::sin(M_PI / 2 * std::pow(std::sin(M_PI * 0.5 / 320), 2))},
                        Case{80, std::sin(M_PI / 2 * std::pow(std::sin(M_PI * 80.5 / 320), 2))},
                        Case{159, std::sin(M_PI / 2 * std::pow(std::sin(M_PI * 159.5 / 320), 2))}})
    EXPECT_NEAR(t->half_window[c.i], c.expected, 1e-7) << c.i;
  EXPECT_LT(t->half_window[0], 1e-4);
  EXPECT_GT(t->half_window[159], 0.9999);
  for (int i = 1; i < 160; i++) EXPECT_GT(t->half_window[i], t->half_window[i - 1]);
  // Power-complementary with its mirror: w[i]^2 + w[159 - i]^2 = 1.
  for (int i = 0; i < 160; i++)
    EXPECT_NEAR(t->half_window[i] * t->half_window[i] + t->half_window[159 - i] * t->half_window[159 - i], 1.0, 1e-5);
}

TEST(SpectralConversion, AllZeroCepstrumGivesTheCompensatedBaseBandEnergy) {
  const float zeros[18] = {};
  float bands[18];
  lpc__bands_from_cepstrum(bands, zeros);
  // The exponent equals 4 / sqrt(18), which is what a value of 4 in coefficient 0 adds to each
  // band of an orthonormal 18-point inverse DCT. An all-zero cepstrum therefore does not mean zero
  // energy.
  const double base = std::pow(10.0, 4 * std::sqrt(0.5) / 3);  // 10^0.9428 = 8.766
  EXPECT_NEAR(base, 8.766, 1e-3);
  for (int i = 0; i < 18; i++) EXPECT_NEAR(bands[i], base * lpc__band_compensation[i], 1e-3 * base) << i;
}

TEST(SpectralConversion, EqualBandEnergiesGiveEqualGainsOnBinsBelow160) {
  float bands[18];
  for (float& b : bands) b = 2.5f;
  float gains[161];
  // Interpolation covers bins 0 to 159, so a caller that needs bin 160 has to set it. The marker
  // -7 shows that it was left alone.
  gains[160] = -7;  // never written
  lpc__interp_band_gain(gains, bands);
  for (int i = 0; i < 160; i++) EXPECT_FLOAT_EQ(gains[i], 2.5f) << i;
  EXPECT_EQ(gains[160], -7);
}

TEST(SpectralConversion, SilentBandsStillGiveAPositiveErrorAndZeroCoefficients) {
  const float bands[18] = {};
  float lpc[16];
  // Filled with 99 so that the zeros found afterwards must have been written by the call.
  for (float& a : lpc) a = 99;
  const float error = lpc__lpc_from_bands(lpc, bands);
  EXPECT_NEAR(error, 0.6842105, 1e-6);
  for (float a : lpc) EXPECT_EQ(a, 0.0f);
}

// Lag 0 of the autocorrelation, as the sum over all 320 bins. Bins above 160 mirror those below,
// so bin 200 uses gain 120. Bin 160 is cleared here because the interpolation leaves it unset.
float spectrumEnergy(const float* bands) {
  float gains[161];
  lpc__interp_band_gain(gains, bands);
  gains[160] = 0;
  float r0 = 0;
  for (int i = 0; i < 320; i++) r0 += gains[i < 161 ? i : 320 - i];
  return r0;
}

TEST(SpectralConversion, CoefficientsPredictAFlatSpectrumPoorlyAndAPeakedOneWell) {
  // Flat bands: white spectrum, the error stays near r[0].
  float flat[18];
  for (float& b : flat) b = 1;
  float lpc[16];
  EXPECT_GT(lpc__lpc_from_bands(lpc, flat), 0.5f * spectrumEnergy(flat));
  // A strongly low-pass spectrum is predictable: large prediction gain.
  float lowpass[18];
  // Falls by half a decade per band, from 10^4 in band 0 to 10^-4.5 in band 17.
  for (int b = 0; b < 18; b++) lowpass[b] = std::pow(10.0f, 4.0f - 0.5f * b);
  float peakedLpc[16];
  EXPECT_LT(lpc__lpc_from_bands(peakedLpc, lowpass), 0.05f * spectrumEnergy(lowpass));
  EXPECT_LT(peakedLpc[0], -0.5f);  // x[n] ~ x[n-1]
}

// The pair is orthonormal, so the round trip needs no extra scale. Eighteen ones give 18 /
// sqrt(18) = sqrt(18), about 4.243, in coefficient 0.
TEST(SpectralConversion, DctThenInverseReturnsTheInput) {
  float x[18], y[18], z[18];
  for (int i = 0; i < 18; i++) x[i] = std::sin(0.7f * i) * (i + 1);
  lpc__dct(y, x);
  lpc__idct(z, y);
  for (int i = 0; i < 18; i++) EXPECT_NEAR(z[i], x[i], 1e-4) << i;
  // Constant input has energy only in coefficient 0.
  float ones[18];
  for (float& v : ones) v = 1;
  lpc__dct(y, ones);
  EXPECT_NEAR(y[0], std::sqrt(18.0), 1e-5);
  for (int i = 1; i < 18; i++) EXPECT_NEAR(y[i], 0, 1e-5);
}

TEST(SpectralConversion, InverseTransformOfARealSpectrumIsItsCosineSum) {
  mrfft_cpx spectrum[161];
  for (int m = 0; m < 161; m++) spectrum[m] = {1.0f / (1 + m), 0};
  spectrum[160] = {0, 0};
  float x[320];
  lpc__inverse_transform(x, spectrum);
  for (int k : {0, 1, 2, 16, 100}) {
    double expected = 0;
    // Bins 161 to 319 are the mirror of 159 to 1. With a real, symmetric spectrum the sine parts
    // cancel and a cosine sum is left.
    for (int m = 0; m < 320; m++) expected += spectrum[m < 161 ? m : 320 - m].r * std::cos(2 * M_PI * k * m / 320);
    EXPECT_NEAR(x[k], expected, 1e-4) << k;
  }
  // Forward transform of those samples scales by 1/320 and gives the spectrum back.
  mrfft_cpx back[161];
  lpc__forward_transform(back, x);
  for (int m = 0; m < 160; m++) {
    EXPECT_NEAR(back[m].r, spectrum[m].r, 1e-5) << m;
    EXPECT_NEAR(back[m].i, 0, 1e-5) << m;
  }
}

TEST(SpectralConversion, BandEnergyOfAFlatUnitSpectrumSumsTheTriangles) {
  mrfft_cpx spectrum[161];
  for (auto& v : spectrum) v = {1, 0};
  float bands[18];
  lpc__compute_band_energy(bands, spectrum);
  // Band b collects half of each neighbouring interval; the end bands are doubled.
  for (int b = 1; b < 17; b++) {
    const double expected = 0.5 * 4 * (lpc__band_edges[b + 1] - lpc__band_edges[b - 1]);
    EXPECT_NEAR(bands[b], expected, 0.6) << b;
  }
  float corr[18];
  // Correlating a spectrum with itself has to reduce to its band energy.
  lpc__compute_band_corr(corr, spectrum, spectrum);
  for (int b = 0; b < 18; b++) EXPECT_FLOAT_EQ(corr[b], bands[b]);
}

TEST(Levinson, StopsEarlyOnceThePredictionGainIsReached) {
  // A pure first-order process: r[k] = 0.99999^k leaves nothing after one step.
  float ac[9];
  for (int k = 0; k < 9; k++) ac[k] = std::pow(0.9999f, static_cast<float>(k));
  float lpc[8], reflection[8];
  const float error = lpc___levinson_lpc(lpc, reflection, ac, 8);
  // With r[1] = 0.9999 the first step leaves 1 - 0.9999^2, about 0.0002 of the energy. That is
  // below a thousandth, so the recursion stops and the later coefficients keep their zeros.
  EXPECT_LT(error, 0.001f * ac[0]);
  EXPECT_NEAR(lpc[0], -0.9999f, 1e-4);
  for (int i = 1; i < 8; i++) EXPECT_EQ(lpc[i], 0.0f) << i;
  // Zero energy: zero coefficients and zero error.
  const float zero[9] = {};
  EXPECT_EQ(lpc___levinson_lpc(lpc, reflection, zero, 8), 0.0f);
  for (float a : lpc) EXPECT_EQ(a, 0.0f);
}

TEST(Levinson, SolvesTheNormalEquations) {
  const float ac[5] = {1.0f, 0.6f, 0.2f, -0.1f, -0.2f};
  float lpc[4], reflection[4];
  lpc___levinson_lpc(lpc, reflection, ac, 4);
  // sum_j a[j] r[|i - j|] = -r[i + 1]
  for (int i = 0; i < 4; i++) {
    float sum = 0;
    for (int j = 0; j < 4; j++) sum += lpc[j] * ac[std::abs(i - j)];
    EXPECT_NEAR(sum, -ac[i + 1], 1e-5) << i;
  }
  // The first reflection coefficient is -r[1] / r[0], here -0.6 / 1.
  EXPECT_EQ(reflection[0], -0.6f);
}

TEST(LpcFilters, AllPoleFilterUndoesTheFirFilterAcrossCalls) {
  const float c[8] = {-0.9f, 0.4f, -0.1f, 0.05f, 0.02f, -0.01f, 0.0f, 0.01f};
  // The first eight values stay zero. The FIR filter reads them as history before x + 8, and they
  // match the zero memory the all-pole filter starts from.
  std::vector<float> x(8 + 37);
  for (size_t i = 8; i < x.size(); i++) x[i] = std::sin(0.3f * i) + 0.1f * (i % 4);
  std::vector<float> residual(37), restored(37);
  lpc__lpc_fir(x.data() + 8, c, residual.data(), 37, 8);
  float memory[8] = {};
  // Splitting 37 samples into 20 and 17 shows that the memory carries the filter over the
  // boundary. It holds the newest output first: memory[0] is sample 36 and memory[7] is sample 29.
  lpc__lpc_iir(residual.data(), c, restored.data(), 20, 8, memory);
  lpc__lpc_iir(residual.data() + 20, c, restored.data() + 20, 17, 8, memory);
  for (int i = 0; i < 37; i++) EXPECT_NEAR(restored[i], x[8 + i], 1e-4) << i;
  EXPECT_FLOAT_EQ(memory[0], restored[36]);
  EXPECT_FLOAT_EQ(memory[7], restored[29]);
  // Calls shorter than the order keep the older history in the memory.
  float piecewise[37];
  float memory2[8] = {};
  // Twelve calls of three samples and a last one of one. Each is shorter than the order of 8, so
  // the memory must shift its older values along instead of being refilled from the new output
  // alone.
  for (int i = 0; i < 37; i += 3)
    lpc__lpc_iir(residual.data() + i, c, piecewise + i, std::min(3, 37 - i), 8, memory2);
  for (int i = 0; i < 37; i++) EXPECT_NEAR(piecewise[i], restored[i], 1e-5) << i;
}

}  // namespace
