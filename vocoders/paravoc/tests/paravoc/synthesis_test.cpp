// PARAVOC synthesis and its building blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include <omp.h>

#include "paravoc.h"

namespace {

TEST(Noise, FirstValuesFromAFreshGeneratorArePinned) {
  // The generator's state is shared by the whole process and other tests draw from it, so the
  // pinned values hold only directly after a reset.
  paravoc::ResetNoiseGenerator();
  EXPECT_DOUBLE_EQ(randn(), -1.0607155114412308);
  EXPECT_DOUBLE_EQ(randn(), 0.7360865660011768);
  EXPECT_DOUBLE_EQ(randn(), -0.4090808443725109);
  paravoc::ResetNoiseGenerator();
  // After a second reset the sequence starts over with the identical first value.
  EXPECT_EQ(randn(), -1.0607155114412308);
}

TEST(Helpers, RoundingAndHalfSwap) {
  struct Case {
    double v;
    int expected;
  };
  // Ties move away from zero: 2.5 gives 3 and -2.5 gives -3, where plain truncation after adding
  // 0.5 would give -2 for the latter.
  for (const Case& c : {Case{2.5, 3}, Case{-2.5, -3}, Case{2.49, 2}, Case{-0.4, 0}, Case{0.0, 0},
                        Case{7.0, 7}})
    EXPECT_EQ(matlab_round(c.v), c.expected) << c.v;

  std::vector<double> x = {0, 1, 2, 3, 4, 5}, y(6);
  // The two halves trade places, so index 3 of the input becomes index 0 of the output.
  fftshift(x.data(), 6, y.data());
  EXPECT_EQ(y, (std::vector<double>{3, 4, 5, 0, 1, 2}));
  // Half of length 1 is 0 in integer division, so there is nothing to swap and the output keeps
  // its -1.
  std::vector<double> one = {9}, untouched = {-1};
  fftshift(one.data(), 1, untouched.data());
  EXPECT_EQ(untouched[0], -1);
}

TEST(Helpers, IntervalSearchAndInterpolation) {
  const std::vector<double> knots = {0.0, 1.0, 2.0, 4.0};
  const std::vector<double> values = {0.0, 10.0, 20.0, 0.0};
  struct Case {
    double at;
    // Counted from 1. Points outside the knots get the nearest end interval, so four knots give
    // values from 1 to 3.
    int interval;
    // Outside the knots the end segment is extended. At 5.0 the last segment, falling from 20 at
    // 2.0 to 0 at 4.0, has slope -10 and gives -10.
    double value;
  };
  const std::vector<Case> cases = {{-1.0, 1, -10.0}, {0.0, 1, 0.0},  {0.5, 1, 5.0},
                                   {1.0, 2, 10.0},   {3.0, 3, 10.0}, {4.0, 3, 0.0},
                                   {5.0, 3, -10.0}};
  std::vector<double> at, yi(cases.size());
  for (const Case& c : cases) at.push_back(c.at);
  std::vector<int> index(cases.size());
  histc(knots.data(), 4, at.data(), static_cast<int>(at.size()), index.data());
  interp1(knots.data(), values.data(), 4, at.data(), static_cast<int>(at.size()), yi.data());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(index[i], cases[i].interval) << cases[i].at;
    EXPECT_DOUBLE_EQ(yi[i], cases[i].value) << cases[i].at;
  }
}

