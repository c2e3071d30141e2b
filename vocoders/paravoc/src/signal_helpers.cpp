// Signal routines of the synthesis family without a caller in the vocoder.
#include <algorithm>
#include <cmath>
#include <vector>

#include "paravoc.h"

// Stand-alone numeric helpers on plain double arrays: uniform-grid interpolation, spectrum
// adjustment and smoothing, a window, decimation and FFT convolution. The spectrum routines both
// reduce their work to interp1Q, which takes its slopes from diff; diff fills n - 1 values and
// leaves y[n - 1] to its caller. Decimation runs one recursive filter forwards and then backwards
// over a padded copy. Results go to arrays the caller has sized, and the convolution also
// overwrites the buffers of the FFT objects passed in.
void diff(const double* x, int n, double* y) {
  for (int i = 0; i + 1 < n; ++i) y[i] = x[i + 1] - x[i];
}

// Linear interpolation on the grid x0 + k * dx, where dx may be negative. Nothing is clamped:
// every xi must map to a base within 0..n-1.
void interp1Q(double x0, double dx, const double* y, int n, const double* xi, int m, double* yi) {
  if (n <= 0 || m <= 0) return;
  std::vector<double> slope(n, 0.0);
  diff(y, n, slope.data());
  // A query exactly on the last grid point then yields y[n - 1] without needing a point beyond it.
  slope[n - 1] = 0.0;
  const double inverse = 1.0 / dx;
  for (int i = 0; i < m; ++i) {
    const double position = (xi[i] - x0) * inverse;
    const int base = static_cast<int>(position);
    const double fraction = position - base;
    yi[i] = y[base] + slope[base] * fraction;
  }
}

// Sample standard deviation with divisor n - 1, so n must be at least 2.
double matlab_std(const double* x, int n) {
  double mean = 0.0;
  for (int i = 0; i < n; ++i) mean += x[i];
  mean /= n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (x[i] - mean) * (x[i] - mean);
  return std::sqrt(sum / (n - 1));
}

// Raises 2 to floor(log2 n) + 1: n = 1000 gives 2^10 = 1024, n = 1500 gives 2048. Needs n of at
// least 1.
int GetSuitableFFTSize(int n) {
  // Rounded, not truncated: e^(13 ln 2) comes out just below 8192.
  return static_cast<int>(std::lround(
      std::exp((std::floor(std::log(static_cast<double>(n)) * 1.4426950408889634) + 1.0) *
               0.6931471805599453)));
}

// Adds to the bins from 0 to f0 their mirror image, bin i receiving the value at f0 - i * binHz.
// Later output bins are not written. With fftSize 1024, fs 16000 and f0 100, f0 lies at bin 6.4,
// so count is 7 and top is 7.
void DCCorrection(const double* input, double f0, int fs, int fftSize, double* output) {
  const int top = static_cast<int>(std::floor(fftSize * f0 * 1.2 / fs));
  const int count = static_cast<int>(std::floor(fftSize * f0 / fs)) + 1;
  if (top < 0 || count <= 0) return;
  const double binHz = static_cast<double>(fs) / fftSize;
  std::vector<double> axis(top + 1), replica(count);
  for (int i = 0; i <= top; ++i) axis[i] = i * binHz;
  // The negative step turns query i into position f0 / binHz - i, here 6.4, 5.4 and so on down to
  // 0.4; input must hold top + 2 values.
  interp1Q(f0 - axis[0], -binHz, input, top + 2, axis.data(), count, replica.data());
  for (int i = 0; i < count; ++i) output[i] = input[i] + replica[i];
}

// Moving average over width Hz, computed as a difference of two points on the running integral.
// The input is copied before output is written, so both may be the same array. Width must be
// positive and boundary at most half.
void LinearSmoothing(const double* input, double width, int fs, int fftSize, double* output) {
  const int half = fftSize / 2;
  const double binHz = static_cast<double>(fs) / fftSize;
  const int boundary = static_cast<int>(width * fftSize / fs) + 1;

  // Mirroring about bin 0 and bin half lets the averaging span run past both ends. A span of 6.4
  // bins gives boundary 7.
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
  // integral[i] includes the whole of bin i, so it belongs to that bin's upper edge, half a bin
  // above its centre; hence the 0.5.
  const double origin = -(boundary - 0.5) * binHz;
  const int n = static_cast<int>(integral.size());
  interp1Q(origin, binHz, integral.data(), n, lowPoints.data(), half + 1, low.data());
  interp1Q(origin, binHz, integral.data(), n, highPoints.data(), half + 1, high.data());
  for (int i = 0; i <= half; ++i) output[i] = (high[i] - low[i]) / width;
}

void NuttallWindow(int n, double* y) {
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts both end points on the window's zeros; a single-point window takes t
    // = 0 and avoids dividing by zero.
    const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    y[i] = 0.355768 - 0.487396 * std::cos(2.0 * M_PI * t) + 0.144232 * std::cos(4.0 * M_PI * t) -
           0.012604 * std::cos(6.0 * M_PI * t);
  }
}

