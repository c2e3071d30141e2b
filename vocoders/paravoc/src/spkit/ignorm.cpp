/*
 * Undoes gnorm by folding the gain in c1[0] back into the coefficients; k is read first, so it
 * works in place.
 */
#include <cmath>

#include "spkit.h"

void ignorm(double* c1, double* c2, int m, double g) {
  if (g != 0.0) {
    double k = std::pow(c1[0], g);
    for (int i = m; i >= 1; --i) c2[i] = k * c1[i];
    c2[0] = (k - 1.0) / g;
  } else {
    movem(&c1[1], &c2[1], sizeof(double), m);
    c2[0] = std::log(c1[0]);
  }
}
