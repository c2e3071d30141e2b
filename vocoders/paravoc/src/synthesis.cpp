// PARAVOC synthesis: one minimum-phase periodic response and one noise-driven
// aperiodic response per excitation pulse, overlap-added at the pulse.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include <omp.h>

#include "paravoc.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Generator words, as at process start.
constexpr uint32_t kSeedX = 123456789u, kSeedY = 362436069u, kSeedZ = 521288629u,
                   kSeedW = 88675123u;
// Shared by the whole process and without a lock, so Synthesis draws its noise outside the
// parallel region.
uint32_t gX = kSeedX, gY = kSeedY, gZ = kSeedZ, gW = kSeedW;

// Natural log that never gives -inf or NaN: a zero, negative or NaN argument
// counts as the smallest normal double (the response is then silent).
inline double logOrFloor(double v) { return std::log(v > 0.0 ? v : DBL_MIN); }

// Returns value-initialised elements to be freed with delete[]. A zero length still yields one
// element, and a negative one throws before it can reach new.
template <typename T>
T* newArray(int n) {
  if (n < 0) throw std::bad_array_new_length();
  return new T[n > 0 ? n : 1]();
}

// What one thread needs to compute pulse responses.
struct PulseWorker {
  MinimumPhaseAnalysis analysis{};
  InverseRealFFT inverse{};
  ForwardRealFFT forward{};
  std::vector<double> envelope, ratio, periodic;
  // Set last in setUp, so a worker whose setup threw part way does not count as usable.
  bool ready = false;

  void setUp(int fftSize) {
    InitializeMinimumPhaseAnalysis(fftSize, &analysis);
    InitializeInverseRealFFT(fftSize, &inverse);
    InitializeForwardRealFFT(fftSize, &forward);
    envelope.resize(fftSize / 2 + 1);
    ratio.resize(fftSize / 2 + 1);
    periodic.resize(fftSize);
    ready = true;
  }
  ~PulseWorker() {
    DestroyMinimumPhaseAnalysis(&analysis);
    DestroyInverseRealFFT(&inverse);
    DestroyForwardRealFFT(&forward);
  }
};

// Filled in two passes by Synthesis: time and index when the pulse is found, noiseLength and
// voicing once its successor is known.
struct Pulse {
  double time;      // seconds
  int index;        // sample
  int noiseLength;  // samples to the next pulse, at most fftSize
  double voicing;   // 0 or 1
};

// Borrowed pointers, shared read-only by the worker threads. Rows are frames, and columns
// 0..fftSize / 2 are read.
struct SynthesisInput {
  double** spectrogram;
  double** aperiodicity;
  int f0Length;
  int fftSize;
  double framePeriodSeconds;
};

