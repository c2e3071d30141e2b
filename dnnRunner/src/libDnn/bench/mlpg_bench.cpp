// Maximum-likelihood parameter generation per second of audio: 200 frames of
// 86 static dimensions (mgc 60, lf0 1, bap 25: a stream set of 258 columns
// with deltas and accelerations), with the sparse Cholesky solver and with
// the band solver, on one thread and on all of them; and how far the two
// solvers' trajectories differ.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include <omp.h>

#include "MLParameterGeneration.h"

namespace {

using Dnn::Frontend::CMLParameterGenerationFast;
using Dnn::Frontend::Matrix;
using Dnn::Frontend::RowVector;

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

}  // namespace

int main() {
  constexpr int kFrames = 200;  // one second at 5 ms
  constexpr int kDims = 86;
  std::mt19937 random(2);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Matrix means(kFrames, 3 * kDims), variances(kFrames, 3 * kDims);
  for (int t = 0; t < kFrames; ++t) {
    for (int c = 0; c < 3 * kDims; ++c) {
      // A smooth track with noise, as a network would predict it.
      means(t, c) = (c < kDims ? std::sin(0.05f * t + c) : 0.1f * u(random)) + 0.05f * u(random);
      variances(t, c) = 0.02f + 0.2f * std::abs(u(random));
    }
  }
  RowVector delta(3), acceleration(3);
  delta << -0.5f, 0.0f, 0.5f;
  acceleration << 1.0f, -2.0f, 1.0f;
  const CMLParameterGenerationFast sparse(delta, acceleration, CMLParameterGenerationFast::Solver::Sparse);
  const CMLParameterGenerationFast band(delta, acceleration, CMLParameterGenerationFast::Solver::Band);

  const Matrix a = sparse.Generation(means, variances, kDims);
  const Matrix b = band.Generation(means, variances, kDims);
  double worst = 0;
  for (Eigen::Index i = 0; i < a.size(); ++i) {
    worst = std::max(worst, std::abs(double(a.data()[i]) - b.data()[i]) / std::max(1.0, std::abs(double(a.data()[i]))));
  }
  std::printf("MLPG, %d frames x %d dimensions (one second of audio)\n", kFrames, kDims);
  std::printf("largest difference band vs sparse: %.2e (relative, floor 1)\n\n", worst);
  std::printf("%-20s %8s %14s\n", "solver", "threads", "ms per second");
  for (int threads : {1, omp_get_num_procs()}) {
    omp_set_num_threads(threads);
    const double s = SecondsPerRun([&] { Matrix x = sparse.Generation(means, variances, kDims); });
    const double bnd = SecondsPerRun([&] { Matrix x = band.Generation(means, variances, kDims); });
    std::printf("%-20s %8d %14.3f\n", "sparse Cholesky", threads, s * 1e3);
    std::printf("%-20s %8d %14.3f\n", "band Cholesky", threads, bnd * 1e3);
  }
  // A long utterance (30 s), where the dimensions are spread over the pool.
  Matrix longMeans = means.replicate(30, 1), longVariances = variances.replicate(30, 1);
  for (int threads : {1, 2, 4, omp_get_num_procs()}) {
    omp_set_num_threads(threads);
    const double bnd = SecondsPerRun([&] { Matrix x = band.Generation(longMeans, longVariances, kDims); });
    std::printf("%-20s %8d %14.3f   (30 s utterance, per second of audio)\n", "band Cholesky", threads,
                bnd * 1e3 / 30);
  }
  return 0;
}
