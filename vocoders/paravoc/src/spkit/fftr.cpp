#include "sine_table.h"
#include "spkit.h"

int fftr(double* x, double* y, int m) {
  const int half = m / 2;
  for (int i = 0; i < half; ++i) y[i] = x[2 * i + 1];
  for (int i = 0; i < half; ++i) x[i] = x[2 * i];
  if (fft(x, y, half) == -1) return -1;

  const SineTableView sines = acquireSineTable(m);
  const double* sine = sines.table;
  const int quarter = sines.size / 4;
  const int stride = sines.size / m;

  // Z = FFT of (even + j odd); with E = (Z[k] + conj Z[h-k]) / 2 and
  // O = (Z[k] - conj Z[h-k]) / 2j the spectrum is E[k] + W^k O[k], W = e^(-j 2 pi / m),
  // and bin h + k is E[k] - W^k O[k].
  for (int k = 1; k < half; ++k) {
    const int l = half - k;
    const double er = 0.5 * (x[k] + x[l]);
    const double ei = 0.5 * (y[k] - y[l]);
    const double or_ = 0.5 * (y[k] + y[l]);
    const double oi = -0.5 * (x[k] - x[l]);
    const double c = sine[k * stride + quarter];
    const double s = sine[k * stride];
    // W^k O = (c - j s)(or + j oi)
    const double wr = c * or_ + s * oi;
    const double wi = c * oi - s * or_;
    x[half + k] = er - wr;
    y[half + k] = ei - wi;
  }
  x[half] = x[0] - y[0];
  x[0] = x[0] + y[0];
  y[0] = y[half] = 0.0;
  for (int k = 1; k < half; ++k) {
    x[k] = x[m - k];
    y[k] = -y[m - k];
  }
  return 0;
}
