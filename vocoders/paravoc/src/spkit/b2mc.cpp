#include "spkit.h"

void b2mc(double* b, double* mc, int m, double a) {
  double next = mc[m] = b[m];
  for (int i = m - 1; i >= 0; --i) {
    // Read b[i] before writing mc[i]: the two may be the same array.
    double value = b[i] + a * next;
    next = b[i];
    mc[i] = value;
  }
}
