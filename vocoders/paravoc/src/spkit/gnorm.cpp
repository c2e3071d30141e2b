/*
 * Moves the gain of a gamma-cepstrum into c2[0] and divides the rest by k, which is read first so
 * that c1 may equal c2.
 */
#include <cmath>

#include "spkit.h"

void gnorm(double* c1, double* c2, int m, double g) {
  if (g != 0.0) {
    double k = 1.0 + g * c1[0];
    for (int i = m; i >= 1; --i) c2[i] = c1[i] / k;
    c2[0] = std::pow(k, 1.0 / g);
  } else {
    movem(&c1[1], &c2[1], sizeof(double), m);
    c2[0] = std::exp(c1[0]);
  }
}
