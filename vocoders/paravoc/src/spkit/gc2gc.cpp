/*
 * Changes the gamma of a gain-normalised cepstrum from g1 to g2 by a recursion in which each
 * output builds on the earlier ones.
 */
#include <algorithm>
#include <cstdlib>

#include "spkit.h"

void gc2gc_release(gc2gc_context& context) {
  std::free(context.copy);
  context = gc2gc_context{};
}

void gc2gc(gc2gc_context& context, double* c1, int m1, double g1, double* c2, int m2, double g2) {
  if (context.copy == nullptr || m1 > context.size) {
    std::free(context.copy);
    context.copy = nullptr;
    context.copy = dgetmem(m1 + 1);
    context.size = m1;
  }
  double* copy = context.copy;
  // The copy lets c1 and c2 be the same array, as mgc2mgc needs.
  movem(c1, copy, sizeof(double), m1 + 1);

  c2[0] = copy[0];
  for (int i = 1; i <= m2; ++i) {
    double s1 = 0.0, s2 = 0.0;
    int top = std::min(m1, i - 1);
    for (int k = 1; k <= top; ++k) {
      double cc = copy[k] * c2[i - k];
      s2 += k * cc;
      s1 += (i - k) * cc;
    }
    // For i = 2 and m1 >= 2 the result is copy[2] + (g2 - g1) * copy[1] * c2[1] / 2.
    c2[i] = (g2 * s2 - g1 * s1) / i;
    if (i <= m1) c2[i] += copy[i];
  }
}
