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

  // Decimation in frequency, two radix-2 stages at a time: a block of length
  // len splits into quarters of q; the first stage pairs j with j + 2q
  // (twiddle W^j, W = e^(-j 2 pi / len)), the second j with j + q inside each
  // half (twiddle W^2j). Outputs stay in the order of the radix-2 stages, so
  // one bit reversal at the end gives natural order.
  int len = m;
  for (; len >= 4; len /= 4) {
    const int q = len / 4;
    const int step = sines.size / len;  // table index of W
    for (int j = 0; j < q; ++j) {
      const double c1 = sine[j * step + quarter], s1 = sine[j * step];
      const double c2 = sine[2 * j * step + quarter], s2 = sine[2 * j * step];
      // W^3j = W^j W^2j
      const double c3 = c1 * c2 - s1 * s2, s3 = s1 * c2 + c1 * s2;
      for (int p0 = j; p0 < m; p0 += len) {
        const int p1 = p0 + q, p2 = p1 + q, p3 = p2 + q;
        const double ar = x[p0] + x[p2], ai = y[p0] + y[p2];  // a0 + a2
        const double br = x[p0] - x[p2], bi = y[p0] - y[p2];  // a0 - a2
        const double cr = x[p1] + x[p3], ci = y[p1] + y[p3];  // a1 + a3
        const double dr = x[p1] - x[p3], di = y[p1] - y[p3];  // a1 - a3
        x[p0] = ar + cr;
        y[p0] = ai + ci;
        // (a0 + a2 - a1 - a3) W^2j, with W^k = c - j s
        double er = ar - cr, ei = ai - ci;
        x[p1] = er * c2 + ei * s2;
        y[p1] = ei * c2 - er * s2;
        // (a0 - a2) - j (a1 - a3), times W^j
        er = br + di;
        ei = bi - dr;
        x[p2] = er * c1 + ei * s1;
        y[p2] = ei * c1 - er * s1;
        // (a0 - a2) + j (a1 - a3), times W^3j
        er = br - di;
        ei = bi + dr;
        x[p3] = er * c3 + ei * s3;
        y[p3] = ei * c3 - er * s3;
      }
    }
  }
  if (len == 2) {
    // Last stage: two-point butterflies.
    for (int p = 0; p < m; p += 2) {
      const double xr = x[p] - x[p + 1];
      const double yi = y[p] - y[p + 1];
      x[p] += x[p + 1];
      y[p] += y[p + 1];
      x[p + 1] = xr;
      y[p + 1] = yi;
    }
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
