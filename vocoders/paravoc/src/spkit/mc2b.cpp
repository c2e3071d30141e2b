/*
 * Inverse of b2mc; it runs downwards because b[i] needs the finished b[i + 1].
 */
#include "spkit.h"

void mc2b(double* mc, double* b, int m, double a) {
  b[m] = mc[m];
  for (int i = m - 1; i >= 0; --i) b[i] = mc[i] - a * b[i + 1];
}