TEST(Helpers, UncalledSignalRoutines) {
  // Four samples have three differences, so the output is one element shorter than the input.
  std::vector<double> y = {0, 1, 4, 9}, d(3);
  diff(y.data(), 4, d.data());
  EXPECT_EQ(d, (std::vector<double>{1, 3, 5}));

  // Grid 0, 0.5, 1.0, 1.5; the last point uses slope 0 past the end.
  const std::vector<double> at = {0.0, 0.25, 1.0, 1.4, 1.5};
  std::vector<double> yi(at.size());
  interp1Q(0.0, 0.5, y.data(), 4, at.data(), 5, yi.data());
  // At 1.4 the position is 2.8 grid steps: 4 + 0.8 * (9 - 4) = 8.
  const std::vector<double> expected = {0.0, 0.5, 4.0, 8.0, 9.0};
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(yi[i], expected[i], 1e-12) << at[i];

  const std::vector<double> samples = {2, 4, 4, 4, 5, 5, 7, 9};
  // The mean is 5 and the squared deviations sum to 32. The divisor is 7, not 8, which makes this
  // the sample deviation.
  EXPECT_NEAR(matlab_std(samples.data(), 8), std::sqrt(32.0 / 7.0), 1e-12);

  struct Size {
    int n;
    int fft;
  };
  // The result is strictly larger than n: 1024 gives 2048, not 1024.
  for (const Size& c : {Size{3, 4}, Size{1000, 1024}, Size{1024, 2048}, Size{4097, 8192}})
    EXPECT_EQ(GetSuitableFFTSize(c.n), c.fft) << c.n;

  std::vector<double> window(5);
  NuttallWindow(5, window.data());
  EXPECT_NEAR(window[0], 0.0, 1e-12);
  EXPECT_NEAR(window[4], 0.0, 1e-12);
  EXPECT_NEAR(window[2], 1.0, 1e-12);
  EXPECT_NEAR(window[1], window[3], 1e-15);

  // A flat spectrum stays flat under smoothing and doubles under DC correction.
  const int fftSize = 1024, fs = 16000;
  std::vector<double> flat(fftSize / 2 + 1, 3.0), smoothed(fftSize / 2 + 1, -1.0);
  LinearSmoothing(flat.data(), 300.0, fs, fftSize, smoothed.data());
  for (int k = 0; k <= fftSize / 2; ++k) EXPECT_NEAR(smoothed[k], 3.0, 1e-9) << k;
  std::vector<double> corrected(fftSize / 2 + 1, -1.0);
  DCCorrection(flat.data(), 200.0, fs, fftSize, corrected.data());
  // For these values 1024 * 200 / 16000 is 12.8, so count is 13: bins 0 to 12 are doubled, and
  // those above keep the -1 they were filled with, since the routine does not write them.
  const int count = static_cast<int>(std::floor(fftSize * 200.0 / fs)) + 1;
  for (int k = 0; k <= fftSize / 2; ++k) EXPECT_NEAR(corrected[k], k < count ? 6.0 : -1.0, 1e-12) << k;
}

TEST(MinimumPhase, RecoversACausalResponseFromItsLogAmplitude) {
  const int n = 256;
  MinimumPhaseAnalysis mp{};
  InitializeMinimumPhaseAnalysis(n, &mp);
  InverseRealFFT inverse{};
  InitializeInverseRealFFT(n, &inverse);

  // Flat log amplitude: the spectrum is 1 everywhere.
  for (int k = 0; k <= n / 2; ++k) mp.logSpectrum[k] = 0.0;
  GetMinimumPhaseSpectrum(&mp);
  for (int k = 0; k <= n / 2; ++k) {
    EXPECT_NEAR(mp.minimumPhaseSpectrum[k].re, 1.0, 1e-14);
    EXPECT_NEAR(mp.minimumPhaseSpectrum[k].im, 0.0, 1e-14);
  }

  // h = (1, 0.5, 0.2) has its zeros inside the unit circle; its spectrum in the
  // real-to-half-complex convention is sum h[j] e^(+2 pi i jk/n).
  const double h[3] = {1.0, 0.5, 0.2};
  for (int k = 0; k <= n / 2; ++k) {
    std::complex<double> H = 0;
    for (int j = 0; j < 3; ++j) H += h[j] * std::polar(1.0, 2.0 * M_PI * j * k / n);
    // Taking the absolute value discards the phase. Getting h back therefore tests that the
    // analysis rebuilds the phase from the amplitude alone.
    mp.logSpectrum[k] = std::log(std::abs(H));
  }
  GetMinimumPhaseSpectrum(&mp);
  for (int k = 0; k <= n / 2; ++k) inverse.spectrum[k] = mp.minimumPhaseSpectrum[k];
  fft_execute(inverse.plan);
  // The inverse transform is not normalised, so the waveform is n times the response.
  for (int j = 0; j < n; ++j)
    EXPECT_NEAR(inverse.waveform[j] / n, j < 3 ? h[j] : 0.0, 1e-9) << j;

  DestroyMinimumPhaseAnalysis(&mp);
  DestroyInverseRealFFT(&inverse);
}

