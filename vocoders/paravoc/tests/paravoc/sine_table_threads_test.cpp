// Two threads transforming different lengths at once, while one of them keeps
// growing the shared sine table: every result stays right, and no transform
// reads a table that was replaced under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "spkit.h"

namespace {

std::vector<double> testSignal(int m) {
  std::vector<double> x(m);
  for (int n = 0; n < m; ++n) x[n] = std::sin(0.37 * n) + 0.25 * std::cos(1.3 * n);
  return x;
}

std::complex<double> directBin(const std::vector<double>& x, int k) {
  const int m = static_cast<int>(x.size());
  std::complex<double> sum = 0;
  for (int n = 0; n < m; ++n)
    sum += x[n] * std::polar(1.0, -2.0 * M_PI * (static_cast<long long>(k) * n % m) / m);
  return sum;
}

TEST(SineTable, ConcurrentTransformsOfDifferentLengthsStayCorrect) {
  // Short transforms, checked against spectra computed before the threads start,
  // so that the short-length thread spends its time inside the transforms.
  struct Short {
    std::vector<double> input, re, im;
  };
  std::vector<Short> shorts;
  for (int m = 8; m <= 64; m *= 2) {
    Short s{testSignal(m), {}, {}};
    for (int k = 0; k < m; ++k) {
      const std::complex<double> bin = directBin(s.input, k);
      s.re.push_back(bin.real());
      s.im.push_back(bin.imag());
    }
    shorts.push_back(s);
  }

  std::atomic<bool> growing{true};
  std::atomic<int> wrongShort{0}, wrongLong{0};
  std::atomic<long> shortRuns{0};
  std::thread shortThread([&] {
    std::vector<double> x(64), y(64);
    while (growing.load() || shortRuns.load() < 1000) {
      for (const Short& s : shorts) {
        const int m = static_cast<int>(s.input.size());
        std::copy(s.input.begin(), s.input.end(), x.begin());
        if (fftr(x.data(), y.data(), m) != 0) ++wrongShort;
        double worst = 0;
        for (int k = 0; k < m; ++k)
          worst = std::max({worst, std::fabs(x[k] - s.re[k]), std::fabs(y[k] - s.im[k])});
        if (worst > 1e-9) ++wrongShort;
      }
      ++shortRuns;
    }
  });
  std::thread longThread([&] {
    // Each new length replaces the table twice (for m/2 inside fft, then for m).
    for (int m = 128; m <= (1 << 20); m *= 2) {
      std::vector<double> in = testSignal(m), x = in, y(m);
      if (fftr(x.data(), y.data(), m) != 0) ++wrongLong;
      for (int k : {1, m / 2 - 1})
        if (std::abs(std::complex<double>(x[k], y[k]) - directBin(in, k)) > 1e-7) ++wrongLong;
    }
    growing = false;
  });
  longThread.join();
  shortThread.join();
  EXPECT_EQ(wrongShort.load(), 0);
  EXPECT_EQ(wrongLong.load(), 0);
}

}  // namespace
