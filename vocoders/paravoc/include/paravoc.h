// PARAVOC vocoder: waveform synthesis from F0, spectral envelope and
// aperiodicity by pitch-synchronous overlap-add of minimum-phase responses,
// and the mel-cepstral post-filter and spectrogram that feed it.
//
// Basic usage (one utterance, T frames of 5 ms, FFT length N, rate fs):
//   paravoc::DoubleRowMatrix mcep;                     // receives T x M
//   paravoc::PostFilter(mgc, mcep, M, 1.4f, alpha, 2047, N, config, stop);
//   std::vector<double> power(T * (N / 2 + 1));
//   paravoc::MelCepstraToSpectrogram(mcep.data(), T, M, alpha, N, power.data());
//   ... rows of power and of the aperiodicity into row-pointer tables ...
//   std::vector<double> y(L);
//   Synthesis(f0, T, powerRows, apRows, N, 5.0, fs, L, y.data());
//
// Threads: the frame passes and the pulses run on OpenMP threads (as many as
// omp_set_num_threads / OMP_NUM_THREADS allow). Results do not depend on the
// thread count: noise is drawn in pulse order and pulses are added in order.
// Synthesis and randn share the process-wide noise generator: do not run two
// syntheses at the same time.
#pragma once

#include <cstdint>
#include <functional>

#include <Eigen/Core>

#include "fft_plan.h"

// ---- Synthesis and its building blocks (plain names) ----

struct ForwardRealFFT {
  int32_t fftSize;
  double* waveform;       // fftSize values
  fft_complex* spectrum;  // fftSize bins, 0..fftSize/2 used
  fft_plan plan;          // real to half-complex, waveform -> spectrum
};

struct InverseRealFFT {
  int32_t fftSize;
  double* waveform;       // fftSize values
  fft_complex* spectrum;  // fftSize bins, 0..fftSize/2 read
  fft_plan plan;          // half-complex to real, spectrum -> waveform
};

struct MinimumPhaseAnalysis {
  int32_t fftSize;
  double* logSpectrum;                // fftSize values; caller fills bins 0..fftSize/2
  fft_complex* minimumPhaseSpectrum;  // result, bins 0..fftSize/2
  fft_complex* cepstrum;              // work
  fft_plan cepstrumPlan;              // real to half-complex, logSpectrum -> cepstrum
  fft_plan spectrumPlan;              // complex forward, cepstrum -> minimumPhaseSpectrum
};

// Waveform y[0..yLength-1] from f0 (Hz per frame, exactly 0 unvoiced), power
// envelope and aperiodicity rows (fftSize/2 + 1 values per frame), frame
// period in ms and rate fs. y is zeroed, then accumulated (no scaling or
// clipping). Fewer than 2 frames, missing rows, a zero envelope and
// aperiodicities above 1 give silence or finite samples. Raises
// std::invalid_argument when fftSize is not a power of two of at least 2, and
// std::bad_alloc.
void Synthesis(const double* f0, int f0Length, double** spectrogram, double** aperiodicity,
               int fftSize, double framePeriod, int fs, int yLength, double* y);

void InitializeForwardRealFFT(int fftSize, ForwardRealFFT* forward);
void InitializeInverseRealFFT(int fftSize, InverseRealFFT* inverse);
void InitializeMinimumPhaseAnalysis(int fftSize, MinimumPhaseAnalysis* analysis);
void DestroyForwardRealFFT(ForwardRealFFT* forward);
void DestroyInverseRealFFT(InverseRealFFT* inverse);
void DestroyMinimumPhaseAnalysis(MinimumPhaseAnalysis* analysis);

// logSpectrum bins 0..fftSize/2 (natural-log amplitude) to the minimum-phase
// spectrum in bins 0..fftSize/2, in the real-to-half-complex sign convention.
// Overwrites logSpectrum above fftSize/2 and the cepstrum.
void GetMinimumPhaseSpectrum(const MinimumPhaseAnalysis* analysis);

// Piecewise-linear interpolation of knots (x ascending, y) at the ascending
// points xi; points outside are extrapolated along the first or last interval.
void interp1(const double* x, const double* y, int xLength, const double* xi, int xiLength,
             double* yi);
