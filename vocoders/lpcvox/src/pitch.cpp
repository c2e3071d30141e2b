/*
 * Estimates a pitch period by correlating a half-rate signal with shifted copies of itself. The
 * pre-filter flattens the spectrum first; the search ranks lags at quarter rate and refines around
 * the two best at half rate; the last step tests shorter periods and returns a gain. One
 * correlation routine serves both the autocorrelation and the coarse search. The search and the
 * last step take lengths and periods at full rate and halve them inside. No state survives a call.
 */
#include "pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "freq.h"

void lpc__pitch_xcorr(const float* x, const float* y, float* xcorr, int length, int max_pitch) {
  int i = 0;
  // Four lags per pass over x.
  for (; i + 3 < max_pitch; i += 4) {
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int j = 0; j < length; j++) {
      const float xj = x[j];
      s0 += xj * y[i + j];
      s1 += xj * y[i + j + 1];
      s2 += xj * y[i + j + 2];
      s3 += xj * y[i + j + 3];
    }
    xcorr[i] = s0;
    xcorr[i + 1] = s1;
    xcorr[i + 2] = s2;
    xcorr[i + 3] = s3;
  }
  for (; i < max_pitch; i++) {
    float sum = 0;
    for (int j = 0; j < length; j++) sum += x[j] * y[i + j];
    xcorr[i] = sum;
  }
}

int lpc___autocorr(const float* x, float* ac, const float* window, int overlap, int lag, int n) {
  std::vector<float> windowed;
  const float* xx = x;
  if (overlap > 0) {
    windowed.assign(x, x + n);
    for (int i = 0; i < overlap; i++) {
      windowed[i] = x[i] * window[i];
      windowed[n - 1 - i] = x[n - 1 - i] * window[i];
    }
    xx = windowed.data();
  }
  // The kernel sums the first n - lag products of each lag, so it never reads past xx[n - 1]; the
  // loop below adds the lag - k products left over. With n = 10 and lag = 4, lag 1 gets i = 1..6
  // from the kernel and 7..9 from the loop.
  const int fastN = n - lag;
  lpc__pitch_xcorr(xx, xx, ac, fastN, lag + 1);
  for (int k = 0; k <= lag; k++) {
    float sum = 0;
    for (int i = k + fastN; i < n; i++) sum += xx[i] * xx[i - k];
    ac[k] += sum;
  }
  return 0;
}

void lpc__pitch_downsample(float* x, int length) {
  float ac[5];
  lpc___autocorr(x, ac, nullptr, 0, 4, length);
  // Raising lag zero acts as a faint noise floor, and the tiny constant keeps it above zero for
  // silence, where the recursion would otherwise divide by zero.
  ac[0] = ac[0] * 1.0001f + 1e-15f;
  for (int i = 1; i <= 4; i++) ac[i] -= ac[i] * (0.008f * i) * (0.008f * i);
  float lpc[4];
  float reflection[4];
  lpc___levinson_lpc(lpc, reflection, ac, 4);
  float g = 1.0f;
  for (int i = 0; i < 4; i++) {
    // The coefficients shrink by 0.9, 0.81, 0.729 and 0.6561, which widens the filter's resonances
    // and makes the whitening milder.
    g *= 0.9f;
    lpc[i] *= g;
  }
  const float c1 = 0.8f;
  // These are the four-coefficient filter and a one-tap filter of 0.8 multiplied out, so a single
  // pass applies both.
  const float taps[5] = {lpc[0] + c1, lpc[1] + c1 * lpc[0], lpc[2] + c1 * lpc[1], lpc[3] + c1 * lpc[2], c1 * lpc[3]};
  float past[5] = {0, 0, 0, 0, 0};  // unfiltered input, newest first
  for (int i = 0; i < length; i++) {
    const float u = x[i];
    float sum = u;
    for (int k = 0; k < 5; k++) sum += taps[k] * past[k];
    for (int k = 4; k > 0; k--) past[k] = past[k - 1];
    past[0] = u;
    x[i] = sum;
  }
}

// Ranks each lag by squared correlation over the energy of y[i..i+length). Fractions are compared
// by cross-multiplication, and the starting pair -1 and 0 loses to any positive correlation.
// Without one, lags 0 and 1 are returned. Sliding the window reads y[i + length], so y must hold
// length + max_pitch values.
void find_best_pitch(const float* xcorr, const float* y, int length, int max_pitch, int* best_pitch) {
  float energy = 1;
  float bestNum[2] = {-1, -1};
  float bestDen[2] = {0, 0};
  best_pitch[0] = 0;
  best_pitch[1] = 1;
  for (int j = 0; j < length; j++) energy += y[j] * y[j];
  for (int i = 0; i < max_pitch; i++) {
    // Squaring drops the sign, so negative correlations have to be rejected beforehand.
    if (xcorr[i] > 0) {
      const float c = xcorr[i] * 1e-12f;
      const float num = c * c;
      // The runner-up is the weaker of the two, so a lag that fails here cannot beat the winner
      // either.
      if (num * bestDen[1] > bestNum[1] * energy) {
        if (num * bestDen[0] > bestNum[0] * energy) {
          bestNum[1] = bestNum[0];
          bestDen[1] = bestDen[0];
          best_pitch[1] = best_pitch[0];
          bestNum[0] = num;
          bestDen[0] = energy;
          best_pitch[0] = i;
        } else {
          bestNum[1] = num;
          bestDen[1] = energy;
          best_pitch[1] = i;
        }
      }
    }
    energy += y[i + length] * y[i + length] - y[i] * y[i];
    // Rounding in the running sum could otherwise leave a zero or negative energy after a loud
    // passage.
    energy = std::max(1.0f, energy);
  }
}

