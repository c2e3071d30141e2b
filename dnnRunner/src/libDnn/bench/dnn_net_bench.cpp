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

// Multiplies the row-major m x k matrix a by the k x n matrix b into c, which the caller provides
// with room for m x n values.
void ReferenceGemmAvx2(const float* a, long m, long k, const float* b, long n, float* c);

namespace {

using Matrix = Dnn::Layers::Matrix;

constexpr int kFrames = 200;  // one second of audio
// Divisor of the real-time factor; it has to follow kFrames, so 400 frames would need 2.0.
constexpr double kAudioSeconds = 1.0;

// The machine is shared: the best of many runs is the figure least disturbed
// by other processes.
template <class F>
double SecondsPerRun(F run, double minimumSeconds = 1.5) {
  // Runs before the clock starts, so first-use costs such as starting the worker threads stay out
  // of the figures.
  run();  // warm-up
  int runs = 0;
  double best = 1e30;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  // Goes on until both the time and the count are reached: a run of 0.7 s is repeated 5 times
  // although 1.5 s pass sooner, and a run of 1 ms about 1500 times.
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

// Draws from the shared generator in call order, so adding or moving a call changes the values of
// everything filled after it.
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
  // The output layer goes last, which leaves the list in evaluation order; the product chains
  // below depend on that.
  layers.push_back(net.outputLayer.get());
  double flops = 0;
  for (auto* l : layers) {
    // Dividing by the square root of the input width keeps the sums at a similar size for any
    // width, so the tanh inputs do not drift into saturation. For 1024 inputs the limit is 1/32.
    Randomise(l->W.data(), l->W.size(), random, 1.0f / std::sqrt(float(l->nIn)));
    Randomise(l->b.data(), l->b.size(), random, 0.1f);
    // A multiply and an add count as two operations. The products 600 x 1024, five of 1024 x 1024
    // and 1024 x 259 sum to 6122496, which times 2 x 200 frames gives 2.449 GFLOP. The leading 2.0
    // keeps the arithmetic in double.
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
  // Allocated once, so the timed chains measure no allocation of their results, and the pointers
  // taken to the elements stay valid.
  for (auto* l : layers) outs.emplace_back(kFrames, l->nOut);
  auto plainChain = [&](bool avx2) {
    const Matrix* x = &input;
    for (size_t i = 0; i < layers.size(); ++i) {
      if (avx2) {
        ReferenceGemmAvx2(x->data(), kFrames, layers[i]->nIn, layers[i]->W.data(), layers[i]->nOut, outs[i].data());
      } else {
        // noalias writes straight into the result without a temporary, which is correct because
        // the operand is the input or the previous element, never outs[i].
        outs[i].noalias() = *x * layers[i]->W;
      }
      x = &outs[i];
    }
  };
  auto productChain = [&](bool avx2) {
    const Matrix* x = &input;
    for (size_t i = 0; i < layers.size(); ++i) {
      // Both builds share one signature, so the choice is a function pointer and the loop is
      // otherwise identical. The bias is added here but not counted in flops.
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
      // A new matrix is returned and destroyed on each pass, so its allocation is part of the
      // time.
      for (int i = 0; i < 6; ++i) Matrix y = PMath::cwise::tanh(z, neverStop);
    }, 0.5);
    std::printf("matrix tanh of 6 x %d x 1024 values: %.2f ms\n\n", kFrames, tanhSeconds * 1e3);
  }

  const int all = omp_get_num_procs();
  std::printf("%-44s %8s %10s %9s %8s\n", "", "threads", "ms/run", "GFLOP/s", "RTF");
  // When the processor count is 1, 2 or 4, that row block is printed twice.
  for (int threads : {1, 2, 4, all}) {
    omp_set_num_threads(threads);
    // Eigen keeps its own thread limit besides the OpenMP one; setting both gives the plain
    // products and the layer kernels the same number of threads.
    Eigen::setNbThreads(threads);
    // Skipped on a processor without AVX2 and FMA, where those instructions would end the program.
    // The time of 0 tells row to print nothing.
    const double plainAvx2 = Dnn::Kernels::CpuHasAvx2Fma() ? SecondsPerRun([&] { plainChain(true); }) : 0;
    const double plainBase = SecondsPerRun([&] { plainChain(false); });
    const double libAvx2 = Dnn::Kernels::CpuHasAvx2Fma() ? SecondsPerRun([&] { productChain(true); }) : 0;
    const double libBase = SecondsPerRun([&] { productChain(false); });
    const double network = SecondsPerRun([&] { Matrix y = net.ParameterPrediction(input, neverStop); });
    auto row = [&](const char* name, double seconds) {
      if (seconds > 0) {
        // A run of 20 ms gives 2.449 / 0.02 = 122.4 GFLOP/s and a real-time factor of 0.02; below
        // 1 is faster than the audio plays.
        std::printf("%-44s %8d %10.2f %9.1f %8.4f\n", name, threads, seconds * 1e3, flops / seconds * 1e-9,
                    seconds / kAudioSeconds);
      }
    };
    row("plain Eigen product, AVX2+FMA build", plainAvx2);
    row("plain Eigen product, baseline build", plainBase);
    row("layer products + bias, AVX2+FMA build", libAvx2);
    row("layer products + bias, baseline build", libBase);
    row("network (ParameterPrediction)", network);
    // Both rates share the same operation count, so their ratio is the inverse ratio of the times:
    // 18 ms for the plain chain against 20 ms for the network prints 90.0%.
    const double reference = plainAvx2 > 0 ? plainAvx2 : plainBase;
    std::printf("network rate / plain product rate: %.1f%%\n\n", 100.0 * reference / network);
  }
  // A hybrid network with recurrent layers: 600 -> 3 x 1024 TANH -> 2 x 256
  // BLSTM -> 259, where the frame-by-frame recurrence adds to the products.
  {
    const std::vector<int> hybridSizes = {1024, 1024, 1024, 256, 256};
    const std::vector<std::string> hybridTypes = {"TANH", "TANH", "TANH", "BLSTM", "BLSTM"};
    Dnn::Models::CDeepRecurrentNetwork hybrid(nIn, hybridSizes, nOut, hybridTypes, "tanh", "LINEAR", 0.0f, "sgd",
                                              false, "MMSE");
    double hybridFlops = 0;
    // Fills size() consecutive floats from data(), so it suits only matrices whose rows follow
    // each other without gaps.
    auto fill = [&](Eigen::Ref<Matrix, 0, Eigen::OuterStride<>> m, float scale) {
      Randomise(m.data(), m.size(), random, scale);
    };
    for (auto& l : hybrid.hiddenLayers) {
      // An empty W tells the recurrent layers apart; they keep their weights per direction and are
      // filled by the loop below.
      if (l->W.size()) {
        fill(l->W, 1.0f / std::sqrt(float(l->nIn)));
        Randomise(l->b.data(), l->b.size(), random, 0.1f);
        hybridFlops += 2.0 * kFrames * l->nIn * l->nOut;
        continue;
      }
      for (auto* p : {&l->forward, &l->backward}) {
        for (Matrix* m : {&p->W_xi, &p->W_xf, &p->W_xo, &p->W_xc}) fill(*m, 1.0f / std::sqrt(float(l->nIn)));
        // The recurrent matrices take the layer's own output as input, so their scale follows nOut
        // instead of nIn.
        for (Matrix* m : {&p->W_hi, &p->W_hf, &p->W_ho, &p->W_hc}) fill(*m, 1.0f / std::sqrt(float(l->nOut)));
        // Biases and the element-wise weight vectors get values too, but their work is left out of
        // the operation count, which covers matrix products only.
        for (auto* v : {&p->b_i, &p->b_f, &p->b_o, &p->b_c, &p->w_ci, &p->w_cf, &p->w_co})
          Randomise(v->data(), v->size(), random, 0.1f);
      }
      // Four gates in each of two directions: input and recurrent products.
      hybridFlops += 2.0 * 4 * 2 * kFrames * (double(l->nIn) * l->nOut + double(l->nOut) * l->nOut);
    }
    fill(hybrid.outputLayer->W, 0.05f);
    Randomise(hybrid.outputLayer->b.data(), hybrid.outputLayer->b.size(), random, 0.1f);
    // The output layer is not in hiddenLayers, so its product is added separately.
    hybridFlops += 2.0 * kFrames * hybrid.outputLayer->nIn * nOut;
    std::printf("hybrid network: %d -> 3 x 1024 TANH -> 2 x 256 BLSTM -> %d, %.3f GFLOP per run\n", nIn, nOut,
                hybridFlops * 1e-9);
    for (int threads : {1, 2, all}) {
      omp_set_num_threads(threads);
      // Uses the same 200-frame input as the first network, so both real-time factors refer to the
      // same second of audio.
      const double seconds = SecondsPerRun([&] { Matrix y = hybrid.ParameterPrediction(input, neverStop); });
      std::printf("%-44s %8d %10.2f %9.1f %8.4f\n", "hybrid network (ParameterPrediction)", threads, seconds * 1e3,
                  hybridFlops / seconds * 1e-9, seconds / kAudioSeconds);
    }
  }
  return 0;
}
