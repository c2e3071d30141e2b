// Mel-cepstral post-filter, warping coefficients and the spectrogram of
// mel-cepstra.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <omp.h>

#include "paravoc.h"
#include "spkit.h"

namespace {

using paravoc::DoubleRowMatrix;
using paravoc::FloatRowMatrix;

// The fixed seed gives the same matrix on each call, and one draw is spent per element.
// Coefficient 0 sits near 2, while the spread of the others shrinks with k: 0.15 at k = 0, and
// half of that, 0.075, at k = 5.
FloatRowMatrix randomMelCepstra(int T, int M, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> d(0.0f, 0.15f);
  FloatRowMatrix m(T, M);
  for (int t = 0; t < T; ++t)
    for (int k = 0; k < M; ++k) m(t, k) = k == 0 ? 2.0f + d(gen) : d(gen) / (1.0f + 0.2f * k);
  return m;
}

// Stop callback for runs that must go through to the end.
const std::function<bool()> kNeverStop = [] { return false; };

// The post-filter's steps one frame at a time with the plain routines.
DoubleRowMatrix referencePostFilter(const FloatRowMatrix& in, int M, float pf, float alpha, int co,
                                    int flng) {
  const int T = static_cast<int>(in.rows());
  freqt_context fc = {};
  c2acr_context cc = {};
  DoubleRowMatrix out(T, M);
  std::vector<double> c(M), cw(M), R(co + 1), b(M);
  for (int t = 0; t < T; ++t) {
    for (int k = 0; k < M; ++k) {
      c[k] = in(t, k);
      // The product is formed in float and only then widened. The test compares with EXPECT_EQ, so
      // doing the multiplication in double would change the last bits and break the match.
      cw[k] = static_cast<double>(in(t, k) * (k < 2 ? 1.0f : pf));
    }
    double r0, r0w;
    // Warping by -alpha turns the mel-cepstrum into a plain cepstrum of order co, from which c2acr
    // takes lag 0 alone, the frame's power. R serves both passes, so r0 has to be read before the
    // weighted cepstrum overwrites it.
    freqt(fc, c.data(), M - 1, R.data(), co, -alpha);
    c2acr(cc, R.data(), co, &r0, 0, flng);
    freqt(fc, cw.data(), M - 1, R.data(), co, -alpha);
    c2acr(cc, R.data(), co, &r0w, 0, flng);
    mc2b(cw.data(), b.data(), M - 1, alpha);
    // Restores the power the weighting changed. If weighting doubles it, r0 / r0w is 0.5 and b[0]
    // drops by 0.347. The shift is made between mc2b and b2mc because there it reaches only
    // coefficient 0 of the result.
    b[0] = 0.5 * std::log(r0 / r0w) + b[0];
    b2mc(b.data(), &out(t, 0), M - 1, alpha);
  }
  freqt_release(fc);
  c2acr_release(cc);
  return out;
}

// Demands bitwise equality with the serial reference. Eleven frames do not divide evenly among
// three threads, so uneven shares are covered too.
TEST(PostFilter, MatchesTheFrameByFrameStepsAtAnyThreadCount) {
  const int M = 25, co = 255, flng = 512, T = 11;
  const float alpha = 0.55f, pf = 1.4f;
  FloatRowMatrix in = randomMelCepstra(T, M, 3);
  DoubleRowMatrix expected = referencePostFilter(in, M, pf, alpha, co, flng);
  const int before = omp_get_max_threads();
  for (int threads : {1, 3}) {
    omp_set_num_threads(threads);
    DoubleRowMatrix out;
    paravoc::PostFilter(in, out, M, pf, alpha, co, static_cast<float>(flng), {}, kNeverStop);
    ASSERT_EQ(out.rows(), T);
    ASSERT_EQ(out.cols(), M);
    EXPECT_EQ(out, expected) << threads << " threads";
    // Only coefficient 0 moves apart from the weighting.
    for (int t = 0; t < T; ++t) {
      // Coefficient 1 has weight 1 and passes through the mc2b and b2mc round trip, hence the much
      // tighter bound than for the weighted ones below.
      EXPECT_NEAR(out(t, 1), in(t, 1), 1e-12);
      for (int k = 2; k < M; ++k) EXPECT_NEAR(out(t, k), in(t, k) * pf, 1e-6);
      // Shows that the power correction really ran: without it coefficient 0 would come back
      // unchanged.
      EXPECT_GT(std::fabs(out(t, 0) - in(t, 0)), 1e-6);
    }
  }
  // The OpenMP setting outlasts this test, so the earlier value is put back for the tests that
  // follow.
  omp_set_num_threads(before);
}

// With a factor of 1 the weighted and unweighted powers agree, the log ratio is 0, and the whole
// filter reduces to a round trip that must return its input.
TEST(PostFilter, CoefficientOneLeavesTheInputAtDefaultSizes) {
  const int M = 60, co = 2047, flng = 4096, T = 9;
  FloatRowMatrix in = randomMelCepstra(T, M, 5);
  DoubleRowMatrix out;
  paravoc::PostFilter(in, out, M, 1.0f, paravoc::BarkAlpha(48000), co, 4096.0f, {}, kNeverStop);
  ASSERT_EQ(out.rows(), T);
  for (int t = 0; t < T; ++t)
    for (int k = 0; k < M; ++k) EXPECT_NEAR(out(t, k), in(t, k), 1e-9) << t << " " << k;
  (void)flng;
}

TEST(PostFilter, StopsBetweenPassesAndLeavesTheOutputAlone) {
  const int M = 12;
  FloatRowMatrix in = randomMelCepstra(4, M, 8);
  // Without a stop it polls six times.
  int polls = 0;
  DoubleRowMatrix out;
  // Counts the polls of a full run; the loop below relies on this number to try a stop at each of
  // them.
  paravoc::PostFilter(in, out, M, 1.4f, 0.42f, 63, 128.0f, {}, [&] {
    ++polls;
    return false;
  });
  EXPECT_EQ(polls, 6);

  for (int stopAt = 1; stopAt <= 6; ++stopAt) {
    // A 2 x 3 matrix cannot be mistaken for the 4 x 12 result, so both an early resize and an
    // early write would show up.
    DoubleRowMatrix previous = DoubleRowMatrix::Constant(2, 3, 7.5);
    int calls = 0;
    // Returns true at poll number stopAt only. The count checked afterwards proves that polling
    // ends with the first true.
    paravoc::PostFilter(in, previous, M, 1.4f, 0.42f, 63, 128.0f, {}, [&] { return ++calls == stopAt; });
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(previous, DoubleRowMatrix::Constant(2, 3, 7.5)) << stopAt;
  }

  // Calling a std::function without a target throws, and that exception must reach the caller.
  std::function<bool()> empty;
  EXPECT_THROW(paravoc::PostFilter(in, out, M, 1.4f, 0.42f, 63, 128.0f, {}, empty),
               std::bad_function_call);

  // Zero frames are valid input: the output still takes the M columns, with no rows.
  FloatRowMatrix none(0, M);
  paravoc::PostFilter(none, out, M, 1.4f, 0.42f, 63, 128.0f, {}, kNeverStop);
  EXPECT_EQ(out.rows(), 0);
  EXPECT_EQ(out.cols(), M);
}

TEST(PostFilter, ViolatedPreconditionsRaise) {
  struct Case {
    const char* name;
    // Kept apart from M so that a case can make the two disagree.
    int columns;
    int M;
    int co;
    float flng;
  };
  const std::vector<Case> cases = {
      {"one coefficient", 1, 1, 63, 128.0f},
      {"M differs from the columns", 12, 13, 63, 128.0f},
      {"cepstrum longer than the FFT", 12, 12, 128, 128.0f},
      {"negative cepstral order", 12, 12, -1, 128.0f},
      {"FFT length not a power of two", 12, 12, 63, 100.0f},
  };
  for (const Case& c : cases) {
    FloatRowMatrix in = FloatRowMatrix::Zero(3, c.columns);
    DoubleRowMatrix out;
    testing::internal::CaptureStderr();
    EXPECT_THROW(paravoc::PostFilter(in, out, c.M, 1.4f, 0.42f, c.co, c.flng, {}, kNeverStop),
                 std::invalid_argument)
        << c.name;
    // A rejection must also name the post-filter on stderr, besides throwing. The capture is
    // restarted for each case, so a message from an earlier one cannot satisfy this check.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("post-filter"), std::string::npos)
        << c.name;
  }
}

TEST(WarpingCoefficients, BarkAndErbAtCommonRates) {
  struct Case {
    int fs;
    float bark;
    float erb;
  };
  // Both coefficients rise with the sampling rate, but at different speeds: ERB lies above Bark at
  // 16000 and below it at 48000, so swapping the two functions fails at each rate.
  for (const Case& c : {Case{16000, 0.575564f, 0.671035f}, Case{22050, 0.646166f, 0.699576f},
                        Case{48000, 0.766060f, 0.741547f}}) {
    EXPECT_NEAR(paravoc::BarkAlpha(c.fs), c.bark, 1e-6) << c.fs;
    EXPECT_NEAR(paravoc::ErbAlpha(c.fs), c.erb, 1e-6) << c.fs;
  }
}

// Builds the expected values serially with one reused mgc2sp context, then requires identical
// doubles from one and from four threads.
TEST(Spectrogram, EqualsMgc2spFrameByFrame) {
  const int T = 13, M = 20, flng = 1024;
  const int bins = flng / 2 + 1;
  FloatRowMatrix f = randomMelCepstra(T, M, 12);
  DoubleRowMatrix mcep = f.cast<double>();
  for (double alpha : {0.77, 0.0}) {
    std::vector<double> expected(static_cast<size_t>(T) * bins);
    mgc2sp_context context = {};
    std::vector<double> x(flng), y(flng);
    for (int t = 0; t < T; ++t) {
      mgc2sp(context, &mcep(t, 0), M - 1, alpha, 0.0, x.data(), y.data(), flng);
      for (int k = 0; k < bins; ++k) {
        // x holds log amplitude, so exp gives the amplitude, which is scaled and then squared into
        // power. A log amplitude of 0 becomes (1/32768)^2, about 9.3e-10.
        const double a = std::exp(x[k]) / 32768.0;
        expected[t * bins + k] = a * a;
      }
    }
    mgc2sp_release(context);
    const int before = omp_get_max_threads();
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      // Squares are never negative, so a bin left at -1 reveals a value that was not written.
      std::vector<double> spectrogram(static_cast<size_t>(T) * bins, -1.0);
      paravoc::MelCepstraToSpectrogram(mcep.data(), T, M, alpha, flng, spectrogram.data());
      EXPECT_EQ(spectrogram, expected) << alpha << " " << threads;
    }
    omp_set_num_threads(before);
  }
}

}  // namespace