// A small utterance: fs 16 kHz, FFT 1024, 5 ms frames.
struct Utterance {
  int fftSize = 1024;
  int fs = 16000;
  std::vector<double> f0;
  std::vector<std::vector<double>> spectrum, aperiodicity;
  // These point into the vectors above, because Synthesis takes arrays of row pointers. A copied
  // Utterance would still point at the rows of the one it was copied from.
  std::vector<double*> spectrumRows, aperiodicityRows;

  Utterance(const std::vector<double>& f0Hz, double envelopeScale = 1e-4, double apScale = 1.0)
      : f0(f0Hz) {
    const int bins = fftSize / 2 + 1;
    for (size_t t = 0; t < f0.size(); ++t) {
      std::vector<double> s(bins), a(bins);
      for (int k = 0; k < bins; ++k) {
        // The envelope falls by a factor of e every 150 bins, with a 10 percent ripple whose phase
        // shifts with the frame, so neighbouring frames differ and interpolation between them has
        // an effect.
        s[k] = envelopeScale * std::exp(-k / 150.0) * (1.0 + 0.1 * std::sin(0.05 * k + t));
        // Rises from 0.05 at bin 0 to just under 0.95 at the top before scaling; an apScale above
        // about 1.05 therefore pushes the upper bins past 1.
        a[k] = apScale * (0.05 + 0.9 * k / bins);
      }
      spectrum.push_back(s);
      aperiodicity.push_back(a);
    }
    for (auto& r : spectrum) spectrumRows.push_back(r.data());
    for (auto& r : aperiodicity) aperiodicityRows.push_back(r.data());
  }
  // Samples up to the start of the last frame, plus one: 40 frames span 195 ms, or 3120 samples at
  // 16 kHz. The size is unsigned, so f0 must hold at least one frame.
  int length() const { return static_cast<int>((5 * f0.size() - 5) * 0.001 * fs + 1.0); }
  std::vector<double> synthesize() {
    // Filled with a non-zero value so that samples Synthesis fails to write add to the energy and
    // spoil the silence checks.
    std::vector<double> y(length(), 7.0);
    Synthesis(f0.data(), static_cast<int>(f0.size()), spectrumRows.data(), aperiodicityRows.data(),
              fftSize, 5.0, fs, static_cast<int>(y.size()), y.data());
    return y;
  }
};

struct Summary {
  bool finite = true;
  double energy = 0;
};

// Finiteness is tracked on its own because a NaN or infinity in the sum would not say why an
// energy comparison went wrong.
Summary summarize(const std::vector<double>& y) {
  Summary s;
  for (double v : y) {
    if (!std::isfinite(v)) s.finite = false;
    s.energy += v * v;
  }
  return s;
}

TEST(Synthesis, VoicedAndUnvoicedUtterancesGiveFiniteSound) {
  struct Case {
    const char* name;
    std::vector<double> f0;
  };
  std::vector<double> voiced(40), mixed(40);
  for (int t = 0; t < 40; ++t) {
    voiced[t] = 110.0 + 2.0 * t;
    // Frames 10 to 30 are voiced, so the utterance crosses from noise to pulses and back again.
    mixed[t] = (t < 10 || t > 30) ? 0.0 : 180.0;
  }
  const std::vector<Case> cases = {
      {"all unvoiced", std::vector<double>(40, 0.0)}, {"voiced", voiced}, {"mixed", mixed}};
  for (const Case& c : cases) {
    Utterance u(c.f0);
    // Each case starts from the same noise, so its result does not depend on the cases before it.
    paravoc::ResetNoiseGenerator();
    std::vector<double> y = u.synthesize();
    Summary s = summarize(y);
    EXPECT_TRUE(s.finite) << c.name;
    EXPECT_GT(s.energy, 1e-12) << c.name;
  }
}

