#pragma once
// Spectral side of the Lpcvox vocoder: 18 triangular bands over the 161 bins
// of a 320-sample window, the 18-point DCT pair, real transforms over the
// 320-point FFT, and cepstrum -> band energies -> LPC coefficients.
#include "mrfft.h"

constexpr int LPC_WINDOW_SIZE = 320;
constexpr int LPC_FREQ_SIZE = 161;
constexpr int LPC_NB_BANDS = 18;

// Process-wide tables, built once on first use.
struct lpc__common_tables {
  int initialised;
  mrfft_state* fft;           // the 320-point plan; null only if memory ran out
  float half_window[LPC_WINDOW_SIZE / 2];
  float dct_table[LPC_NB_BANDS * LPC_NB_BANDS];
};

// Builds the tables on the first call (thread-safe) and returns them.
const lpc__common_tables* check_init();

extern const int lpc__band_edges[LPC_NB_BANDS];      // in units of 4 bins
extern const float lpc__band_compensation[LPC_NB_BANDS];

// Cepstrum (18 values) -> 18 band energies: +4 on value 0, inverse DCT, 10^x,
// band compensation.
void lpc__bands_from_cepstrum(float* bands, const float* cepstrum);
// Returns the final prediction error.
float lpc__lpc_from_cepstrum(float* lpc, const float* cepstrum);
float lpc__lpc_from_bands(float* lpc, const float* bands);
void lpc__interp_band_gain(float* gains, const float* bands);
void lpc__inverse_transform(float* out, const mrfft_cpx* in);
void lpc__forward_transform(mrfft_cpx* out, const float* in);
void lpc__compute_band_energy(float* bands, const mrfft_cpx* spectrum);
void lpc__compute_band_corr(float* bands, const mrfft_cpx* x, const mrfft_cpx* p);
void lpc__dct(float* out, const float* in);
void lpc__idct(float* out, const float* in);
void lpc__apply_window(float* x);
// y[i] = x[i] + sum_j c[j] x[i-1-j]; x must hold `order` samples of history.
void lpc__lpc_fir(const float* x, const float* coefficients, float* y, int count, int order);
// y[i] = x[i] - sum_j c[j] y[i-1-j], history from and back into `memory`
// (newest first). y must not overlap x.
void lpc__lpc_iir(const float* x, const float* coefficients, float* y, int count, int order, float* memory);

// Levinson-Durbin recursion; returns the final prediction error. Stops early
// once the error is below a thousandth of ac[0]; ac[0] == 0 gives all zeros.
float lpc___levinson_lpc(float* lpc, float* reflection, const float* ac, int order);
