// Decoding speed of prerecorded clips (3 s of 22050 Hz mono): one request
// decodes one clip from memory, so this is the cost a clip adds to a request.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model/ClipCodec.h"

namespace {

// The peak is at most 6000 + 2000 = 8000, well inside the 16-bit range, so the conversion cannot
// overflow.
std::vector<int16_t> speechLike(int count, int rate) {
  std::vector<int16_t> s(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / rate;
    // The slow factor moves between 0.2 and 1.0 three times a second, so the level varies instead
    // of staying constant.
    s[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 180 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) +
                                2000 * std::sin(2 * M_PI * 1250 * t));
  }
  return s;
}

const int kRate = 22050;
const int kCount = kRate * 3;

// Encoding happens once before the loop, so only decoding is timed; the output vector is reused
// between iterations.
void BM_DecodeAAC(benchmark::State& state) {
  const std::string clip = talvexengine::encodeAAC(speechLike(kCount, kRate), kRate, 64000, 2, 0);
  std::vector<int16_t> samples;
  int rate = 0;
  for (auto _ : state) {
    talvexengine::decodeAAC(clip, samples, rate);
    benchmark::DoNotOptimize(samples.data());
  }
  // Each iteration stands for 66150 / 22050 = 3 s of audio, so a decode of 10 ms reports 300.
  state.counters["audio_s_per_s"] =
      benchmark::Counter(double(kCount) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeAAC)->Unit(benchmark::kMillisecond);

// Uses the same signal as the AAC case, so the two rates can be compared.
void BM_DecodeFLAC(benchmark::State& state) {
  const std::string clip = talvexengine::encodeFLAC(speechLike(kCount, kRate), kRate, 5);
  std::vector<int16_t> samples;
  int rate = 0;
  for (auto _ : state) {
    talvexengine::decodeFLAC(clip, samples, rate);
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["audio_s_per_s"] =
      benchmark::Counter(double(kCount) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeFLAC)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
