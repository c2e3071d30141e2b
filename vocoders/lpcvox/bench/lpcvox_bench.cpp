// Synthesises one second of audio (100 frames of 160 samples at 16 kHz) with
// synthetic weights on one thread, once with the AVX2+FMA kernels and once
// with the scalar ones, and reports GFLOP/s and the real-time factor.
// Usage: bench_lpcvox [repetitions]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lpcvox_internal.h"
#include "synthetic_weights.h"

namespace {

// Floating-point operations of one sample step and one frame step (a
// multiply-add counts two), from the layer shapes of the bound network.
double sampleFlops(const lpc__model& m) {
  const int* idx = m.lpc__sparse_gru_a.idx;
  long blocks = 0;
  for (int g = 0; g < LPC_SPARSE_GROUPS; g++) {
    const int c = *idx;
    blocks += c;
    idx += 1 + c;
  }
  const double sparse = 2.0 * 16 * blocks + 2.0 * 1152;        // blocks + diagonal
  const double embeddings = 3.0 * 1152;
  const double gruB = 2.0 * 512 * 48 + 2.0 * 16 * 48;
  const double dual = 2.0 * 16 * 512 + 2.0 * 512;
  const double gates = 10.0 * 384 + 10.0 * 16 + 8.0 * (1152 + 48 + 512 + 256);  // element-wise + activations
  return sparse + embeddings + gruB + dual + gates;
}

double frameFlops() {
  return 2.0 * (306 * 128 + 384 * 128 + 128 * 128 * 2 + 128 * 1152);
}

struct Result {
  double seconds;
  double gflops;
  double rtf;
};

Result run(int kind, int repetitions, const lpc__model& model) {
  std::vector<std::vector<float>> frames(100, std::vector<float>(38, 0.0f));
  for (int t = 0; t < 100; t++) {
    frames[t][0] = 1.5f + 0.5f * std::sin(0.2f * t);
    for (int i = 1; i < 18; i++) frames[t][i] = 0.3f * std::sin(0.5f * i + 0.1f * t) / i;
    frames[t][36] = 0.2f * std::sin(0.05f * t);
    frames[t][37] = 0.6f;
  }
  lpc__select_kernels(kind);
  std::vector<short> pcm(160);
  double best = 1e30;
  for (int r = 0; r < repetitions; r++) {
    LpcvoxState* st = lpcvox_create();
    // Two frames of history so every measured frame makes audio.
    lpcvox_synthesize(st, frames[0].data(), pcm.data(), 160);
    lpcvox_synthesize(st, frames[1].data(), pcm.data(), 160);
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < 100; t++) lpcvox_synthesize(st, frames[t].data(), pcm.data(), 160);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    lpcvox_destroy(st);
  }
  const double flops = 16000 * sampleFlops(model) + 100 * frameFlops();
  return {best, flops / best * 1e-9, best / 1.0};
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<uint8_t> image = lpcvox_synthetic::makeWeightsImage(1);
  lpc__bind_weights_image(image.data(), image.size());
  const lpc__model& model = *lpc__active_model();
  std::printf("one second of audio (100 frames, 16000 samples), one thread, best of %d\n", repetitions);
  std::printf("work per second of audio: %.3f GFLOP\n",
              (16000 * sampleFlops(model) + 100 * frameFlops()) * 1e-9);
  struct Kind {
    int kind;
    const char* name;
  };
  for (const Kind& k : {Kind{LPC_KERNELS_AVX2, "avx2+fma"}, Kind{LPC_KERNELS_SCALAR, "scalar"}}) {
    if (k.kind == LPC_KERNELS_AVX2 && !lpc__avx2_kernels()) {
      std::printf("%-9s not available on this processor\n", k.name);
      continue;
    }
    const Result r = run(k.kind, repetitions, model);
    std::printf("%-9s %8.1f ms  %6.2f GFLOP/s  RTF %.3f\n", k.name, r.seconds * 1e3, r.gflops, r.rtf);
  }
  lpc__unbind_weights();
  return 0;
}
