// The network weights built into the library: the build embeds a checked
// weights file (see lpcvox_weights.S.in) so that a voice needs no model file.
#include <cstddef>

#include "model.h"

extern "C" const unsigned char lpcvox_builtin_weights_start[];
extern "C" const unsigned char lpcvox_builtin_weights_end[];

const lpc__model* lpc__active_model() {
  if (const lpc__model* m = lpc__bound_model()) return m;
  return lpc__builtin_model(lpcvox_builtin_weights_start,
                            static_cast<size_t>(lpcvox_builtin_weights_end - lpcvox_builtin_weights_start));
}
