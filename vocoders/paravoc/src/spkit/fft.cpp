#include <cstdio>

#include "sine_table.h"
#include "spkit.h"

namespace {

bool isPowerOfTwoAtLeast4(int m) { return m >= 4 && (m & (m - 1)) == 0; }

}  // namespace

int fft(double* x, double* y, int m) {
  if (!isPowerOfTwoAtLeast4(m)) {
    std::fputs("fft : m must be a integer of power of 2!\n", stderr);
    return -1;
  }
  const SineTableView sines = acquireSineTable(m);
  const double* sine = sines.table;
  const int quarter = sines.size / 4;  // cosine offset

  // Decimation in frequency: butterflies of half-span h, twiddle e^(-j 2 pi k / (2h)).
  int stride = sines.size / m;  // table step of the twiddle for the widest span
  for (int h = m / 2; h >= 2; h /= 2, stride *= 2) {
    for (int k = 0; k < h; ++k) {
      const int index = k * stride;
      const double c = sine[index + quarter];
      const double s = sine[index];
      for (int p = k; p < m; p += 2 * h) {
        const int q = p + h;
        const double xr = x[p] - x[q];
        const double yi = y[p] - y[q];
        x[p] += x[q];
        y[p] += y[q];
        // (xr + j yi)(c - j s)
        x[q] = xr * c + yi * s;
        y[q] = yi * c - xr * s;
      }
    }
  }
  // Last stage: two-point butterflies.
  for (int p = 0; p < m; p += 2) {
    const double xr = x[p] - x[p + 1];
    const double yi = y[p] - y[p + 1];
    x[p] += x[p + 1];
    y[p] += y[p + 1];
    x[p + 1] = xr;
    y[p + 1] = yi;
  }
  // Bit reversal to natural order.
  for (int i = 0, j = 0; i < m - 1; ++i) {
    if (i < j) {
      double t = x[i];
      x[i] = x[j];
      x[j] = t;
      t = y[i];
      y[i] = y[j];
      y[j] = t;
    }
    int bit = m / 2;
    while (bit <= j) {
      j -= bit;
      bit /= 2;
    }
    j += bit;
  }
  return 0;
}
