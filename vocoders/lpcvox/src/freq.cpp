/*
 * Moves between the representations the vocoder needs: a cepstrum becomes band energies, these are
 * spread over the spectrum, transformed back into an autocorrelation and solved for prediction
 * coefficients. The opposite direction, from samples through window and spectrum to band energies
 * and their cepstrum, is covered by the remaining transforms. The cosine transforms, the window
 * and both spectral transforms read one shared table set through check_init, so no separate set-up
 * call is needed. If the FFT plan could not be allocated, the spectral transforms yield zeros. The
 * two filters at the end use no tables and keep their history with the caller.
 */
#include "freq.h"

#include <cmath>
#include <cstring>
#include <mutex>

// Edge b is the peak of triangle b; times 4 it is a bin number, so the last edge, 40, is bin 160.
const int lpc__band_edges[LPC_NB_BANDS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 34, 40};
const float lpc__band_compensation[LPC_NB_BANDS] = {0.8f, 1, 1, 1, 1, 1, 1, 1, 0.666667f,
                                                    0.5f, 0.5f, 0.5f, 0.333333f, 0.25f, 0.25f, 0.2f, 0.166667f,
                                                    0.173913f};

namespace {

lpc__common_tables lpc__common;
std::once_flag commonOnce;

// Runs once, under check_init; calling check_init from here would wait on itself.
void buildTables() {
  const double pi = 3.14159265358979323846;
  lpc__common.fft = lpc__mrfft_alloc_twiddles(LPC_WINDOW_SIZE, nullptr, nullptr, nullptr, 0);
  for (int i = 0; i < LPC_WINDOW_SIZE / 2; i++) {
    const double s = std::sin(pi * (i + 0.5) / LPC_WINDOW_SIZE);
    // The squares of half_window[i] and half_window[159 - i] add up to 1, so windowing twice with
    // half-overlapped frames restores the level.
    lpc__common.half_window[i] = static_cast<float>(std::sin(0.5 * pi * s * s));
  }
  // Rows are bands and columns are coefficients. Column 0 is scaled by the square root of one
  // half, which together with the factor 1/3 in the transforms makes them exact inverses.
  for (int i = 0; i < LPC_NB_BANDS; i++)
    for (int j = 0; j < LPC_NB_BANDS; j++)
      lpc__common.dct_table[i * LPC_NB_BANDS + j] =
          j == 0 ? static_cast<float>(std::sqrt(0.5)) : static_cast<float>(std::cos((i + 0.5) * j * pi / LPC_NB_BANDS));
  lpc__common.initialised = 1;
}

// Valid for b from 0 to 16, since it reads the next edge; b = 8 gives 4 * (10 - 8) = 8 bins.
int bandWidthBins(int b) { return 4 * (lpc__band_edges[b + 1] - lpc__band_edges[b]); }

}  // namespace

const lpc__common_tables* check_init() {
  // The tables are shared by every synthesis; once-only construction keeps
  // two first callers from building (and using) them at the same time.
  std::call_once(commonOnce, buildTables);
  return &lpc__common;
}

// Works on a copy because value 0 is shifted. An all-zero cepstrum gives a sum of 4 * 0.7071 =
// 2.83 in each band, an exponent of 0.943 and 8.77 before compensation, so band 0 ends near 7.0.
void lpc__bands_from_cepstrum(float* bands, const float* cepstrum) {
  const lpc__common_tables* t = check_init();
  float c[LPC_NB_BANDS];
  std::memcpy(c, cepstrum, sizeof c);
  c[0] += 4;
  for (int i = 0; i < LPC_NB_BANDS; i++) {
    float sum = 0;
    for (int j = 0; j < LPC_NB_BANDS; j++) sum += c[j] * t->dct_table[i * LPC_NB_BANDS + j];
    const float e = static_cast<float>(sum * (1.0 / 3.0));
    bands[i] = std::pow(10.0f, e) * lpc__band_compensation[i];
  }
}

