// Label lines per second for one 300-phoneme sentence (width-2 symbols,
// syllables of three phones, words of two syllables, a phrase break every
// eight words), as label generation sees it on every synthesis call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HtsConverter.h"

namespace {

const std::vector<std::string> kVowels{"aa", "ae", "ah", "eh", "ih", "iy", "ow", "uw"};
const std::vector<std::string> kConsonants{"bb", "dd", "ff", "gg", "hh", "kk", "ll", "mm", "nn", "pp", "rr", "ss"};

std::string sentence(int phones) {
  std::string s = "_ ";
  int syllable = 0, word = 0;
  for (int n = 0; n < phones;) {
    s += (syllable % 2 == 0) ? "." : "#";
    for (int i = 0; i < 3 && n < phones; ++i, ++n)
      s += (i == 1) ? kVowels[size_t(n) % kVowels.size()] : kConsonants[size_t(n) % kConsonants.size()];
    if (++syllable % 2 == 0) {
      ++word;
      s += (word % 8 == 0) ? " , " : " ";
    }
  }
  if (s.back() != ' ') s += ' ';
  return s + "_";
}

void BM_LabelLines300Phonemes(benchmark::State& state) {
  const std::string phonemes = sentence(300);
  size_t lines = 0;
  for (auto _ : state) {
    auto labels = ReadPhonemesAsLabFromString(phonemes, false, kVowels);
    lines += labels.size();
    benchmark::DoNotOptimize(labels);
  }
  state.SetItemsProcessed(static_cast<int64_t>(lines));
  state.counters["lines_per_sentence"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LabelLines300Phonemes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