void lpc__pitch_search(const float* x, float* y, int length, int max_pitch, int* pitch) {
  const int lag = length + max_pitch;
  std::vector<float> x4(length >> 2);
  std::vector<float> y4(lag >> 2);
  std::vector<float> xcorr(std::max(1, max_pitch >> 1));
  for (int j = 0; j < (length >> 2); j++) x4[j] = x[2 * j];
  for (int j = 0; j < (lag >> 2); j++) y4[j] = y[2 * j];

  int best[2] = {0, 0};
  lpc__pitch_xcorr(x4.data(), y4.data(), xcorr.data(), length >> 2, max_pitch >> 2);
  find_best_pitch(xcorr.data(), y4.data(), length >> 2, max_pitch >> 2, best);

  for (int i = 0; i < (max_pitch >> 1); i++) {
    xcorr[i] = 0;
    // Only lags within 2 of a doubled coarse winner are computed; the rest stay 0, which the
    // ranking ignores. A coarse lag of 30 opens half-rate lags 58 to 62.
    if (std::abs(i - 2 * best[0]) > 2 && std::abs(i - 2 * best[1]) > 2) continue;
    float sum = 0;
    for (int j = 0; j < (length >> 1); j++) sum += x[j] * y[i + j];
    xcorr[i] = std::max(-1.0f, sum);
  }
  find_best_pitch(xcorr.data(), y, length >> 1, max_pitch >> 1, best);

  int offset = 0;
  if (best[0] > 0 && best[0] < (max_pitch >> 1) - 1) {
    const float a = xcorr[best[0] - 1];
    const float b = xcorr[best[0]];
    const float c = xcorr[best[0] + 1];
    if (c - a > 0.7f * (b - a))
      offset = 1;
    else if (a - c > 0.7f * (b - c))
      offset = -1;
  }
  *pitch = 2 * best[0] - offset;
}

namespace {

// Multiple of t0 / k used as the second lag for divisor k. From k = 3 on it shares no factor with
// k, so the second lag does not also support a smaller divisor.
const int second_check[16] = {0, 0, 3, 2, 3, 2, 5, 2, 3, 2, 3, 2, 5, 2, 3, 2};

float innerProduct(const float* a, const float* b, int n) {
  float sum = 0;
  for (int i = 0; i < n; i++) sum += a[i] * b[i];
  return sum;
}

float normalisedGain(float xy, float xx, float yy) { return xy / std::sqrt(1.0f + xx * yy); }

}  // namespace

float lpc__remove_doubling(float* x, int max_period, int min_period, int length, int* period, int previous_period,
                           float previous_gain) {
  const int minPeriod0 = min_period;
  max_period /= 2;
  min_period /= 2;
  *period /= 2;
  previous_period /= 2;
  length /= 2;
  x += max_period;
  // Staying below max_period keeps lag t + 1, read at the end, inside the history.
  if (*period >= max_period) *period = max_period - 1;
  int t = *period;
  const int t0 = *period;

  std::vector<float> energies(max_period + 1);
  const float xx = innerProduct(x, x, length);
  float xy = innerProduct(x, x - t0, length);
  energies[0] = xx;
  float running = xx;
  for (int i = 1; i <= max_period; i++) {
    // Moving the window back one sample adds the new oldest value and drops the newest, so
    // energies[i] covers x[-i..length-i) without a full sum per lag.
    running = running + x[-i] * x[-i] - x[length - i] * x[length - i];
    energies[i] = std::max(0.0f, running);
  }
  float yy = energies[t0];
  float bestXy = xy;
  float bestYy = yy;
  const float g0 = normalisedGain(xy, xx, yy);
  float g = g0;
  for (int k = 2; k <= 15; k++) {
    // This is t0 / k rounded to nearest. For t0 = 100 and k = 3, t1 is 33 and t1b is 67; a true
    // period of t1 must correlate well at both.
    const int t1 = (2 * t0 + k) / (2 * k);
    if (t1 < min_period) break;
    int t1b;
    if (k == 2)
      t1b = t0 + t1 > max_period ? t0 : t0 + t1;
    else
      t1b = (2 * second_check[k] * t0 + k) / (2 * k);
    xy = 0.5f * (innerProduct(x, x - t1, length) + innerProduct(x, x - t1b, length));
    yy = 0.5f * (energies[t1] + energies[t1b]);
    const float g1 = normalisedGain(xy, xx, yy);
    float bonus = 0;
    if (std::abs(t1 - previous_period) <= 1)
      bonus = previous_gain;
    else if (std::abs(t1 - previous_period) <= 2 && 5 * k * k < t0)
      bonus = 0.5f * previous_gain;
    // Thresholds depend on g0, not on the best gain so far, so the shortest period that passes
    // wins. Very short periods face a stricter test: with g0 = 0.8 and no bonus it is 0.68 instead
    // of 0.56.
    const float threshold =
        t1 < 3 * min_period ? std::max(0.4f, 0.85f * g0 - bonus) : std::max(0.3f, 0.7f * g0 - bonus);
    if (g1 > threshold) {
      bestXy = xy;
      bestYy = yy;
      t = t1;
      g = g1;
    }
  }
  bestXy = std::max(0.0f, bestXy);
  float gain = bestYy <= bestXy ? 1.0f : bestXy / (bestYy + 1);
  float r[3];
  for (int k = 0; k < 3; k++) r[k] = innerProduct(x, x - (t + k - 1), length);
  int offset = 0;
  if (r[2] - r[0] > 0.7f * (r[1] - r[0]))
    offset = 1;
  else if (r[0] - r[2] > 0.7f * (r[1] - r[2]))
    offset = -1;
  gain = std::min(gain, g);
  *period = std::max(minPeriod0, 2 * t + offset);
  return gain;
}
