// Throughput of the eSpeak phonemizer (text -> Piper-convention ids through
// espeak-ng's English voice) on a 10,000-character English text, in
// characters per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "phonemes/EspeakPhonemizer.h"

namespace {

constexpr size_t kTextLength = 10000;

// Plain English prose with the punctuation the phonemizer handles (full stops,
// questions, exclamations, commas, colons, semicolons), numbers and names,
// cut to exactly kTextLength characters.
std::string makeEnglishText() {
  const std::vector<std::string> sentences = {
      "The quick brown fox jumps over the lazy dog near the river bank.",
      "Did you remember to bring the tickets, the map and the umbrella?",
      "What a wonderful morning it is!",
      "Our train leaves at 7:45, so we should hurry; the station is far away.",
      "There are three things to pack: water, bread and a warm jacket.",
      "In 1998, the small town of Riverside built its first public library.",
      "Please call Dr. Johnson before Friday, because the results are ready.",
      "She counted 42 boats in the harbour, each painted a different colour.",
      "Although it was raining heavily, the children played outside for hours.",
      "Weather permitting, the concert will start at eight o'clock tonight.",
  };
  std::string text;
  for (size_t i = 0; text.size() < kTextLength; ++i) {
    if (!text.empty()) text += ' ';
    text += sentences[i % sentences.size()];
  }
  text.resize(kTextLength);
  text.back() = '.';
  return text;
}

void BM_EspeakPhonemize(benchmark::State& state) {
  const std::string text = makeEnglishText();
  size_t ids = 0;
  for (auto _ : state) {
    std::vector<unsigned int> result = espeak_wrapper_Phoneticize(text.c_str());
    ids = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["chars_per_second"] =
      benchmark::Counter(static_cast<double>(text.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ids"] = static_cast<double>(ids);
}
BENCHMARK(BM_EspeakPhonemize)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  try {
    espeak_wrapper_Initialize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "espeak-ng: %s\n", e.what());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