// response[0..fftSize-1] of one pulse, its noise already drawn into noise[0..L-1].
void computePulseResponse(const SynthesisInput& in, const Pulse& pulse, const double* noise,
                          PulseWorker& worker, double* response) {
  const int n = in.fftSize;
  const int h = n / 2;
  double* env = worker.envelope.data();
  double* ratio = worker.ratio.data();

  // Pulse position in frames: 0.012 s at a 5 ms period gives u = 2.4, hence lo = 2, hi = 3 and
  // weight = 0.4.
  const double u = pulse.time * (1.0 / in.framePeriodSeconds);
  const int lo = std::min(in.f0Length - 1, static_cast<int>(std::floor(u)));
  const int hi = std::min(in.f0Length - 1, static_cast<int>(std::ceil(u)));
  // Holds for a pulse exactly on a frame, and for one at or past the last frame, where both
  // indices clamp to the last row.
  if (lo == hi) {
    const double* s = in.spectrogram[lo];
    const double* a = in.aperiodicity[lo];
    for (int k = 0; k <= h; ++k) {
      env[k] = s[k];
      ratio[k] = a[k] * a[k];
    }
  } else {
    const double weight = u - lo;
    const double* s0 = in.spectrogram[lo];
    const double* s1 = in.spectrogram[hi];
    const double* a0 = in.aperiodicity[lo];
    const double* a1 = in.aperiodicity[hi];
    for (int k = 0; k <= h; ++k) {
      env[k] = (1.0 - weight) * s0[k] + weight * s1[k];
      const double a = (1.0 - weight) * a0[k] + weight * a1[k];
      // Aperiodicity is interpolated as an amplitude ratio and only then squared into a share of
      // the power.
      ratio[k] = a * a;
    }
  }

  MinimumPhaseAnalysis& mp = worker.analysis;
  InverseRealFFT& inverse = worker.inverse;
  ForwardRealFFT& forward = worker.forward;
  double* periodic = worker.periodic.data();

  // Periodic response (harmonic share of the envelope); an aperiodicity above
  // 1 leaves no harmonic share rather than a negative one.
  if (pulse.voicing <= 0.5) {
    // The worker is reused, so the previous pulse's response has to be cleared.
    std::fill(periodic, periodic + n, 0.0);
  } else {
    // The factor 0.5 turns log power into log amplitude, and 1e-12 keeps the logarithm finite
    // where no harmonic share is left.
    for (int k = 0; k <= h; ++k)
      mp.logSpectrum[k] = 0.5 * logOrFloor(std::max(1.0 - ratio[k], 0.0) * env[k] + 1e-12);
    GetMinimumPhaseSpectrum(&mp);
    std::memcpy(inverse.spectrum, mp.minimumPhaseSpectrum, sizeof(fft_complex) * (h + 1));
    fft_execute(inverse.plan);
    // Saved in the worker's own buffer because the aperiodic part below reuses both mp and
    // inverse.
    fftshift(inverse.waveform, n, periodic);
  }

  // Noise spectrum.
  const int L = pulse.noiseLength;
  // L is at most n, since Synthesis clamps it. The tail is zeroed to remove the last pulse's
  // samples, and with L = 0 the whole noise spectrum is zero.
  std::memcpy(forward.waveform, noise, sizeof(double) * L);
  std::fill(forward.waveform + L, forward.waveform + n, 0.0);
  fft_execute(forward.plan);

  // Aperiodic response: noise through the minimum-phase aperiodic envelope.
  if (pulse.voicing != 0.0) {
    // In a voiced pulse the noise gets only the aperiodic share of the power; in an unvoiced one,
    // below, it gets the whole envelope.
    for (int k = 0; k <= h; ++k) mp.logSpectrum[k] = 0.5 * logOrFloor(env[k] * ratio[k]);
  } else {
    for (int k = 0; k <= h; ++k) mp.logSpectrum[k] = 0.5 * logOrFloor(env[k]);
  }
  GetMinimumPhaseSpectrum(&mp);
  // Multiplying the spectra filters the noise by the minimum-phase response, as a circular
  // convolution over n samples.
  for (int k = 0; k <= h; ++k) {
    const fft_complex a = mp.minimumPhaseSpectrum[k];
    const fft_complex b = forward.spectrum[k];
    inverse.spectrum[k].re = a.re * b.re - a.im * b.im;
    inverse.spectrum[k].im = a.re * b.im + a.im * b.re;
  }
  fft_execute(inverse.plan);
  fftshift(inverse.waveform, n, response);

  // L noise samples of unit variance carry an energy of about L, so the single periodic pulse is
  // weighted by sqrt(L) to match. L = 0 silences the periodic part as well.
  const double periodicWeight = std::sqrt(static_cast<double>(L));
  // The inverse transform is unnormalised and returns values n times too large.
  const double scale = 1.0 / n;
  for (int i = 0; i < n; ++i) response[i] = (periodic[i] * periodicWeight + response[i]) * scale;
}

}  // namespace

namespace paravoc {

// Restarts the noise sequence, so that a following synthesis with the same input draws the same
// noise.
void ResetNoiseGenerator() {
  gX = kSeedX;
  gY = kSeedY;
  gZ = kSeedZ;
  gW = kSeedW;
}

}  // namespace paravoc

// Approximates a normal deviate by summing twelve uniform ones, each of variance 1/12, which gives
// variance 1. The state lives in locals during the loop and is stored back at the end, so calls
// must not overlap.
double randn() {
  uint32_t p = gY, q = gZ, r = gW, s = gW;
  uint32_t sum = 0;
  for (int i = 0; i < 12; ++i) {
    const uint32_t t = p ^ (p << 11);
    p = q;
    q = r;
    r = s;
    s = s ^ (s >> 19) ^ t ^ (t >> 8);
    // Each term is below 2^28, so twelve stay below 3.3e9 and fit in 32 bits.
    sum += s >> 4;
  }
  gX = p;
  gY = q;
  gZ = r;
  gW = s;
  // The factor is 2^-28, which maps the sum to [0, 12); subtracting 6 centres it on zero.
  return sum * 3.725290298461914e-9 - 6.0;
}

// Rounds halves away from zero, because the cast truncates: 2.5 becomes 3 and -2.5 becomes -3.
int matlab_round(double v) {
  return v > 0.0 ? static_cast<int>(v + 0.5) : static_cast<int>(v - 0.5);
}

