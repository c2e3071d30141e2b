/*
 * Zero-pads a cepstrum to l points and transforms it, leaving the log spectrum in x and y.
 */
#include "spkit.h"

void c2sp(double* c, int m, double* x, double* y, int l) {
  int count = m + 1;
  movem(c, x, sizeof(double), count);
  fillz(x + count, sizeof(double), l - count);
  fftr(x, y, l);
}
