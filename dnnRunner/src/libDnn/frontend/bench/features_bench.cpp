// Feature extraction speed.
//  - Question answers: rows per second for 1,000 label-only lines of the
//    runner's label generation, with a 50- and a 500-question set, on one
//    thread and on all threads (one row per label: phone alignment, mode
//    "none", frame features off).
//  - Frame-level extraction: state-aligned lines (five states of 6 frames
//    per phone) in mode "full" with a 500-question set, in rows per second
//    and seconds of audio (5-ms frames) per second.
// Rates are over wall-clock time (worker threads included).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "HtsConverter.h"
#include "LabelNormalisation.h"
#include "vfs/vfs.h"

namespace {

namespace fs = std::filesystem;
using Dnn::Frontend::CHTSLabelNormalisation;

const std::vector<std::string> kVowels{"a", "e", "i", "o", "u"};
const std::vector<std::string> kConsonants{"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t"};

std::vector<std::string> labelLines(size_t count) {
  std::vector<std::string> lines;
  std::mt19937 random(11);
  while (lines.size() < count) {
    std::string s = "_ ";
    for (int word = 0; word < 12; ++word) {
      for (int syllable = 0; syllable < 2; ++syllable) {
        s += syllable == 0 ? "." : "#";
        s += kConsonants[random() % kConsonants.size()] + kVowels[random() % kVowels.size()] +
             kConsonants[random() % kConsonants.size()];
      }
      s += word % 5 == 4 ? " , " : " ";
    }
    s += "_";
    for (auto& line : ReadPhonemesAsLabFromString(s, true, kVowels)) lines.push_back(std::move(line));
  }
  lines.resize(count);
  return lines;
}

// Questions in the shapes of trained HTS sets: phone identity around the
// centre (substring tests), positions at the start or end, a few with an
// inner wildcard (regular expressions), and 1 in 20 continuous.
std::string questionSet(int count) {
  std::string text;
  const std::vector<std::string> phones = [] {
    std::vector<std::string> p = kVowels;
    p.insert(p.end(), kConsonants.begin(), kConsonants.end());
    p.push_back("pau");
    return p;
  }();
  for (int i = 0; i < count; ++i) {
    const std::string& p = phones[static_cast<size_t>(i) % phones.size()];
    const std::string& q = phones[static_cast<size_t>(i * 7 + 3) % phones.size()];
    const std::string n = std::to_string(i % 10);
    switch (i % 20) {
      case 0: text += "CQS \"c" + std::to_string(i) + "\" {/B:(\\d+)-}\n"; break;
      case 1: text += "QS \"LL-" + p + "\" {" + p + "^*}\n"; break;
      case 2: text += "QS \"R-" + p + "\" {*+" + p + "=*}\n"; break;
      case 3: text += "QS \"Seg\" {*@" + n + "_*}\n"; break;
      case 4: text += "QS \"Pair\" {*^" + p + "-*+" + q + "=*}\n"; break;
      case 5: text += "QS \"J\" {*/J:" + n + "+*}\n"; break;
      default: text += "QS \"C-" + p + "\" {*-" + p + "+*,*-" + q + "+*}\n"; break;
    }
  }
  return text;
}

class Voice {
public:
  explicit Voice(int questions) {
    dir_ = fs::temp_directory_path() / ("talvex_features_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "q.hed") << questionSet(questions);
    root_.AddLoader(new vfs::DiskLoader(), nullptr);
    root_.Mount(dir_.c_str(), "");
  }
  ~Voice() { fs::remove_all(dir_); }
  vfs::Root& root() { return root_; }

private:
  fs::path dir_;
  vfs::Root root_;
};

void QuestionAnswers(benchmark::State& state) {
  const int questions = static_cast<int>(state.range(0));
  const int threads = state.range(1) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(1));
  omp_set_num_threads(threads);
  Voice voice(questions);
  CHTSLabelNormalisation n(voice.root(), "q.hed", false, "none", true);
  const std::vector<std::string> lines = labelLines(1000);
  int64_t rows = 0;
  for (auto _ : state) {
    Dnn::MatrixRXf m = n.LoadLabelsWithPhoneAlignment(lines);
    rows += m.rows();
    benchmark::DoNotOptimize(m.data());
  }
  state.counters["threads"] = threads;
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(QuestionAnswers)->Args({50, 1})->Args({50, 0})->Args({500, 1})->Args({500, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

void FrameFeaturesFull(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  Voice voice(500);
  CHTSLabelNormalisation n(voice.root(), "q.hed", true, "full", true);
  std::vector<std::string> lines;
  int32_t time = 0;
  for (const std::string& label : labelLines(1000)) {
    for (int s = 2; s <= 6; ++s) {
      lines.push_back(std::to_string(time) + " " + std::to_string(time + 300000) + " " + label + "[" +
                      std::to_string(s) + "]");
      time += 300000;
    }
  }
  int64_t rows = 0;
  for (auto _ : state) {
    Dnn::MatrixRXf m = n.LoadLabelsWithStateAlignment(lines);
    rows += m.rows();
    benchmark::DoNotOptimize(m.data());
  }
  state.counters["threads"] = threads;
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["audio_s/s"] = benchmark::Counter(static_cast<double>(rows) * 0.005, benchmark::Counter::kIsRate);
}
BENCHMARK(FrameFeaturesFull)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