// Swaps the two halves, which moves time zero from index 0 to n / 2. Both values are read before
// either is written, so x and y may be the same array. n has to be even for every element to be
// moved.
void fftshift(const double* x, int n, double* y) {
  if (n < 2) return;
  const int half = n / 2;
  for (int i = 0; i < half; ++i) {
    const double a = x[i], b = x[i + half];
    y[i] = b;
    y[i + half] = a;
  }
}

// Finds for each edge the upper knot of its segment, between 1 and xLength - 1, so interp1 can
// read both j - 1 and j. Edges must ascend, as counter never moves back. With knots 0, 5, 10 the
// edge 7 gives 2; the edge 12 runs counter to 3 and is brought back to 2.
void histc(const double* x, int xLength, const double* edges, int edgesLength, int* index) {
  if (edgesLength <= 0) return;
  int counter = 1;
  for (int i = 0; i < edgesLength; ++i) {
    const double e = edges[i];
    if (e < x[0]) {
      index[i] = 1;
      continue;
    }
    while (counter < xLength && e >= x[counter]) ++counter;
    index[i] = counter < xLength ? counter : xLength - 1;
  }
}

// Linear interpolation that extends the first and last segments beyond the knots. It needs at
// least two strictly ascending knots and ascending xi. With x = 0, 5, 10 and y = 0, 10, 30, xi = 7
// gives 10 + (2 / 5) * 20 = 18.
void interp1(const double* x, const double* y, int xLength, const double* xi, int xiLength,
             double* yi) {
  if (xiLength <= 0) return;
  std::vector<int> k(xiLength);
  histc(x, xLength, xi, xiLength, k.data());
  for (int i = 0; i < xiLength; ++i) {
    const int j = k[i];
    const double h = x[j] - x[j - 1];
    yi[i] = y[j - 1] + ((xi[i] - x[j - 1]) / h) * (y[j] - y[j - 1]);
  }
}

// Ties the plan to the two buffers allocated here: callers fill waveform, execute the plan and
// read spectrum, so the buffers must not be replaced while the plan lives.
void InitializeForwardRealFFT(int fftSize, ForwardRealFFT* forward) {
  forward->fftSize = fftSize;
  forward->waveform = newArray<double>(fftSize);
  forward->spectrum = newArray<fft_complex>(fftSize);
  forward->plan = fft_plan_dft_r2c_1d(fftSize, forward->waveform, forward->spectrum, 3);
}

// Mirror of the forward setup: callers fill bins 0..fftSize / 2 of spectrum and read waveform,
// which comes out unnormalised.
void InitializeInverseRealFFT(int fftSize, InverseRealFFT* inverse) {
  inverse->fftSize = fftSize;
  inverse->waveform = newArray<double>(fftSize);
  inverse->spectrum = newArray<fft_complex>(fftSize);
  inverse->plan = fft_plan_dft_c2r_1d(fftSize, inverse->spectrum, inverse->waveform, 3);
}

// Chains two plans through cepstrum: the first writes it from logSpectrum, and the second reads it
// after GetMinimumPhaseSpectrum has folded it.
void InitializeMinimumPhaseAnalysis(int fftSize, MinimumPhaseAnalysis* analysis) {
  analysis->fftSize = fftSize;
  analysis->logSpectrum = newArray<double>(fftSize);
  analysis->minimumPhaseSpectrum = newArray<fft_complex>(fftSize);
  analysis->cepstrum = newArray<fft_complex>(fftSize);
  analysis->cepstrumPlan =
      fft_plan_dft_r2c_1d(fftSize, analysis->logSpectrum, analysis->cepstrum, 3);
  analysis->spectrumPlan =
      fft_plan_dft_1d(fftSize, analysis->cepstrum, analysis->minimumPhaseSpectrum, 1, 3);
}

// Releases the plan before the buffers it was built on, then resets the struct so that no stale
// pointers remain.
void DestroyForwardRealFFT(ForwardRealFFT* forward) {
  fft_destroy_plan(forward->plan);
  delete[] forward->waveform;
  delete[] forward->spectrum;
  *forward = ForwardRealFFT{};
}

void DestroyInverseRealFFT(InverseRealFFT* inverse) {
  fft_destroy_plan(inverse->plan);
  delete[] inverse->waveform;
  delete[] inverse->spectrum;
  *inverse = InverseRealFFT{};
}

void DestroyMinimumPhaseAnalysis(MinimumPhaseAnalysis* analysis) {
  fft_destroy_plan(analysis->spectrumPlan);
  fft_destroy_plan(analysis->cepstrumPlan);
  delete[] analysis->logSpectrum;
  delete[] analysis->minimumPhaseSpectrum;
  delete[] analysis->cepstrum;
  *analysis = MinimumPhaseAnalysis{};
}