// A steady f0 with little aperiodicity gives a pulse train of that period:
// the autocorrelation of the middle of the waveform peaks at fs / f0.
TEST(Synthesis, SteadyPitchGivesItsPeriod) {
  struct Case {
    double f0Hz;
    int expectedLag;  // samples at 16 kHz
  };
  for (const Case& c : {Case{100.0, 160}, Case{160.0, 100}, Case{250.0, 64}}) {
    Utterance u(std::vector<double>(80, c.f0Hz), 1e-4, 0.01);
    paravoc::ResetNoiseGenerator();
    const std::vector<double> y = u.synthesize();
    // The middle half avoids the edges of the utterance. With 80 frames there are 6321 samples,
    // and the furthest index read, about 4940, stays inside.
    const int from = static_cast<int>(y.size()) / 4, span = static_cast<int>(y.size()) / 2;
    int bestLag = 0;
    double best = -1e300;
    // Starting at 40 leaves out lag 0, where the autocorrelation has its largest value whatever
    // the pitch.
    for (int lag = 40; lag <= 200; ++lag) {  // 80 to 400 Hz
      double r = 0;
      for (int i = from; i < from + span; ++i) r += y[i] * y[i + lag];
      // The strict comparison keeps the shortest lag on a tie. This matters at 250 Hz, where the
      // multiples 128 and 192 of the period 64 are also searched.
      if (r > best) {
        best = r;
        bestLag = lag;
      }
    }
    EXPECT_NEAR(bestLag, c.expectedLag, 1) << c.f0Hz;
  }
}

TEST(Helpers, DecimateKeepsTheLowBandInPhaseAndDropsTheHighBand) {
  const int n = 400;
  struct Case {
    int r;
    double cyclesPerSample;
    double expectedGain;  // of the kept sine, 0: removed
  };
  // The removed sines lie above half the new rate: 0.3 against 0.125 cycles per sample for r = 4,
  // and 0.45 against 0.25 for r = 2. Without the filter they would fold into the kept band.
  const Case cases[] = {{2, 0.01, 1.0}, {4, 0.01, 1.0}, {12, 0.005, 1.0}, {4, 0.3, 0.0}, {2, 0.45, 0.0}};
  for (const Case& c : cases) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = std::sin(2 * M_PI * c.cyclesPerSample * i);
    // Upper bound on the samples decimate may write, each division rounding down: r = 4 gives 100
    // + 2 + 1 = 103. The four extra elements act as a guard behind it.
    const int count = n / c.r + 8 / c.r + 1;
    std::vector<double> y(count + 4, 1e9);
    decimate(x.data(), n, c.r, y.data());
    for (int k = count; k < count + 4; ++k) EXPECT_EQ(y[k], 1e9) << "wrote past the end, r " << c.r;
    // Output k sits at input sample start - 1 + k r (zero phase); the ends
    // carry the start-up of the recursive filter and are skipped.
    const int start = n % c.r;
    for (int k = count / 4; k < 3 * count / 4; ++k) {
      const int at = start - 1 + k * c.r;
      EXPECT_NEAR(y[k], c.expectedGain * x[at], 0.05) << "r " << c.r << " f " << c.cyclesPerSample << " k " << k;
    }
  }
  // Ratios without a filter give zeros.
  std::vector<double> x(50, 1.0), y(60, 5.0);
  decimate(x.data(), 50, 13, y.data());
  for (int k = 0; k < 50 / 13 + 1; ++k) EXPECT_EQ(y[k], 0.0) << k;
}

TEST(Helpers, FastFftFilterIsTheCircularConvolutionOverTheSize) {
  struct Case {
    int fftSize, xLength, hLength;
  };
  // Full convolutions take 12, 66 and 199 samples. Only the second exceeds its size, 64, so its
  // last two samples wrap round onto the first two.
  for (const Case& c : {Case{16, 8, 5}, Case{64, 64, 3}, Case{256, 100, 100}}) {
    ForwardRealFFT forward{};
    InverseRealFFT inverse{};
    InitializeForwardRealFFT(c.fftSize, &forward);
    InitializeInverseRealFFT(c.fftSize, &inverse);
    std::vector<double> x(c.xLength), h(c.hLength), y(c.fftSize, -7.0);
    for (int i = 0; i < c.xLength; ++i) x[i] = std::sin(0.7 * i) + 0.1 * i;
    for (int i = 0; i < c.hLength; ++i) h[i] = 1.0 / (1 + i);
    fast_fftfilt(x.data(), c.xLength, h.data(), c.hLength, c.fftSize, &forward, &inverse, y.data());
    for (int i = 0; i < c.fftSize; ++i) {
      double expected = 0;
      for (int j = 0; j < c.hLength; ++j) {
        // In C++ the remainder of a negative number is negative or zero, so the size is added and
        // the remainder taken again: i = 0, j = 1 gives the last index.
        const int k = ((i - j) % c.fftSize + c.fftSize) % c.fftSize;
        if (k < c.xLength) expected += h[j] * x[k];
      }
      // fast_fftfilt returns the convolution divided by the FFT size, a scale its callers have to
      // allow for.
      EXPECT_NEAR(y[i], expected / c.fftSize, 1e-9) << "size " << c.fftSize << " at " << i;
    }
    DestroyForwardRealFFT(&forward);
    DestroyInverseRealFFT(&inverse);
  }
}

