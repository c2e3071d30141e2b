/*
 * Allocates zeroed memory to be released with free; on failure it prints a message and throws
 * bad_alloc instead of returning null.
 */
#include <cstdio>
#include <cstdlib>
#include <new>

#include "spkit.h"

void* getmem(size_t n, size_t size) {
  void* p = nullptr;
  if (n != 0 && size != 0) p = std::calloc(n, size);
  else p = std::calloc(1, 1);  // a valid, freeable pointer for empty requests
  if (p == nullptr) {
    std::fputs("Cannot allocate memory!\n", stderr);
    throw std::bad_alloc();
  }
  return p;
}

double* dgetmem(int n) {
  // Cast to size_t, a negative count would turn into a huge one.
  if (n < 0) {
    std::fputs("Cannot allocate memory!\n", stderr);
    throw std::bad_alloc();
  }
  return static_cast<double*>(getmem(static_cast<size_t>(n), sizeof(double)));
}
