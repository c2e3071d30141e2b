/*
 * Solves for the prediction coefficients of an autocorrelation by raising the order one step at a
 * time and folding each new reflection coefficient into the earlier ones.
 */
#include <cmath>

#include "freq.h"

float lpc___levinson_lpc(float* lpc, float* reflection, const float* ac, int order) {
  float error = ac[0];
  for (int i = 0; i < order; i++) lpc[i] = reflection[i] = 0;
  if (ac[0] == 0) return error;
  for (int i = 0; i < order; i++) {
    float sum = 0;
    for (int j = 0; j < i; j++) sum += lpc[j] * ac[i - j];
    sum += ac[i + 1];
    const float q = -sum / error;
    reflection[i] = q;
    lpc[i] = q;
    // Updates mirrored pairs in place, reading both before writing either; for i = 3 the pairs are
    // (0, 2) and (1, 1).
    for (int j = 0; j < (i + 1) / 2; j++) {
      const float u = lpc[j];
      const float v = lpc[i - 1 - j];
      lpc[j] = u + q * v;
      lpc[i - 1 - j] = v + q * u;
    }
    error = error * std::fma(-q, q, 1.0f);
    if (error < 0.001f * ac[0]) break;
  }
  return error;
}
