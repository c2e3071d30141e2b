/*
 * Copies n items, source argument first; memmove lets the two ranges overlap.
 */
#include <cstring>

#include "spkit.h"

void movem(void* from, void* to, size_t size, int n) {
  if (n <= 0 || size == 0 || from == to) return;
  std::memmove(to, from, size * static_cast<size_t>(n));
}
