/*
 * Tests the pitch analysis on signals whose period is known in advance. Correlations are compared
 * with plain sums, the search must land on a period or a multiple of it, and the doubling step
 * must bring such a multiple back to the true period. The search and doubling functions take
 * signals at half the sample rate but count lengths, lags and periods at the full rate, so a
 * signal built with period 45 has period 90 for them. Lags count from the start of the older
 * history, not back from the current frame.
 */
#include "pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A periodic pulse-like signal with the given period (samples).
std::vector<float> periodic(int n, double period, double phase = 0) {
  // Three harmonics with unequal phases give one clear peak per period in the autocorrelation. The
  // period may be fractional, as in 9.3 samples.
  std::vector<float> x(n);
  for (int i = 0; i < n; i++) {
    const double t = 2 * M_PI * (i + phase) / period;
    x[i] = static_cast<float>(std::sin(t) + 0.6 * std::sin(2 * t + 0.4) + 0.3 * std::sin(3 * t + 1.1));
  }
  return x;
}

TEST(PitchCorrelation, CrossCorrelationAndAutocorrelationMatchTheSums) {
  const std::vector<float> x = periodic(64, 9.3);
  const std::vector<float> y = periodic(64 + 21, 7.1, 3);
  // The largest lag used is 20, which reads y up to index 63 + 20 = 83, within its 85 values. Lag
  // counts of 1, 7 and 21 are not multiples of four, so code that handles lags in groups has a
  // remainder to deal with.
  for (int maxPitch : {1, 4, 7, 21}) {
    std::vector<float> xcorr(maxPitch);
    lpc__pitch_xcorr(x.data(), y.data(), xcorr.data(), 64, maxPitch);
    for (int i = 0; i < maxPitch; i++) {
      double sum = 0;
      for (int j = 0; j < 64; j++) sum += x[j] * y[i + j];
      EXPECT_NEAR(xcorr[i], sum, 1e-4) << maxPitch << " " << i;
    }
  }
  std::vector<float> window(8);
  for (int i = 0; i < 8; i++) window[i] = (i + 1) / 9.0f;
  // Overlap 0 means no window. With 8, the rising half window is applied to the first eight
  // samples and mirrored onto the last eight, which the copy w repeats by hand.
  for (int overlap : {0, 8}) {
    float ac[6];
    EXPECT_EQ(lpc___autocorr(x.data(), ac, window.data(), overlap, 5, 64), 0);
    std::vector<float> w = x;
    for (int i = 0; i < overlap; i++) {
      w[i] *= window[i];
      w[63 - i] *= window[i];
    }
    for (int k = 0; k <= 5; k++) {
      double sum = 0;
      for (int i = k; i < 64; i++) sum += w[i] * w[i - k];
      EXPECT_NEAR(ac[k], sum, 1e-4) << overlap << " " << k;
    }
  }
}

TEST(PitchSearch, BestPitchWithoutPositiveCorrelationIsZeroAndOne) {
  // No entry is above zero, and 0.0 itself does not count as a candidate, so the two results must
  // be the defaults 0 and 1 and not the 7s stored beforehand.
  const std::vector<float> xcorr = {-1.0f, 0.0f, -3.0f, -0.5f};
  const std::vector<float> y(12, 1.0f);
  int best[2] = {7, 7};
  find_best_pitch(xcorr.data(), y.data(), 8, 4, best);
  EXPECT_EQ(best[0], 0);
  EXPECT_EQ(best[1], 1);
}

TEST(PitchSearch, SilenceStaysSilentAndGivesPeriodZero) {
  std::vector<float> x(400, 0.0f);
  lpc__pitch_downsample(x.data(), 400);
  for (float v : x) ASSERT_EQ(v, 0.0f);
  std::vector<float> y(500, 0.0f);
  int pitch = -1;
  lpc__pitch_search(x.data(), y.data(), 400, 600, &pitch);
  EXPECT_EQ(pitch, 0);
}

