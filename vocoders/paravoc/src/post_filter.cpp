// Mel-cepstral post-filter, the warping coefficients of the Bark and ERB
// scales, and the power spectrogram of mel-cepstra. Frames are independent:
// each pass over the frames runs on OpenMP threads, and the frequency
// warping runs several frames in lock-step per thread, because one frame's
// recursion is a chain of dependent operations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <omp.h>

#include "Log.h"
#include "paravoc.h"
#include "spkit.h"

namespace {

constexpr int kLanes = 16;

// freqt on up to kLanes frames at once: lane l warps inputs[l][0..m1] into
// outputs[l][0..m2]. Each lane does exactly the arithmetic of freqt, so the
// results are those of freqt frame by frame (the build does not contract
// multiply-adds, so the wider instruction set only adds lanes per
// instruction). `current` holds (m2 + 1) * kLanes values, coefficient-major.
__attribute__((target_clones("avx2", "default"))) void freqtLanes(
    const double* const* inputs, int lanes, int m1, double* const* outputs, int m2, double a,
    double* current) {
  const double b = 1.0 - a * a;
  std::fill(current, current + static_cast<size_t>(m2 + 1) * kLanes, 0.0);
  for (int i = m1; i >= 0; --i) {
    double c[kLanes] = {};
    for (int l = 0; l < lanes; ++l) c[l] = inputs[l][i];
    // below[l]: the value current[j - 1] had before this step.
    double below[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      below[l] = current[l];
      current[l] = c[l] + a * below[l];
    }
    if (m2 >= 1) {
      double* row = current + kLanes;
      for (int l = 0; l < kLanes; ++l) {
        const double previous = row[l];
        row[l] = b * below[l] + a * previous;
        below[l] = previous;
      }
    }
    for (int j = 2; j <= m2; ++j) {
      double* row = current + static_cast<size_t>(j) * kLanes;
      const double* lower = row - kLanes;
      for (int l = 0; l < kLanes; ++l) {
        const double previous = row[l];
        row[l] = below[l] + a * (previous - lower[l]);
        below[l] = previous;
      }
    }
  }
  for (int l = 0; l < lanes; ++l)
    for (int j = 0; j <= m2; ++j) outputs[l][j] = current[static_cast<size_t>(j) * kLanes + l];
}

// Runs body(i) for i in [0, count) on OpenMP threads; the first exception is
// raised again on the calling thread once all have finished.
template <typename Body>
void parallelFor(int count, Body body) {
  std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 1)
  for (int i = 0; i < count; ++i) {
    try {
      body(i);
    } catch (...) {
#pragma omp critical(paravoc_post_filter_failure)
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Warps rows of `in` (row stride inStride, m1 + 1 values) into rows of `out`
// (row stride outStride, m2 + 1 values), kLanes frames per task.
void warpFrames(const double* in, size_t inStride, int rows, int m1, double* out,
                size_t outStride, int m2, double a) {
  const int groups = (rows + kLanes - 1) / kLanes;
  const int threads = std::max(1, omp_get_max_threads());
  std::vector<std::vector<double>> scratch(threads);
  parallelFor(groups, [&](int g) {
    std::vector<double>& current = scratch[omp_get_thread_num()];
    current.resize(static_cast<size_t>(m2 + 1) * kLanes);
    const double* inputs[kLanes];
    double* outputs[kLanes];
    const int first = g * kLanes;
    const int lanes = std::min(kLanes, rows - first);
    for (int l = 0; l < lanes; ++l) {
      inputs[l] = in + (first + l) * inStride;
      outputs[l] = out + (first + l) * outStride;
    }
    freqtLanes(inputs, lanes, m1, outputs, m2, a, current.data());
  });
}

// Zeroth autocorrelation coefficient of every row of R, one context per thread.
void frameEnergies(const double* R, size_t stride, int rows, int co, int flng, double* r0) {
  const int threads = std::max(1, omp_get_max_threads());
  std::vector<c2acr_context> contexts(threads, c2acr_context{});
  try {
    parallelFor(rows, [&](int t) {
      c2acr(contexts[omp_get_thread_num()], const_cast<double*>(R + t * stride), co, &r0[t], 0,
            flng);
    });
  } catch (...) {
    for (c2acr_context& c : contexts) c2acr_release(c);
    throw;
  }
  for (c2acr_context& c : contexts) c2acr_release(c);
}

[[noreturn]] void rejectArguments(const std::string& message) {
  talvex::logLine("wavGeneration", "%s", message.c_str());
  throw std::invalid_argument(message);
}

}  // namespace

namespace paravoc {

void PostFilter(const FloatRowMatrix& melCepstra, DoubleRowMatrix& output, int M, float pf,
                float alpha, int co, float fftLength, const PostFilterConfig& config,
                const std::function<bool()>& stop) {
  (void)config;
  const int flng = static_cast<int>(fftLength);
  if (M < 2)
    rejectArguments("post-filter: " + std::to_string(M) + " mel-cepstral coefficients, at least 2 needed");
  if (melCepstra.cols() != M)
    rejectArguments("post-filter: the mel-cepstra have " + std::to_string(melCepstra.cols()) +
                    " columns, expected " + std::to_string(M));
  if (flng < 8 || (flng & (flng - 1)) != 0)
    rejectArguments("post-filter: FFT length " + std::to_string(flng) +
                    " is not a power of two of at least 8");
  if (co < 0 || co + 1 > flng)
    rejectArguments("post-filter: cepstral order " + std::to_string(co) +
                    " does not fit the FFT length " + std::to_string(flng));

  const int T = static_cast<int>(melCepstra.rows());
  const size_t width = static_cast<size_t>(co) + 1;

  std::vector<float> w(M, pf);
  w[0] = w[1] = 1.0f;

  DoubleRowMatrix C = melCepstra.cast<double>();
  std::vector<double> R(static_cast<size_t>(T) * width);
  std::vector<double> r0(T), r0w(T);

  warpFrames(C.data(), M, T, M - 1, R.data(), width, co, -alpha);
  if (stop()) return;
  frameEnergies(R.data(), width, T, co, flng, r0.data());
  if (stop()) return;

  DoubleRowMatrix Cw(T, M);
  for (int t = 0; t < T; ++t)
    for (int k = 0; k < M; ++k) Cw(t, k) = static_cast<double>(melCepstra(t, k) * w[k]);
  warpFrames(Cw.data(), M, T, M - 1, R.data(), width, co, -alpha);
  if (stop()) return;
  frameEnergies(R.data(), width, T, co, flng, r0w.data());
  if (stop()) return;

  DoubleRowMatrix B(T, M);
  for (int t = 0; t < T; ++t) mc2b(&Cw(t, 0), &B(t, 0), M - 1, alpha);
  if (stop()) return;

  std::vector<double> b0(T);
  for (int t = 0; t < T; ++t) b0[t] = 0.5 * std::log(r0[t] / r0w[t]) + B(t, 0);
  if (stop()) return;

  for (int t = 0; t < T; ++t) B(t, 0) = b0[t];
  output.resize(T, M);
  for (int t = 0; t < T; ++t) b2mc(&B(t, 0), &output(t, 0), M - 1, alpha);
}

float BarkAlpha(int samplingRate) {
  const double fs = static_cast<double>(samplingRate);
  return static_cast<float>(0.8517 * std::sqrt(std::atan(fs * 6.583e-5)) - 0.1916);
}

float ErbAlpha(int samplingRate) {
  const double fs = static_cast<double>(samplingRate);
  return static_cast<float>(0.5941 * std::sqrt(std::atan(fs * 1.418e-4)) + 0.03237);
}

void MelCepstraToSpectrogram(const double* melCepstra, int T, int M, double alpha, int fftLength,
                             double* spectrogram) {
  if (T <= 0) return;
  if (M < 1 || fftLength < 8 || (fftLength & (fftLength - 1)) != 0)
    throw std::invalid_argument("spectrogram: " + std::to_string(M) +
                                " coefficients or FFT length " + std::to_string(fftLength) +
                                " not usable");
  const int order = fftLength / 2;
  const size_t bins = static_cast<size_t>(order) + 1;
  // mgc2mgc's warping from alpha to a plain cepstrum.
  const double a = (0.0 - alpha) / (1.0 - alpha * 0.0);

  // Plain cepstra of every frame, kept in the spectrogram rows (order + 1 values each).
  if (a != 0.0) {
    warpFrames(melCepstra, M, T, M - 1, spectrogram, bins, order, a);
  } else {
    for (int t = 0; t < T; ++t) {
      double* row = spectrogram + t * bins;
      const int shared = std::min(M - 1, order);
      std::copy(melCepstra + static_cast<size_t>(t) * M,
                melCepstra + static_cast<size_t>(t) * M + shared + 1, row);
      std::fill(row + shared + 1, row + bins, 0.0);
    }
  }

  const int threads = std::max(1, omp_get_max_threads());
  std::vector<std::vector<double>> buffers(threads);
  parallelFor(T, [&](int t) {
    std::vector<double>& xy = buffers[omp_get_thread_num()];
    if (xy.empty()) xy.resize(2 * static_cast<size_t>(fftLength));
    double* x = xy.data();
    double* y = x + fftLength;
    double* row = spectrogram + t * bins;
    // Gain normalisation with gamma 0 and its inverse, as mgc2mgc applies them.
    row[0] = std::log(std::exp(row[0]));
    c2sp(row, order, x, y, fftLength);
    for (size_t k = 0; k < bins; ++k) {
      const double amplitude = std::exp(x[k]) / 32768.0;
      row[k] = amplitude * amplitude;
    }
  });
}

}  // namespace paravoc
