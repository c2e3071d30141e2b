// Network speed: the default acoustic architecture (input 600, six hidden
// TANH layers of 1024, linear output 259) on 200 frames, one second of audio
// at 5 ms frames. Reports GFLOP/s, the share of a plain matrix-library
// product of the same shapes (built for this machine's AVX2+FMA and as the
// baseline build), and the network's real-time factor, on one thread and on
// all of them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <Eigen/Core>
#include <omp.h>

#include "DeepRnn.h"
#include "Gemm.h"
#include "PMath.h"

void ReferenceGemmAvx2(const float* a, long m, long k, const float* b, long n, float* c);

namespace {

using Matrix = Dnn::Layers::Matrix;

constexpr int kFrames = 200;  // one second of audio
constexpr double kAudioSeconds = 1.0;

// The machine is shared: the best of many runs is the figure least disturbed
// by other processes.
template <class F>
double SecondsPerRun(F run, double minimumSeconds = 1.5) {
  run();  // warm-up
  int runs = 0;
  double best = 1e30;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    const auto before = std::chrono::steady_clock::now();
    run();
    const auto after = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(after - before).count());
    ++runs;
    elapsed = std::chrono::duration<double>(after - start).count();
  } while (elapsed < minimumSeconds || runs < 5);
  return best;
}

void Randomise(float* data, Eigen::Index size, std::mt19937& random, float scale) {
  std::uniform_real_distribution<float> u(-scale, scale);
  for (Eigen::Index i = 0; i < size; ++i) data[i] = u(random);
}

}  // namespace

int main() {
  const int nIn = 600, nOut = 259;
  const std::vector<int> sizes(6, 1024);
  const std::vector<std::string> types(6, "TANH");
  Dnn::Models::CDeepRecurrentNetwork net(nIn, sizes, nOut, types, "tanh", "LINEAR", 0.0f, "sgd", false, "MMSE");
  std::mt19937 random(1);
  std::vector<Dnn::Layers::CLayer*> layers;
  for (auto& l : net.hiddenLayers) layers.push_back(l.get());
  layers.push_back(net.outputLayer.get());
  double flops = 0;
  for (auto* l : layers) {
    Randomise(l->W.data(), l->W.size(), random, 1.0f / std::sqrt(float(l->nIn)));
    Randomise(l->b.data(), l->b.size(), random, 0.1f);
    flops += 2.0 * kFrames * l->nIn * l->nOut;
  }
  Matrix input(kFrames, nIn);
  Randomise(input.data(), input.size(), random, 1.0f);
  const std::function<bool()> neverStop = [] { return false; };

  std::printf("machine: %d processors; AVX2+FMA %s; network product build: %s\n", omp_get_num_procs(),
              Dnn::Kernels::CpuHasAvx2Fma() ? "present" : "absent",
              Dnn::Kernels::GemmUsesAvx2() ? "AVX2+FMA" : "baseline");
  std::printf("network: %d -> 6 x 1024 TANH -> %d, %d frames, %.3f GFLOP per run\n\n", nIn, nOut, kFrames,
              flops * 1e-9);

  // The same seven products, without bias or activation, as plain products.
  std::vector<Matrix> outs;
  for (auto* l : layers) outs.emplace_back(kFrames, l->nOut);
  auto plainChain = [&](bool avx2) {
    const Matrix* x = &input;
    for (size_t i = 0; i < layers.size(); ++i) {
      if (avx2) {
        ReferenceGemmAvx2(x->data(), kFrames, layers[i]->nIn, layers[i]->W.data(), layers[i]->nOut, outs[i].data());
      } else {
        outs[i].noalias() = *x * layers[i]->W;
      }
      x = &outs[i];
    }
  };
  auto productChain = [&](bool avx2) {
    const Matrix* x = &input;
    for (size_t i = 0; i < layers.size(); ++i) {
      auto gemm = avx2 ? &Dnn::Kernels::GemmBiasAvx2 : &Dnn::Kernels::GemmBiasBaseline;
      gemm(x->data(), kFrames, layers[i]->nIn, layers[i]->W.data(), layers[i]->nOut, layers[i]->b.data(),
           outs[i].data());
      x = &outs[i];
    }
  };

  // The activation alone: the matrix tanh of six 200 x 1024 layer outputs.
  {
    Matrix z(kFrames, 1024);
    Randomise(z.data(), z.size(), random, 3.0f);
    const double tanhSeconds = SecondsPerRun([&] {
      for (int i = 0; i < 6; ++i) Matrix y = PMath::cwise::tanh(z, neverStop);
    }, 0.5);
    std::printf("matrix tanh of 6 x %d x 1024 values: %.2f ms\n\n", kFrames, tanhSeconds * 1e3);
  }

  const int all = omp_get_num_procs();
  std::printf("%-44s %8s %10s %9s %8s\n", "", "threads", "ms/run", "GFLOP/s", "RTF");
  for (int threads : {1, 2, 4, all}) {
    omp_set_num_threads(threads);
    Eigen::setNbThreads(threads);
    const double plainAvx2 = Dnn::Kernels::CpuHasAvx2Fma() ? SecondsPerRun([&] { plainChain(true); }) : 0;
    const double plainBase = SecondsPerRun([&] { plainChain(false); });
    const double libAvx2 = Dnn::Kernels::CpuHasAvx2Fma() ? SecondsPerRun([&] { productChain(true); }) : 0;
    const double libBase = SecondsPerRun([&] { productChain(false); });
    const double network = SecondsPerRun([&] { Matrix y = net.ParameterPrediction(input, neverStop); });
    auto row = [&](const char* name, double seconds) {
      if (seconds > 0) {
        std::printf("%-44s %8d %10.2f %9.1f %8.4f\n", name, threads, seconds * 1e3, flops / seconds * 1e-9,
                    seconds / kAudioSeconds);
      }
    };
    row("plain Eigen product, AVX2+FMA build", plainAvx2);
    row("plain Eigen product, baseline build", plainBase);
    row("layer products + bias, AVX2+FMA build", libAvx2);
    row("layer products + bias, baseline build", libBase);
    row("network (ParameterPrediction)", network);
    const double reference = plainAvx2 > 0 ? plainAvx2 : plainBase;
    std::printf("network rate / plain product rate: %.1f%%\n\n", 100.0 * reference / network);
  }
  return 0;
}