TEST(PitchSearch, FindsThePeriodOfAPeriodicSignal) {
  // Half-rate signals: x of length/2 and y of (length + max_pitch)/2 values.
  const int length = 640, maxPitch = 512;
  for (double halfPeriod : {40.0, 57.0, 100.0}) {
    const std::vector<float> y = periodic((length + maxPitch) / 2, halfPeriod);
    // x is the part of y that starts 256 half-rate samples in. An exact copy of x therefore also
    // sits at lag 512, where the distance below would be 0.
    std::vector<float> x(y.begin() + maxPitch / 2, y.begin() + maxPitch / 2 + length / 2);
    std::vector<float> yCopy = y;
    int pitch = 0;
    lpc__pitch_search(x.data(), yCopy.data(), length, maxPitch, &pitch);
    EXPECT_EQ(yCopy, y);
    // The lag counts from y's start; x starts max_pitch (full rate) later, so
    // max_pitch - lag is a period, or a multiple of it.
    const double full = 2 * halfPeriod;
    const double distance = maxPitch - pitch;
    const double k = std::round(distance / full);
    // k must be at least 1, which rules out matching x with itself. For a half-rate period of 57
    // the full period is 114, so distances such as 114 or 228 pass, within 2.5 samples.
    EXPECT_GE(k, 1) << halfPeriod;
    EXPECT_NEAR(distance, k * full, 2.5) << halfPeriod;
  }
}

TEST(PitchDoubling, PrefersTheTruePeriodOverItsDoubleAndBoundsTheResult) {
  const int maxPeriod = 768, minPeriod = 60, length = 960;
  const std::vector<float> signal = periodic((maxPeriod + length) / 2, 45.0);  // full-rate period 90
  struct Case {
    int period;
    int expectedLow, expectedHigh;
  };
  // Starting from double, equal and triple the true period, the result must come out near 90. Half
  // of 90 would be 45, which lies below the minimum of 60.
  for (const Case& c : {Case{180, 88, 92}, Case{90, 88, 92}, Case{270, 88, 92}}) {
    std::vector<float> x = signal;
    int period = c.period;
    const float gain = lpc__remove_doubling(x.data(), maxPeriod, minPeriod, length, &period, 0, 0.0f);
    EXPECT_GE(period, c.expectedLow) << c.period;
    EXPECT_LE(period, c.expectedHigh) << c.period;
    EXPECT_GT(gain, 0.8f);
    EXPECT_LE(gain, 1.0f);
  }
  // An incoming period at or above max_period is brought below it; the result
  // never falls below min_period.
  std::vector<float> noise((maxPeriod + length) / 2);
  uint32_t s = 1;
  for (float& v : noise) {
    // The unsigned product wraps modulo 2^32, so the sequence is the same on each run. The top 24
    // bits divided by 2^24 give [0, 1), and the subtraction centres it on zero.
    s = s * 1664525u + 1013904223u;
    v = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
  }
  for (int incoming : {maxPeriod, maxPeriod + 100, 2 * minPeriod}) {
    std::vector<float> x = noise;
    int period = incoming;
    const float gain = lpc__remove_doubling(x.data(), maxPeriod, minPeriod, length, &period, 0, 0.0f);
    EXPECT_GE(period, minPeriod) << incoming;
    EXPECT_LE(period, maxPeriod) << incoming;
    EXPECT_LE(gain, 1.0f);
    EXPECT_GE(gain, 0.0f);
  }
}

TEST(PitchDownsample, RemovesMostOfAPredictableSignal) {
  // A smooth periodic signal is well predicted by the fourth-order filter:
  // the filtered signal keeps a small part of its energy.
  std::vector<float> x = periodic(800, 160.0);
  // The filter works in place and keeps all 800 values, so the energies before and after cover the
  // same number of samples.
  auto energy = [](const std::vector<float>& v) {
    double e = 0;
    for (float s : v) e += s * s;
    return e;
  };
  const double before = energy(x);
  lpc__pitch_downsample(x.data(), 800);
  EXPECT_LT(energy(x), 0.25 * before);
  for (float v : x) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
