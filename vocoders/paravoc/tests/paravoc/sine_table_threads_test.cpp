// Two threads transforming different lengths at once, while one of them keeps
// growing the shared sine table: every result stays right.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "spkit.h"

namespace {

// Largest error of fftr on a fixed input of length m against the direct sum.
double fftrError(int m) {
  std::vector<double> x(m), y(m), in(m);
  for (int n = 0; n < m; ++n) in[n] = x[n] = std::sin(0.37 * n) + 0.25 * std::cos(1.3 * n);
  if (fftr(x.data(), y.data(), m) != 0) return 1e9;
  double worst = 0;
  std::vector<int> bins;
  if (m <= 64)
    for (int k = 0; k < m; ++k) bins.push_back(k);
  else
    bins = {0, 1, 2, 3, m / 4 - 1, m / 4, m / 2 - 1, m / 2, m / 2 + 3, m - 1};
  for (int k : bins) {
    std::complex<double> sum = 0;
    for (int n = 0; n < m; ++n)
      sum += in[n] * std::polar(1.0, -2.0 * M_PI * (static_cast<long long>(k) * n % m) / m);
    worst = std::max({worst, std::fabs(x[k] - sum.real()), std::fabs(y[k] - sum.imag())});
  }
  return worst;
}

TEST(SineTable, ConcurrentTransformsOfDifferentLengthsStayCorrect) {
  std::atomic<bool> growing{true};
  std::atomic<int> wrongSmall{0}, wrongLarge{0}, smallRuns{0};
  std::thread small([&] {
    while (growing.load() || smallRuns.load() < 200) {
      for (int m = 8; m <= 64; m *= 2)
        if (fftrError(m) > 1e-9) ++wrongSmall;
      ++smallRuns;
    }
  });
  std::thread large([&] {
    for (int round = 0; round < 3; ++round)
      for (int m = 8; m <= (1 << 16); m *= 2)
        if (fftrError(m) > 1e-7) ++wrongLarge;
    growing = false;
  });
  large.join();
  small.join();
  EXPECT_EQ(wrongSmall.load(), 0);
  EXPECT_EQ(wrongLarge.load(), 0);
}

}  // namespace