// Expects log amplitudes in logSpectrum[0..h] and leaves the matching minimum-phase spectrum in
// bins 0..h. The struct is const, but the buffers it points to are overwritten, so each thread
// needs its own analysis.
void GetMinimumPhaseSpectrum(const MinimumPhaseAnalysis* analysis) {
  const int n = analysis->fftSize;
  const int h = n / 2;
  double* logSpectrum = analysis->logSpectrum;
  fft_complex* cepstrum = analysis->cepstrum;
  // Mirrors the upper half to make the spectrum even: for n = 8, bins 5, 6 and 7 take bins 3, 2
  // and 1.
  for (int i = h + 1; i < n; ++i) logSpectrum[i] = logSpectrum[n - i];
  fft_execute(analysis->cepstrumPlan);
  cepstrum[0].im = -cepstrum[0].im;
  // Folds the negative-time half of the cepstrum onto the positive one. Entries 0 and h are their
  // own mirror images and so are not doubled.
  for (int i = 1; i < h; ++i) {
    cepstrum[i].re *= 2.0;
    cepstrum[i].im *= -2.0;
  }
  cepstrum[h].im = -cepstrum[h].im;
  // The second plan reads all n entries, so the negative-time half has to be cleared explicitly.
  for (int i = h + 1; i < n; ++i) cepstrum[i].re = cepstrum[i].im = 0.0;
  fft_execute(analysis->spectrumPlan);
  const double scale = 1.0 / n;
  fft_complex* out = analysis->minimumPhaseSpectrum;
  // Complex exponential of the scaled result: the real part is log amplitude, the imaginary part
  // phase. Bins above h are left unconverted.
  for (int i = 0; i <= h; ++i) {
    const double g = std::exp(out[i].re * scale);
    const double phase = out[i].im * scale;
    out[i].re = g * std::cos(phase);
    out[i].im = g * std::sin(phase);
  }
}

