// Signal routines of the synthesis family without a caller in the vocoder.
#include <cmath>
#include <vector>

#include "paravoc.h"

void diff(const double* x, int n, double* y) {
  for (int i = 0; i + 1 < n; ++i) y[i] = x[i + 1] - x[i];
}

void interp1Q(double x0, double dx, const double* y, int n, const double* xi, int m, double* yi) {
  if (n <= 0 || m <= 0) return;
  std::vector<double> slope(n, 0.0);
  diff(y, n, slope.data());
  slope[n - 1] = 0.0;
  const double inverse = 1.0 / dx;
  for (int i = 0; i < m; ++i) {
    const double position = (xi[i] - x0) * inverse;
    const int base = static_cast<int>(position);
    const double fraction = position - base;
    yi[i] = y[base] + slope[base] * fraction;
  }
}

double matlab_std(const double* x, int n) {
  double mean = 0.0;
  for (int i = 0; i < n; ++i) mean += x[i];
  mean /= n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (x[i] - mean) * (x[i] - mean);
  return std::sqrt(sum / (n - 1));
}

int GetSuitableFFTSize(int n) {
  // Rounded, not truncated: e^(13 ln 2) comes out just below 8192.
  return static_cast<int>(std::lround(
      std::exp((std::floor(std::log(static_cast<double>(n)) * 1.4426950408889634) + 1.0) *
               0.6931471805599453)));
}

void DCCorrection(const double* input, double f0, int fs, int fftSize, double* output) {
  const int top = static_cast<int>(std::floor(fftSize * f0 * 1.2 / fs));
  const int count = static_cast<int>(std::floor(fftSize * f0 / fs)) + 1;
  if (top < 0 || count <= 0) return;
  const double binHz = static_cast<double>(fs) / fftSize;
  std::vector<double> axis(top + 1), replica(count);
  for (int i = 0; i <= top; ++i) axis[i] = i * binHz;
  interp1Q(f0 - axis[0], -binHz, input, top + 2, axis.data(), count, replica.data());
  for (int i = 0; i < count; ++i) output[i] = input[i] + replica[i];
}

void LinearSmoothing(const double* input, double width, int fs, int fftSize, double* output) {
  const int half = fftSize / 2;
  const double binHz = static_cast<double>(fs) / fftSize;
  const int boundary = static_cast<int>(width * fftSize / fs) + 1;

  std::vector<double> mirrored(static_cast<size_t>(half) + 2 * boundary + 1);
  for (int i = 0; i < boundary; ++i) mirrored[i] = input[boundary - i];
  for (int i = 0; i < half; ++i) mirrored[boundary + i] = input[i];
  for (int j = 0; j <= boundary; ++j) mirrored[boundary + half + j] = input[half - j];

  std::vector<double> integral(mirrored.size());
  double sum = 0.0;
  for (size_t i = 0; i < mirrored.size(); ++i) {
    sum += mirrored[i];
    integral[i] = sum * binHz;
  }

  std::vector<double> lowPoints(half + 1), highPoints(half + 1), low(half + 1), high(half + 1);
  for (int i = 0; i <= half; ++i) {
    lowPoints[i] = i * binHz - width / 2.0;
    highPoints[i] = lowPoints[i] + width;
  }
  const double origin = -(boundary - 0.5) * binHz;
  const int n = static_cast<int>(integral.size());
  interp1Q(origin, binHz, integral.data(), n, lowPoints.data(), half + 1, low.data());
  interp1Q(origin, binHz, integral.data(), n, highPoints.data(), half + 1, high.data());
  for (int i = 0; i <= half; ++i) output[i] = (high[i] - low[i]) / width;
}

void NuttallWindow(int n, double* y) {
  for (int i = 0; i < n; ++i) {
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    y[i] = 0.355768 - 0.487396 * std::cos(2.0 * M_PI * t) + 0.144232 * std::cos(4.0 * M_PI * t) -
           0.012604 * std::cos(6.0 * M_PI * t);
  }
}