// 1-based interval index of each ascending edge among the ascending knots x.
void histc(const double* x, int xLength, const double* edges, int edgesLength, int* index);
// Half swap: y[i] = x[i + n/2], y[i + n/2] = x[i].
void fftshift(const double* x, int n, double* y);
// Rounds half away from zero.
int matlab_round(double v);
// Approximately standard-normal value from the process-wide generator.
double randn();

// Signal routines of the same family that the synthesis does not call.
// y[i] = x[i+1] - x[i] for i = 0..n-2.
void diff(const double* x, int n, double* y);
// Linear interpolation of y[0..n-1] on the grid x0 + k dx at xi[0..m-1]; every
// point must fall inside the grid.
void interp1Q(double x0, double dx, const double* y, int n, const double* xi, int m, double* yi);
// Sample standard deviation of x[0..n-1] (n - 1 in the denominator).
double matlab_std(const double* x, int n);
// The power of two above n (n itself gives 2n).
int GetSuitableFFTSize(int n);
// Adds the mirror image of the spectrum below f0 (bins 0..fftSize*f0/fs).
void DCCorrection(const double* input, double f0, int fs, int fftSize, double* output);
// Rectangular smoothing of width Hz over bins 0..fftSize/2.
void LinearSmoothing(const double* input, double width, int fs, int fftSize, double* output);
// Four-term Nuttall window of n points.
void NuttallWindow(int n, double* y);
// Zero-phase low-pass filtering and decimation by r (2 to 12; any other r
// gives zeros): the signal is extended by 9 reflected samples at each end,
// filtered forward and backward, and every r-th sample is kept. Writes
// n / r + 8 / r + 1 values (integer divisions) to y. Needs n >= 10.
void decimate(const double* x, int n, int r, double* y);
// Circular fast convolution over fftSize points with the caller's plans of
// that size: x[0..xLength-1] and h[0..hLength-1], each divided by fftSize
// and zero-padded, are multiplied in the frequency domain; y receives the
// fftSize samples of the inverse transform (the convolution / fftSize).
// xLength and hLength are at most fftSize. Uses the plans' buffers.
void fast_fftfilt(const double* x, int xLength, const double* h, int hLength, int fftSize,
                  const ForwardRealFFT* forward, const InverseRealFFT* inverse, double* y);

namespace paravoc {

// Puts the noise generator back to its state at process start (for tests).
void ResetNoiseGenerator();

// ---- Mel-cepstral post-filter ----

using FloatRowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using DoubleRowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The members of a DNN voice's acoustic configuration that choose the
// post-filter's arguments (the waveform generation fills it from its own
// configuration record). PostFilter itself reads none of them.
struct PostFilterConfig {
  int mgcWidth = 60;               // Outputs "mgc": coefficients per frame (M)
  float postfilterCoef = 1.4f;     // Waveform "postfilter_coef"
  int minimumPhaseOrder = 2047;    // Waveform "minimum_phase_order" (co)
  int frameLength = 4096;          // Waveform "framelength" (FFT length)
  int sampleRate = 48000;          // Waveform "samplerate"
  bool doPostFiltering = true;     // Waveform "do_post_filtering"
};

// Post-filters T x M mel-cepstra: coefficients 2..M-1 times pf, coefficient 0
// corrected so that every frame keeps its energy. output becomes T x M. stop
// is polled between whole passes; when it returns true the call returns with
// output untouched. Raises std::invalid_argument (and logs it) when M < 2, M
// differs from the input's column count, co < 0, co + 1 exceeds the FFT length
// or the FFT length is not a power of two of at least 8; std::bad_function_call
// for an empty stop; std::bad_alloc.
void PostFilter(const FloatRowMatrix& melCepstra, DoubleRowMatrix& output, int M, float pf,
                float alpha, int co, float fftLength, const PostFilterConfig& config,
                const std::function<bool()>& stop);

// Warping coefficients that approximate the Bark and the ERB scale at fs Hz.
float BarkAlpha(int samplingRate);
float ErbAlpha(int samplingRate);

// Power spectrogram of T frames of mel-cepstra (row-major T x M, warping
// alpha, gamma 0): row t of `spectrogram` (T x (fftLength/2 + 1)) receives
// (exp(x[k]) / 32768)^2 for bins k = 0..fftLength/2, x being the log amplitude
// that mgc2sp gives for the frame. Frames run on OpenMP threads.
void MelCepstraToSpectrogram(const double* melCepstra, int T, int M, double alpha, int fftLength,
                             double* spectrogram);

}  // namespace paravoc
