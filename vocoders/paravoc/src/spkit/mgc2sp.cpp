/*
 * Computes a log spectrum by converting the input to a plain cepstrum (warping 0, gamma 0) of
 * order flng / 2 and transforming that with c2sp.
 */
#include <cstdlib>

#include "spkit.h"

void mgc2sp_release(mgc2sp_context& context) {
  std::free(context.cepstrum);
  mgc2mgc_release(context.conversion);
  context = mgc2sp_context{};
}

void mgc2sp(mgc2sp_context& context, double* mgc, int m, double a, double g, double* x, double* y,
            int flng) {
  if (context.cepstrum == nullptr || flng > context.size) {
    std::free(context.cepstrum);
    context.cepstrum = nullptr;
    // size records flng, although the buffer holds flng / 2 + 1 values.
    context.cepstrum = dgetmem(flng / 2 + 1);
    context.size = flng;
  }
  mgc2mgc(context.conversion, mgc, m, a, g, context.cepstrum, flng / 2, 0.0, 0.0);
  c2sp(context.cepstrum, flng / 2, x, y, flng);
}