float lpc__lpc_from_cepstrum(float* lpc, const float* cepstrum) {
  float bands[LPC_NB_BANDS];
  lpc__bands_from_cepstrum(bands, cepstrum);
  return lpc__lpc_from_bands(lpc, bands);
}

float lpc__lpc_from_bands(float* lpc, const float* bands) {
  float gains[LPC_FREQ_SIZE];
  lpc__interp_band_gain(gains, bands);
  // The interpolation stops at bin 159, so the last bin has to be set here.
  gains[LPC_FREQ_SIZE - 1] = 0;
  mrfft_cpx spectrum[LPC_FREQ_SIZE];
  for (int i = 0; i < LPC_FREQ_SIZE; i++) spectrum[i] = {gains[i], 0};
  float x[LPC_WINDOW_SIZE];
  // The inverse transform of a power spectrum is its autocorrelation; lags 0 to 16 are what order
  // 16 needs.
  lpc__inverse_transform(x, spectrum);
  float ac[17];
  for (int k = 0; k <= 16; k++) ac[k] = x[k];
  // The added floor keeps lag 0 positive even when all bands are zero, so the recursion has a
  // non-zero error to divide by.
  ac[0] = static_cast<float>(ac[0] * 1.0001 + 0.6842105263157895);
  // Tapers the longer lags, which widens sharp resonances: lag 1 is scaled by 0.99994 and lag 16
  // by 0.98464.
  for (int k = 1; k <= 16; k++) ac[k] = static_cast<float>(ac[k] * (1.0 - 0.00006 * k * k));
  float reflection[16];
  return lpc___levinson_lpc(lpc, reflection, ac, 16);
}

// Fills bins 0 to 159 and leaves bin 160 to the caller. Band 8 starts at bin 32 and is 8 bins
// wide, so bin 34 gets 0.75 of band 8 and 0.25 of band 9.
void lpc__interp_band_gain(float* gains, const float* bands) {
  for (int b = 0; b < LPC_NB_BANDS - 1; b++) {
    const int n = bandWidthBins(b);
    const int start = 4 * lpc__band_edges[b];
    for (int j = 0; j < n; j++) {
      const float frac = static_cast<float>(j) / n;
      gains[start + j] = (1 - frac) * bands[b] + frac * bands[b + 1];
    }
  }
}

void lpc__forward_transform(mrfft_cpx* out, const float* in) {
  const lpc__common_tables* t = check_init();
  mrfft_cpx x[LPC_WINDOW_SIZE];
  mrfft_cpx y[LPC_WINDOW_SIZE];
  for (int i = 0; i < LPC_WINDOW_SIZE; i++) x[i] = {in[i], 0};
  if (!t->fft) {
    std::memset(out, 0, sizeof(mrfft_cpx) * LPC_FREQ_SIZE);
    return;
  }
  lpc__mrfft_c(t->fft, x, y);
  std::memcpy(out, y, sizeof(mrfft_cpx) * LPC_FREQ_SIZE);
}

void lpc__inverse_transform(float* out, const mrfft_cpx* in) {
  const lpc__common_tables* t = check_init();
  if (!t->fft) {
    std::memset(out, 0, sizeof(float) * LPC_WINDOW_SIZE);
    return;
  }
  mrfft_cpx x[LPC_WINDOW_SIZE];
  mrfft_cpx y[LPC_WINDOW_SIZE];
  for (int i = 0; i < LPC_FREQ_SIZE; i++) x[i] = in[i];
  for (int i = LPC_FREQ_SIZE; i < LPC_WINDOW_SIZE; i++)
    x[i] = {x[LPC_WINDOW_SIZE - i].r, -x[LPC_WINDOW_SIZE - i].i};
  lpc__mrfft_c(t->fft, x, y);
  out[0] = LPC_WINDOW_SIZE * y[0].r;
  // Reading the result backwards turns the same transform into its inverse, so one plan serves
  // both directions; index 0 is its own mirror and is handled apart.
  for (int i = 1; i < LPC_WINDOW_SIZE; i++) out[i] = LPC_WINDOW_SIZE * y[LPC_WINDOW_SIZE - i].r;
}

