// For tests that show work is linear rather than quadratic: the CPU time the
// calling thread spends in one call (other load on the machine does not
// count), and the allowance that unoptimised sanitizer builds need.
#pragma once

#include <time.h>

namespace talvex_test {

// Unoptimised code under the sanitizers runs about ten times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerSlowdown = 10;
#else
constexpr double kSanitizerSlowdown = 1;
#endif

// Seconds of this thread's CPU time that work() takes.
template <class Work>
double threadCpuSeconds(Work&& work) {
  timespec start{}, end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  work();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
}

}  // namespace talvex_test
