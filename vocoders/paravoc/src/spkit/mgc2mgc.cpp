/*
 * Converts cepstra from one warping and gamma to another. freqt changes the warping, gnorm takes
 * out the gain, gc2gc changes the gamma and ignorm puts the gain back. With equal warpings freqt
 * is skipped and a copy is normalised instead, which keeps gnorm from altering the caller's c1.
 */
#include <algorithm>
#include <cstdlib>

#include "spkit.h"

void mgc2mgc_release(mgc2mgc_context& context) {
  std::free(context.copy);
  // The nested contexts own memory too, so they are released before the reset drops their
  // pointers.
  gc2gc_release(context.gamma);
  freqt_release(context.warp);
  context = mgc2mgc_context{};
}

void mgc2mgc(mgc2mgc_context& context, double* c1, int m1, double a1, double g1, double* c2,
             int m2, double a2, double g2) {
  // Warping that leads from a1 to a2: from 0.5 to 0 it is -0.5.
  const double a = (a2 - a1) / (1.0 - a1 * a2);
  const bool gammaStep = !(g1 == 0.0 && g2 == 0.0);

  if (a == 0.0) {
    if (context.copy == nullptr || m1 > context.size) {
      std::free(context.copy);
      context.copy = nullptr;
      context.copy = dgetmem(m1 + 1);
      context.size = m1;
    }
    double* copy = context.copy;
    movem(c1, copy, sizeof(double), m1 + 1);
    gnorm(copy, copy, m1, g1);
    if (gammaStep) {
      gc2gc(context.gamma, copy, m1, g1, c2, m2, g2);
    } else {
      // The gamma step is an identity for two zero gammas: copy, then zero-fill
      // or truncate to order m2.
      int shared = std::min(m1, m2);
      movem(copy, c2, sizeof(double), shared + 1);
      fillz(c2 + shared + 1, sizeof(double), m2 - shared);
    }
    ignorm(c2, c2, m2, g2);
  } else {
    freqt(context.warp, c1, m1, c2, m2, a);
    gnorm(c2, c2, m2, g1);
    if (gammaStep) gc2gc(context.gamma, c2, m2, g1, c2, m2, g2);
    ignorm(c2, c2, m2, g2);
  }
}