namespace {

// Third-order recursive low-pass of decimate, direct form II, by ratio.
struct DecimateFilter {
  // Feedback weights a0..a2, newest state first; the feedforward weights are symmetric: b0, b1,
  // b1, b0.
  double a0, a1, a2, b0, b1;
};

DecimateFilter decimateFilter(int r) {
  static const DecimateFilter table[] = {
      {0.04115673456775719, -0.42599112459189636, 0.041037215479961225, 0.16797464681802227, 0.5039239404540667},
      {0.9503937898323742, -0.6742914674152679, 0.15412211621346475, 0.07122194517117864, 0.2136658355135359},
      {1.4499664446880227, -0.9894349708095058, 0.24578252340690215, 0.03671075033932261, 0.11013225101796784},
      {1.7610939654280557, -1.2554914843859768, 0.3237186507788215, 0.021334858522387423, 0.06400457556716227},
      {1.971535274951214, -1.4686795689225347, 0.3893908434965701, 0.013469181309343825, 0.040407543928031475},
      {2.1225239019534703, -1.6395144861046302, 0.44469707800587366, 0.009036688268160842, 0.027110064804482525},
      {2.2357462340187593, -1.7780899984041358, 0.4915255536596869, 0.006352276340711199, 0.019056829022133598},
      {2.323600349175958, -1.8921545617463598, 0.5314892813372907, 0.004633116404138937, 0.013899349212416812},
      {2.3936475118069387, -1.9873904075111861, 0.5658879979027055, 0.0034818622251927556, 0.010445586675578267},
      {2.450743295230728, -2.06794904601978, 0.595747744383321, 0.0026822508007163792, 0.008046752402149138},
      {2.4981398605924205, -2.1368928194784025, 0.6218751381622148, 0.0021097275904709, 0.0063291827714127},
  };
  // Rows start at ratio 2, hence the index r - 2. Other ratios get zero coefficients, which make
  // the filter output zero.
  if (r < 2 || r > 12) return {0, 0, 0, 0, 0};
  return table[r - 2];
}

// One pass of the filter (state zero at the start) from x into y.
void filterForDecimate(const std::vector<double>& x, const DecimateFilter& f, std::vector<double>& y) {
  double w0 = 0, w1 = 0, w2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double wt = x[i] + f.a0 * w0 + f.a1 * w1 + f.a2 * w2;
    y[i] = f.b0 * wt + f.b1 * w0 + f.b1 * w1 + f.b0 * w2;
    // Shift from the oldest state to the newest, or a value would be overwritten before it is
    // moved.
    w2 = w1;
    w1 = w0;
    w0 = wt;
  }
}

}  // namespace

// Low-passes x and keeps every r-th sample. Needs n of at least 10, because the padding reads
// x[9]; shorter input leaves y untouched. y must hold n / r + 8 / r + 1 values (integer division).
void decimate(const double* x, int n, int r, double* y) {
  constexpr int kPad = 9;
  if (n < kPad + 1 || r < 1) return;
  const size_t padded = static_cast<size_t>(n) + 2 * kPad;
  std::vector<double> a(padded), b(padded);
  // Reflects the signal through its end points in both time and value, so the zero-state filter
  // settles on a continuous extension.
  for (int i = 0; i < kPad; ++i) a[i] = 2.0 * x[0] - x[kPad - i];
  for (int i = 0; i < n; ++i) a[kPad + i] = x[i];
  for (int i = 0; i < kPad; ++i) a[kPad + n + i] = 2.0 * x[n - 1] - x[n - 2 - i];
  const DecimateFilter filter = decimateFilter(r);
  filterForDecimate(a, filter, b);
  // Filtering the reversed signal cancels the phase delay of the first pass; the second reversal
  // restores time order.
  std::reverse_copy(b.begin(), b.end(), a.begin());
  filterForDecimate(a, filter, b);
  std::reverse_copy(b.begin(), b.end(), a.begin());
  const int start = n - r * (n / r);
  int count = 0;
  // Padded index start + 8 is x[start - 1]. For n = 10 and r = 3, start is 1 and positions 9, 12,
  // ..., 24 give six values, the last two from the right padding.
  for (int position = start + kPad - 1; position <= n + 2 * kPad - 2; position += r) y[count++] = a[position];
}

// Circular convolution of x and h through the spectrum, writing fftSize values to y. xLength +
// hLength - 1 must not exceed fftSize, or the tail wraps onto the start.
void fast_fftfilt(const double* x, int xLength, const double* h, int hLength, int fftSize,
                  const ForwardRealFFT* forward, const InverseRealFFT* inverse, double* y) {
  const int bins = fftSize / 2 + 1;
  std::vector<fft_complex> xSpectrum(static_cast<size_t>(bins));
  auto transform = [&](const double* v, int length, fft_complex* out) {
    // Both inputs are divided by fftSize while the inverse transform multiplies by it once, so y
    // is the convolution divided by fftSize.
    for (int i = 0; i < fftSize; ++i) forward->waveform[i] = i < length ? v[i] / fftSize : 0.0;
    fft_execute(forward->plan);
    std::copy(forward->spectrum, forward->spectrum + bins, out);
  };
  // Kept in its own vector because transforming h overwrites forward->spectrum.
  transform(x, xLength, xSpectrum.data());
  transform(h, hLength, inverse->spectrum);
  for (int k = 0; k < bins; ++k) {
    const fft_complex p = xSpectrum[static_cast<size_t>(k)];
    const fft_complex q = inverse->spectrum[k];
    inverse->spectrum[k] = {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re};
  }
  fft_execute(inverse->plan);
  std::copy(inverse->waveform, inverse->waveform + fftSize, y);
}