// Turns F0 into pulse positions, computes a response per pulse and adds them into y. framePeriod
// is in milliseconds. y is cleared before the remaining arguments are checked, so the later early
// returns and the size exception leave silence.
void Synthesis(const double* f0, int f0Length, double** spectrogram, double** aperiodicity,
               int fftSize, double framePeriod, int fs, int yLength, double* y) {
  if (y == nullptr || yLength < 1) return;
  std::fill(y, y + yLength, 0.0);
  // A power of two shares no bit with its predecessor; 12 & 11 = 8, so 12 is rejected.
  if (fftSize < 2 || (fftSize & (fftSize - 1)) != 0)
    throw std::invalid_argument("Synthesis: FFT size " + std::to_string(fftSize) +
                                " is not a power of two of at least 2");
  // Silence for what no waveform can be made of.
  if (f0 == nullptr || f0Length < 2 || spectrogram == nullptr || aperiodicity == nullptr ||
      fs <= 0 || !(framePeriod > 0.0))
    return;

  const double T = framePeriod * 0.001;
  const double sampleStep = 1.0 / fs;

  // Coarse knots and their interpolation at every sample.
  std::vector<double> knotTime(f0Length + 1), knotF0(f0Length + 1), knotVoicing(f0Length + 1);
  // One knot more than there are frames, so that samples after the last frame still lie between
  // two knots.
  for (int i = 0; i <= f0Length; ++i) knotTime[i] = i * T;
  for (int i = 0; i < f0Length; ++i) {
    knotF0[i] = f0[i];
    knotVoicing[i] = f0[i] == 0.0 ? 0.0 : 1.0;
  }
  // The extra knot continues the last slope: F0 values 100 and 110 give 120. Voicing may leave
  // 0..1 this way (0, 1 gives 2), which the threshold below absorbs.
  knotF0[f0Length] = 2.0 * knotF0[f0Length - 1] - knotF0[f0Length - 2];
  knotVoicing[f0Length] = 2.0 * knotVoicing[f0Length - 1] - knotVoicing[f0Length - 2];

  std::vector<double> timeAxis(yLength), f0i(yLength), voicing(yLength);
  for (int i = 0; i < yLength; ++i) timeAxis[i] = i * sampleStep;
  interp1(knotTime.data(), knotF0.data(), f0Length + 1, timeAxis.data(), yLength, f0i.data());
  interp1(knotTime.data(), knotVoicing.data(), f0Length + 1, timeAxis.data(), yLength,
          voicing.data());
  for (int i = 0; i < yLength; ++i) {
    // Makes voicing switch halfway between a voiced and an unvoiced frame.
    voicing[i] = voicing[i] > 0.5 ? 1.0 : 0.0;
    // Unvoiced stretches still need pulses to carry their noise; at fs = 24000 this places one
    // every 200 samples.
    if (voicing[i] == 0.0) f0i[i] = 120.0;
  }

  // Pulses where the wrapped phase jumps.
  std::vector<Pulse> pulses;
  const double phaseStep = kTwoPi / fs;
  double totalPhase = f0i[0] * kTwoPi / fs;
  double wrappedPrevious = std::fmod(totalPhase, kTwoPi);
  for (int k = 0; k + 1 < yLength; ++k) {
    totalPhase += f0i[k + 1] * phaseStep;
    const double wrapped = std::fmod(totalPhase, kTwoPi);
    // An ordinary step is small, while a wrap drops the phase by nearly a full turn. At 120 Hz and
    // fs = 24000 the step is about 0.03 and the drop about 6.25. This relies on F0 staying below
    // fs / 2.
    if (std::fabs(wrapped - wrappedPrevious) > kPi) {
      Pulse p{};
      p.time = timeAxis[k];
      p.index = matlab_round(timeAxis[k] * fs);
      pulses.push_back(p);
    }
    wrappedPrevious = wrapped;
  }
  const int P = static_cast<int>(pulses.size());
  if (P == 0) return;
  for (int p = 0; p < P; ++p) {
    Pulse& pulse = pulses[p];
    // The last pulse is its own successor, which gives it length 0.
    const int next = pulses[std::min(p + 1, P - 1)].index;
    // The noise of one pulse fills at most the FFT frame.
    pulse.noiseLength = std::clamp(next - pulse.index, 0, fftSize);
    pulse.voicing = voicing[std::clamp(pulse.index, 0, yLength - 1)];
  }

  const SynthesisInput input{spectrogram, aperiodicity, f0Length, fftSize, T};
  const int h = fftSize / 2;
  // At least one slot, and one per thread; each thread builds its worker on first use and touches
  // only its own slot.
  const int threads = std::max(1, omp_get_max_threads());
  std::vector<std::unique_ptr<PulseWorker>> workers(threads);

  // Pulses go in blocks: noise drawn in pulse order, responses computed in
  // parallel, responses added in pulse order.
  const int blockPulses = std::max(16, 8 * threads);
  std::vector<double> noise(static_cast<size_t>(blockPulses) * fftSize);
  std::vector<double> responses(static_cast<size_t>(blockPulses) * fftSize);

  for (int first = 0; first < P; first += blockPulses) {
    const int count = std::min(blockPulses, P - first);
    for (int b = 0; b < count; ++b) {
      const int L = pulses[first + b].noiseLength;
      double* v = &noise[static_cast<size_t>(b) * fftSize];
      double mean = 0.0;
      for (int i = 0; i < L; ++i) {
        v[i] = randn();
        mean += v[i];
      }
      if (L > 0) {
        // Removing the mean keeps the noise of a pulse from adding a constant offset.
        mean /= L;
        for (int i = 0; i < L; ++i) v[i] -= mean;
      }
    }

    std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int b = 0; b < count; ++b) {
      // An exception must not leave an OpenMP region, so the first one is kept and rethrown after
      // the loop.
      try {
        std::unique_ptr<PulseWorker>& worker = workers[omp_get_thread_num()];
        if (!worker) worker = std::make_unique<PulseWorker>();
        if (!worker->ready) worker->setUp(fftSize);
        computePulseResponse(input, pulses[first + b], &noise[static_cast<size_t>(b) * fftSize],
                             *worker, &responses[static_cast<size_t>(b) * fftSize]);
      } catch (...) {
#pragma omp critical(paravoc_synthesis_failure)
        if (!failure) failure = std::current_exception();
      }
    }
    // Thrown before this block is added, so y then holds only the blocks already finished.
    if (failure) std::rethrow_exception(failure);

    for (int b = 0; b < count; ++b) {
      const double* response = &responses[static_cast<size_t>(b) * fftSize];
      // After fftshift time zero sits at response[h], which lands on sample index + 1: with
      // fftSize = 1024 and index = 1000, start is 489 and 489 + 512 = 1001.
      const int start = pulses[first + b].index - h + 1;
      for (int i = 0; i < fftSize; ++i) {
        // Keeps j inside y; response samples beyond either end are added to the first or last
        // sample.
        const int j = std::clamp(start + i, 0, yLength - 1);
        // Adding serially in pulse order keeps the floating-point sums independent of thread
        // timing.
        y[j] += response[i];
      }
    }
  }
}
