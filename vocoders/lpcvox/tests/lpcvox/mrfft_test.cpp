/*
 * Checks complex FFT plans against results worked out independently: hand-written factor stages, a
 * digit-reversal table, a directly summed DFT, an impulse and a round trip. The forward transform
 * divides by the length and the inverse does not, so running one after the other restores the
 * input. Plans that own heap memory sit in a unique_ptr wrapper, except in the last test, where
 * the record lives in the test's own buffer and its tables are freed by hand.
 */
#include "mrfft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

namespace {

// unique_ptr skips the deleter for a null pointer, so a refused allocation can be held in a Plan
// and tested with ASSERT_NE.
struct PlanDeleter {
  void operator()(mrfft_state* st) const { lpc__mrfft_free(st, 0); }
};
using Plan = std::unique_ptr<mrfft_state, PlanDeleter>;

// Collects (radix, remaining length) pairs up to and including the one whose remainder is 1, so
// slots after the last stage never enter the comparison. The bound on s ends the loop if no such
// pair turns up.
std::vector<std::pair<int, int>> stages(const mrfft_state* st) {
  std::vector<std::pair<int, int>> result;
  for (int s = 0; s < MRFFT_MAX_FACTORS; s++) {
    result.emplace_back(st->factors[2 * s], st->factors[2 * s + 1]);
    if (st->factors[2 * s + 1] == 1) break;
  }
  return result;
}

TEST(MixedRadixFft, FactorisesIntoStagesWithRadixFourLast) {
  struct Case {
    int n;
    std::vector<std::pair<int, int>> expected;
  };
  // Each remainder is the previous one divided by the radix: 320 / 5 = 64, 64 / 4 = 16, 16 / 4 =
  // 4, 4 / 4 = 1. A factor of two left over beside the fours goes in front of them, so 8 is split
  // as 2 then 4.
  const Case cases[] = {
      {320, {{5, 64}, {4, 16}, {4, 4}, {4, 1}}},
      {6, {{3, 2}, {2, 1}}},
      {8, {{2, 4}, {4, 1}}},
      {24, {{3, 8}, {2, 4}, {4, 1}}},
      {32, {{4, 8}, {2, 4}, {4, 1}}},
      {160, {{5, 32}, {4, 8}, {2, 4}, {4, 1}}},
      {1, {{1, 1}}},
      {2, {{2, 1}}},
  };
  for (const Case& c : cases) {
    Plan plan(lpc__mrfft_alloc(c.n, nullptr, nullptr, 0));
    ASSERT_NE(plan, nullptr) << c.n;
    EXPECT_EQ(stages(plan.get()), c.expected) << c.n;
    EXPECT_EQ(plan->shift, -1);
    EXPECT_FLOAT_EQ(plan->scale, 1.0f / c.n);
  }
}

TEST(MixedRadixFft, RefusesLengthsWithPrimeFactorsAboveFive) {
  // 49 is 7 * 7 and 44 is 4 * 11, so composite lengths are refused as well as a bare prime. Zero
  // and negative lengths must also give null.
  for (int n : {7, 49, 11 * 4, 0, -4}) EXPECT_EQ(lpc__mrfft_alloc(n, nullptr, nullptr, 0), nullptr) << n;
}

TEST(MixedRadixFft, BitReverseTableOf320IsAPermutationWithTheExpectedPrefix) {
  Plan plan(lpc__mrfft_alloc(320, nullptr, nullptr, 0));
  ASSERT_NE(plan, nullptr);
  // The steps are the stage remainders of 320. The radix-5 digit moves fastest in steps of 64,
  // giving 0 to 256; then the next digit adds 16 and the five steps repeat as 16, 80, 144 and so
  // on.
  const std::vector<int> prefix = {0, 64, 128, 192, 256, 16, 80, 144, 208, 272, 32, 96};
  for (size_t i = 0; i < prefix.size(); i++) EXPECT_EQ(plan->bitrev[i], prefix[i]) << i;
  std::vector<int> sorted(plan->bitrev, plan->bitrev + 320);
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> identity(320);
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(sorted, identity);
}

std::vector<mrfft_cpx> testSignal(int n) {
  std::vector<mrfft_cpx> x(n);
  for (int i = 0; i < n; i++) x[i] = {std::sin(0.37f * i) + 0.25f * (i % 5), std::cos(1.3f * i) - 0.1f * (i % 3)};
  return x;
}

TEST(MixedRadixFft, ForwardMatchesTheScaledDftAndInverseRestoresTheInput) {
  for (int n : {1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 16, 20, 24, 30, 32, 40, 45, 60, 64, 80, 96, 100, 120, 160, 320, 480,
                1000}) {
    Plan plan(lpc__mrfft_alloc(n, nullptr, nullptr, 0));
    ASSERT_NE(plan, nullptr) << n;
    const std::vector<mrfft_cpx> in = testSignal(n);
    std::vector<mrfft_cpx> spectrum(n), back(n);
    lpc__mrfft_c(plan.get(), in.data(), spectrum.data());
    for (int k = 0; k < n; k++) {
      // The reference is summed in double, straight from the definition, so its own rounding stays
      // far below the 1e-4 tolerance even at n = 1000.
      std::complex<double> sum = 0;
      for (int t = 0; t < n; t++)
        sum += std::complex<double>(in[t].r, in[t].i) * std::polar(1.0, -2.0 * M_PI * k * t / n);
      sum /= n;
      ASSERT_NEAR(spectrum[k].r, sum.real(), 1e-4) << "n=" << n << " k=" << k;
      ASSERT_NEAR(spectrum[k].i, sum.imag(), 1e-4) << "n=" << n << " k=" << k;
    }
    lpc__mrfft_inverse_c(plan.get(), spectrum.data(), back.data());
    for (int t = 0; t < n; t++) {
      ASSERT_NEAR(back[t].r, in[t].r, 1e-4) << "n=" << n << " t=" << t;
      ASSERT_NEAR(back[t].i, in[t].i, 1e-4) << "n=" << n << " t=" << t;
    }
  }
}

TEST(MixedRadixFft, ImpulseGivesAFlatScaledSpectrum) {
  Plan plan(lpc__mrfft_alloc(320, nullptr, nullptr, 0));
  std::vector<mrfft_cpx> in(320, {0, 0}), out(320);
  in[0] = {1, 0};
  lpc__mrfft_c(plan.get(), in.data(), out.data());
  for (const mrfft_cpx& v : out) {
    EXPECT_FLOAT_EQ(v.r, 1.0f / 320);
    EXPECT_FLOAT_EQ(v.i, 0.0f);
  }
}

TEST(MixedRadixFft, PlanBorrowingTwiddlesOfALongerPlanTransformsTheSame) {
  Plan base(lpc__mrfft_alloc(320, nullptr, nullptr, 0));
  Plan own(lpc__mrfft_alloc(80, nullptr, nullptr, 0));
  // Declared after base, so it is destroyed first, while the twiddle table it points into still
  // exists.
  Plan borrowed(lpc__mrfft_alloc_twiddles(80, nullptr, nullptr, base.get(), 0));
  ASSERT_NE(borrowed, nullptr);
  // 320 >> 2 is 80: the borrower records how far the base length is shifted down, where a plan
  // with its own twiddles holds -1.
  EXPECT_EQ(borrowed->shift, 2);
  EXPECT_EQ(borrowed->twiddles, base->twiddles);
  const std::vector<mrfft_cpx> in = testSignal(80);
  std::vector<mrfft_cpx> a(80), b(80);
  lpc__mrfft_c(own.get(), in.data(), a.data());
  lpc__mrfft_c(borrowed.get(), in.data(), b.data());
  for (int k = 0; k < 80; k++) {
    EXPECT_NEAR(a[k].r, b[k].r, 1e-6);
    EXPECT_NEAR(a[k].i, b[k].i, 1e-6);
  }
  // 96 is not 320 / 2^k.
  EXPECT_EQ(lpc__mrfft_alloc_twiddles(96, nullptr, nullptr, base.get(), 0), nullptr);
}

TEST(MixedRadixFft, SizeQueryAndCallerMemory) {
  size_t size = 0;
  EXPECT_EQ(lpc__mrfft_alloc(320, nullptr, &size, 0), nullptr);
  EXPECT_EQ(size, sizeof(mrfft_state));
  // A buffer that is too small gives null, and the size is overwritten with the number of bytes
  // needed, just as in the query without a buffer.
  size_t small = 4;
  alignas(mrfft_state) unsigned char memory[sizeof(mrfft_state)];
  EXPECT_EQ(lpc__mrfft_alloc(320, memory, &small, 0), nullptr);
  EXPECT_EQ(small, sizeof(mrfft_state));
  size_t enough = sizeof memory;
  mrfft_state* st = lpc__mrfft_alloc(320, memory, &enough, 0);
  ASSERT_EQ(static_cast<void*>(st), static_cast<void*>(memory));
  std::vector<mrfft_cpx> in(320, {0, 0}), out(320);
  in[0] = {1, 0};
  lpc__mrfft_c(st, in.data(), out.data());
  EXPECT_FLOAT_EQ(out[7].r, 1.0f / 320);
  // The tables still come from the heap; the record is ours.
  std::free(const_cast<int16_t*>(st->bitrev));
  std::free(const_cast<mrfft_cpx*>(st->twiddles));
}

}  // namespace