TEST(Synthesis, OutputDoesNotDependOnTheThreadCount) {
  std::vector<double> f0(60);
  // Each block of 20 frames has 14 voiced and 6 unvoiced ones, which gives several voicing changes
  // whose order could depend on how work is shared out.
  for (int t = 0; t < 60; ++t) f0[t] = (t % 20 < 14) ? 100.0 + 3.0 * t : 0.0;
  Utterance u(f0);
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  paravoc::ResetNoiseGenerator();
  std::vector<double> one = u.synthesize();
  omp_set_num_threads(4);
  // Without this reset the second run would draw later noise values and differ for a reason
  // unrelated to threads.
  paravoc::ResetNoiseGenerator();
  std::vector<double> four = u.synthesize();
  // A second run without reset draws different noise.
  std::vector<double> again = u.synthesize();
  omp_set_num_threads(before);
  // Exact equality: even a different order of floating-point additions between thread counts would
  // fail here.
  EXPECT_EQ(one, four);
  EXPECT_NE(four, again);
}

TEST(Synthesis, UnusableInputGivesSilenceOrFiniteSamples) {
  // Fewer than 2 frames, no rows, one output sample: silence.
  Utterance single({150.0});
  std::vector<double> y(400, 3.0);
  Synthesis(single.f0.data(), 1, single.spectrumRows.data(), single.aperiodicityRows.data(), 1024,
            5.0, 16000, 400, y.data());
  EXPECT_EQ(summarize(y).energy, 0.0);
  Utterance two({150.0, 150.0});
  std::fill(y.begin(), y.end(), 3.0);
  // Null row arrays are accepted and lead to silence, although the two frames would otherwise be
  // enough.
  Synthesis(two.f0.data(), 2, nullptr, nullptr, 1024, 5.0, 16000, 400, y.data());
  EXPECT_EQ(summarize(y).energy, 0.0);
  std::vector<double> oneSample = {5.0};
  Synthesis(two.f0.data(), 2, two.spectrumRows.data(), two.aperiodicityRows.data(), 1024, 5.0,
            16000, 1, oneSample.data());
  // A length of one sample must still be written, as zero, not left at its old value.
  EXPECT_EQ(oneSample[0], 0.0);

  struct Case {
    const char* name;
    double f0;
    double envelopeScale;
    double apScale;
    // Selects the check: energy close to zero, or energy clearly above it. Finite samples are
    // required in both cases.
    bool silent;
  };
  const std::vector<Case> cases = {
      {"zero envelope, voiced", 150.0, 0.0, 1.0, true},
      {"zero envelope, unvoiced", 0.0, 0.0, 1.0, true},
      {"zero aperiodicity, voiced", 150.0, 1e-4, 0.0, false},
      {"aperiodicity above 1, voiced", 150.0, 1e-4, 3.0, false},
      // Pulses 1600 samples apart: more noise than the 1024-sample frame holds.
      {"pulse spacing above the FFT size", 10.0, 1e-4, 1.0, false},
  };
  for (const Case& c : cases) {
    Utterance u(std::vector<double>(80, c.f0), c.envelopeScale, c.apScale);
    std::vector<double> out = u.synthesize();
    Summary s = summarize(out);
    EXPECT_TRUE(s.finite) << c.name;
    // A zero envelope is held to a small bound instead of exactly zero, so a tiny residue is
    // allowed.
    if (c.silent)
      EXPECT_LT(s.energy, 1e-6) << c.name;
    else
      EXPECT_GT(s.energy, 1e-4) << c.name;
  }
}

TEST(Synthesis, RejectsAnFftSizeThatIsNotAPowerOfTwo) {
  Utterance u(std::vector<double>(4, 100.0));
  std::vector<double> y(100);
  // The rows hold 513 bins, more than the 501 that size 1000 would need, so the size itself is the
  // only thing wrong with the call.
  EXPECT_THROW(Synthesis(u.f0.data(), 4, u.spectrumRows.data(), u.aperiodicityRows.data(), 1000,
                         5.0, 16000, 100, y.data()),
               std::invalid_argument);
}

}  // namespace
