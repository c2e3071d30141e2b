// Time of the PARAVOC chain per second of audio at the voice defaults:
// 48 kHz, FFT 4096, 5 ms frames, 60 mel-cepstral coefficients, cepstral order
// 2047, 150 pulses per second. Stages: post-filter, spectrogram (with the
// aperiodicity rows), synthesis; on one thread and on all threads.
// Usage: bench_paravoc_chain [seconds-of-audio] (default 1)
// Each stage reports its best wall time of five runs and the process CPU time
// of that run; on a busy machine the one-thread CPU time is the figure to
// trust, since wall time then includes time spent waiting for a core.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include <omp.h>

#include "paravoc.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFft = 4096;
constexpr int kOrder = 60;
constexpr int kCepstralOrder = 2047;
constexpr float kPostFilter = 1.4f;
constexpr float kAlpha = 0.77f;
constexpr int kRuns = 5;

struct Stage {
  double wall = 1e30;  // best wall-clock seconds
  double cpu = 1e30;   // CPU seconds of the whole process in that run (all threads)
  void keep(const Stage& s) {
    if (s.wall < wall) *this = s;
  }
};

struct Times {
  Stage postFilter, spectrogram, synthesis;
};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

Stage measure(const std::function<void()>& f) {
  const double c0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  Stage s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  s.cpu = cpuSeconds() - c0;
  return s;
}

Times runChain(int frames) {
  std::mt19937 gen(1);
  std::normal_distribution<float> d(0.0f, 0.2f);
  paravoc::FloatRowMatrix mgc(frames, kOrder);
  for (int t = 0; t < frames; ++t)
    for (int k = 0; k < kOrder; ++k)
      mgc(t, k) = k == 0 ? 4.0f + d(gen) : d(gen) / (1.0f + 0.1f * k);
  std::vector<double> f0(frames, 150.0);
  std::vector<double> bap0(frames, -12.0);
  const int bins = kFft / 2 + 1;
  const int length = static_cast<int>((5 * frames - 5) * 0.001 * kRate + 1.0);
  const std::function<bool()> noStop = [] { return false; };

  Times best;
  for (int run = 0; run < kRuns; ++run) {
    paravoc::DoubleRowMatrix mcep;
    std::vector<double> spectrogram(static_cast<size_t>(frames) * bins);
    std::vector<double> aperiodicity(static_cast<size_t>(frames) * bins);
    std::vector<double*> specRows(frames), apRows(frames);
    std::vector<double> y(length);

    best.postFilter.keep(measure([&] {
      paravoc::PostFilter(mgc, mcep, kOrder, kPostFilter, kAlpha, kCepstralOrder,
                          static_cast<float>(kFft), {}, noStop);
    }));
    best.spectrogram.keep(measure([&] {
      paravoc::MelCepstraToSpectrogram(mcep.data(), frames, kOrder, kAlpha, kFft,
                                       spectrogram.data());
      const double knots[3] = {0.0, 3000.0, 0.5 * kRate};
      std::vector<double> frequency(bins);
      for (int k = 0; k < bins; ++k) frequency[k] = k * (kRate * (1.0 / kFft));
      for (int t = 0; t < frames; ++t) {
        const double levels[3] = {-60.0, bap0[t], 0.0};
        double* row = &aperiodicity[static_cast<size_t>(t) * bins];
        interp1(knots, levels, 3, frequency.data(), bins, row);
        for (int k = 0; k < bins; ++k) row[k] = std::exp(row[k] * 0.05 * 2.302585092994046);
        specRows[t] = &spectrogram[static_cast<size_t>(t) * bins];
        apRows[t] = row;
      }
    }));
    best.synthesis.keep(measure([&] {
      Synthesis(f0.data(), frames, specRows.data(), apRows.data(), kFft, 5.0, kRate, length,
                y.data());
    }));
  }
  return best;
}

void report(const char* label, const Times& t, double audioSeconds) {
  const double wall = t.postFilter.wall + t.spectrogram.wall + t.synthesis.wall;
  const double cpu = t.postFilter.cpu + t.spectrogram.cpu + t.synthesis.cpu;
  std::printf("%-11s wall: post-filter %6.1f  spectrogram %6.1f  synthesis %6.1f  total %6.1f ms"
              "  RTF %.3f\n",
              label, 1000 * t.postFilter.wall / audioSeconds, 1000 * t.spectrogram.wall / audioSeconds,
              1000 * t.synthesis.wall / audioSeconds, 1000 * wall / audioSeconds,
              wall / audioSeconds);
  std::printf("%-11s cpu:  post-filter %6.1f  spectrogram %6.1f  synthesis %6.1f  total %6.1f ms"
              "  (all threads together)\n",
              "", 1000 * t.postFilter.cpu / audioSeconds, 1000 * t.spectrogram.cpu / audioSeconds,
              1000 * t.synthesis.cpu / audioSeconds, 1000 * cpu / audioSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  const double audioSeconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int frames = static_cast<int>(audioSeconds * 200) + 1;
  std::printf("PARAVOC chain, %.1f s of audio (%d frames), best of %d runs, ms per second of audio\n",
              audioSeconds, frames, kRuns);
  const int all = omp_get_max_threads();
  omp_set_num_threads(1);
  report("1 thread", runChain(frames), audioSeconds);
  omp_set_num_threads(all);
  char label[32];
  std::snprintf(label, sizeof label, "%d threads", all);
  report(label, runChain(frames), audioSeconds);
  return 0;
}
