/*
 * Turns a cepstrum into an autocorrelation by transforming it to a log spectrum, exponentiating
 * that to power and transforming again.
 */
#include <cmath>
#include <cstdlib>

#include "spkit.h"

void c2acr_release(c2acr_context& context) {
  std::free(context.work);
  context = c2acr_context{};
}

void c2acr(c2acr_context& context, double* c, int m1, double* r, int m2, int flng) {
  // The scratch block only grows, and workImag points into it, so work alone is freed.
  if (context.work == nullptr || flng > context.size) {
    std::free(context.work);
    context.work = nullptr;
    context.workImag = nullptr;
    context.work = dgetmem(2 * flng);
    context.workImag = context.work + flng;
    context.size = flng;
  }
  double* x = context.work;
  double* y = context.workImag;

  movem(c, x, sizeof(double), m1 + 1);
  fillz(&x[m1 + 1], sizeof(double), flng - m1 - 1);
  fftr(x, y, flng);
  for (int i = 0; i < flng; ++i) x[i] = std::exp(2.0 * x[i]);
  // The power spectrum is real and even, so a second forward transform serves as the inverse once
  // scaled by 1 / flng.
  fftr(x, y, flng);
  const double scale = 1.0 / flng;
  for (int i = 0; i <= m2; ++i) r[i] = x[i] * scale;
}