namespace {

// The transpose of lpc__interp_band_gain: a bin's value is split between its two neighbouring
// bands with weights that add up to 1. Bin 160 is not read.
template <typename Power>
void accumulateBands(float* bands, Power power) {
  for (int b = 0; b < LPC_NB_BANDS; b++) bands[b] = 0;
  for (int b = 0; b < LPC_NB_BANDS - 1; b++) {
    const int n = bandWidthBins(b);
    const int start = 4 * lpc__band_edges[b];
    for (int j = 0; j < n; j++) {
      const float frac = static_cast<float>(j) / n;
      const float value = power(start + j);
      bands[b] += (1 - frac) * value;
      bands[b + 1] += frac * value;
    }
  }
  // The first and last bands have just one side of their triangle, so they are doubled to match
  // the others.
  bands[0] *= 2;
  bands[LPC_NB_BANDS - 1] *= 2;
}

}  // namespace

void lpc__compute_band_energy(float* bands, const mrfft_cpx* x) {
  accumulateBands(bands, [x](int i) { return x[i].r * x[i].r + x[i].i * x[i].i; });
}

void lpc__compute_band_corr(float* bands, const mrfft_cpx* x, const mrfft_cpx* p) {
  accumulateBands(bands, [x, p](int i) { return x[i].r * p[i].r + x[i].i * p[i].i; });
}

// Sums down a column of the table where lpc__idct sums along a row. out must not overlap in, which
// is read again for every output.
void lpc__dct(float* out, const float* in) {
  const lpc__common_tables* t = check_init();
  for (int k = 0; k < LPC_NB_BANDS; k++) {
    float sum = 0;
    for (int n = 0; n < LPC_NB_BANDS; n++) sum += in[n] * t->dct_table[n * LPC_NB_BANDS + k];
    out[k] = static_cast<float>(sum * (1.0 / 3.0));
  }
}

void lpc__idct(float* out, const float* in) {
  const lpc__common_tables* t = check_init();
  for (int n = 0; n < LPC_NB_BANDS; n++) {
    float sum = 0;
    for (int k = 0; k < LPC_NB_BANDS; k++) sum += in[k] * t->dct_table[n * LPC_NB_BANDS + k];
    out[n] = static_cast<float>(sum * (1.0 / 3.0));
  }
}

void lpc__apply_window(float* x) {
  const lpc__common_tables* t = check_init();
  for (int i = 0; i < LPC_WINDOW_SIZE / 2; i++) {
    x[i] *= t->half_window[i];
    x[LPC_WINDOW_SIZE - 1 - i] *= t->half_window[i];
  }
}

// Reads x[-order] up to x[-1], so x must point past that much history. y must not overlap x,
// because later outputs still need the earlier inputs.
void lpc__lpc_fir(const float* x, const float* coefficients, float* y, int count, int order) {
  for (int i = 0; i < count; i++) {
    float sum = x[i];
    for (int j = 0; j < order; j++) sum += coefficients[j] * x[i - 1 - j];
    y[i] = sum;
  }
}

void lpc__lpc_iir(const float* x, const float* coefficients, float* y, int count, int order, float* memory) {
  // Output k samples before the first one (k = 1..order) is memory[k - 1].
  for (int i = 0; i < count; i++) {
    float sum = x[i];
    for (int j = 0; j < order; j++) {
      const int back = i - 1 - j;
      // For the first output back is -1, which selects memory[0], the newest stored sample.
      sum -= coefficients[j] * (back >= 0 ? y[back] : memory[-1 - back]);
    }
    y[i] = sum;
  }
  // Newest first; with fewer new samples than the order the older memory moves down.
  for (int j = order - 1; j >= 0; j--) memory[j] = j < count ? y[count - 1 - j] : memory[j - count];
}
