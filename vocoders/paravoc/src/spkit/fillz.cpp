/*
 * Zeroes n items of size bytes; a zero or negative count writes nothing.
 */
#include <cstring>

#include "spkit.h"

void fillz(void* p, size_t size, int n) {
  if (n <= 0 || size == 0) return;
  std::memset(p, 0, size * static_cast<size_t>(n));
}
