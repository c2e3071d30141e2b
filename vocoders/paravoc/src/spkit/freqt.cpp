/*
 * Warps the frequency axis of a coefficient sequence with a first-order all-pass recursion,
 * cutting or extending it to order m2.
 */
#include <cstdlib>

#include "spkit.h"

void freqt_release(freqt_context& context) {
  std::free(context.previous);
  context = freqt_context{};
}

void freqt(freqt_context& context, double* c1, int m1, double* c2, int m2, double a) {
  if (context.previous == nullptr || m2 > context.size) {
    std::free(context.previous);
    context.previous = nullptr;
    context.current = nullptr;
    context.previous = dgetmem(2 * (m2 + 1));
    context.current = context.previous + m2 + 1;
    context.size = m2;
  }
  double* previous = context.previous;
  double* current = context.current;
  const double b = 1.0 - a * a;

  fillz(current, sizeof(double), m2 + 1);
  // Last coefficient first, as in Horner's scheme. With a = 0 each pass only shifts by one, so c2
  // ends as c1 cut or zero-filled.
  for (int i = m1; i >= 0; --i) {
    previous[0] = current[0];
    current[0] = c1[i] + a * previous[0];
    if (m2 >= 1) {
      previous[1] = current[1];
      current[1] = b * previous[0] + a * previous[1];
    }
    for (int j = 2; j <= m2; ++j) {
      previous[j] = current[j];
      // current[j - 1] is already the new value here, while previous[j - 1] still holds the old
      // one.
      current[j] = previous[j - 1] + a * (previous[j] - current[j - 1]);
    }
  }
  movem(current, c2, sizeof(double), m2 + 1);
}
