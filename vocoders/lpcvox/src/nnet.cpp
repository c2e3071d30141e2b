// Layer kernels of the Lpcvox network, the scalar vector kernels, the kernel
// selection and the sampling of the excitation.
#include "nnet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Approximates 2^y by splitting y into a whole part, added to the float's exponent bits, and a
// fraction in [0, 1) handled by a cubic. The cubic gives 0.9999252 at 0 and twice that at 1, so
// neighbouring intervals join without a step. For y = 3 the result is about 7.9994.
float expFromLog2(float y) {
  // The clamp keeps the exponent sum inside the float range and the integer cast defined. Under
  // ordinary IEEE comparisons a NaN also comes out as -50, because it is the second argument of
  // std::max.
  y = std::min(50.0f, std::max(-50.0f, y));
  const float whole = std::floor(y);
  const int32_t i = static_cast<int32_t>(whole);
  const float f = y - whole;
  const float p = ((0.078024521f * f + 0.22606716f) * f + 0.69583356f) * f + 0.9999252f;
  uint32_t bits;
  std::memcpy(&bits, &p, sizeof bits);
  // A negative whole part wraps as unsigned, and the addition then lowers the exponent field as
  // intended.
  bits = (bits + (static_cast<uint32_t>(i) << 23)) & 0x7fffffffu;
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

void scalarTanh(float* y, const float* x, int n) {
  for (int i = 0; i < n; i++) {
    // The factor is 2 * log2(e), so e approximates exp(2x) and tanh is (e - 1) / (e + 1). At x = 0
    // the result is about -0.00004, not exactly 0. Elements are handled one by one, so y may be x.
    const float e = expFromLog2(x[i] * 2.885390043258667f);
    y[i] = (e - 1.0f) / (e + 1.0f);
  }
}

void scalarSigmoid(float* y, const float* x, int n) {
  for (int i = 0; i < n; i++) {
    const float e = expFromLog2(x[i] * 1.442695f);
    y[i] = e / (e + 1.0f);
  }
}

void scalarExp(float* y, const float* x, int n) {
  for (int i = 0; i < n; i++) y[i] = approx_exp(x[i]);
}

// Adds a matrix product to what `out` already holds, so callers put the bias there first. Weights
// are stored by column; a colStride above `rows` lets a caller use one band of a taller matrix, as
// lpc__compute_gru does for a single gate.
void scalarSgemvAccum(float* out, const float* weights, int rows, int cols, int colStride, const float* x) {
  for (int i = 0; i < rows; i++) {
    float acc = out[i];
    for (int j = 0; j < cols; j++) acc += weights[j * colStride + i] * x[j];
    out[i] = acc;
  }
}

// idx is a stream: for each group of 16 rows a count, then that many column numbers, with 16
// weights per listed column. A group reading 2, 0, 4 adds weights 0 to 15 times x[0] and 16 to 31
// times x[4]. `rows` must be a multiple of 16, or the remainder gets nothing.
void scalarSparseAccum16(float* out, const float* weights, int rows, const int* idx, const float* x) {
  for (int group = 0; group < rows / 16; group++) {
    float* y = out + 16 * group;
    const int columns = *idx++;
    for (int k = 0; k < columns; k++) {
      const float xj = x[*idx++];
      for (int m = 0; m < 16; m++) y[m] += weights[m] * xj;
      weights += 16;
    }
  }
}

// The initialisers are positional, so their order must follow the members of lpc__kernel_set.
const lpc__kernel_set kScalarKernels = {
    "scalar", scalarSgemvAccum, scalarSparseAccum16, scalarTanh, scalarSigmoid, scalarExp,
};

// Null until a selection is made; lpc__active_kernels then selects automatically on first use.
std::atomic<const lpc__kernel_set*> activeKernels{nullptr};

}  // namespace

float approx_exp(float x) { return expFromLog2(x * 1.442695f); }

const lpc__kernel_set* lpc__scalar_kernels() { return &kScalarKernels; }

// Returns the kind now active, which for the automatic choice tells the caller what was picked. On
// -1 the previous selection stays in force.
int lpc__select_kernels(int kind) {
  const lpc__kernel_set* avx2 = lpc__avx2_kernels();
  switch (kind) {
    case LPC_KERNELS_SCALAR:
      activeKernels.store(&kScalarKernels, std::memory_order_relaxed);
      return LPC_KERNELS_SCALAR;
    case LPC_KERNELS_AVX2:
      if (!avx2) return -1;
      activeKernels.store(avx2, std::memory_order_relaxed);
      return LPC_KERNELS_AVX2;
    case LPC_KERNELS_AUTO:
      activeKernels.store(avx2 ? avx2 : &kScalarKernels, std::memory_order_relaxed);
      return avx2 ? LPC_KERNELS_AVX2 : LPC_KERNELS_SCALAR;
    default:
      return -1;
  }
}

const lpc__kernel_set* lpc__active_kernels() {
  const lpc__kernel_set* k = activeKernels.load(std::memory_order_relaxed);
  if (!k) {
    lpc__select_kernels(LPC_KERNELS_AUTO);
    k = activeKernels.load(std::memory_order_relaxed);
  }
  return k;
}

void vec_tanh(float* y, const float* x, int n) { lpc__active_kernels()->vec_tanh(y, x, n); }
void vec_sigmoid(float* y, const float* x, int n) { lpc__active_kernels()->vec_sigmoid(y, x, n); }
void sgemv_accum(float* out, const float* weights, int rows, int cols, int colStride, const float* x) {
  lpc__active_kernels()->sgemv_accum(out, weights, rows, cols, colStride, x);
}

void lpc__compute_activation(float* output, const float* input, int n, int activation) {
  switch (activation) {
    case ACTIVATION_SIGMOID:
      vec_sigmoid(output, input, n);
      break;
    case ACTIVATION_TANH:
      vec_tanh(output, input, n);
      break;
    case ACTIVATION_RELU:
      for (int i = 0; i < n; i++) output[i] = input[i] < 0 ? 0 : input[i];
      break;
    default:  // linear, softmax (taken by the sampling) and unknown codes
      // Softmax outputs leave here as raw scores; lpc__sample_from_pdf does the exponentiation and
      // normalisation.
      if (output != input) std::memmove(output, input, n * sizeof(float));
      break;
  }
}

void lpc__compute_dense(const DenseLayer* layer, float* output, const float* input) {
  const int n = layer->neuron_count;
  // The bias overwrites `output` before `input` is read, so the two must not overlap.
  std::memcpy(output, layer->bias, n * sizeof(float));
  sgemv_accum(output, layer->input_weights, n, layer->input_count, n, input);
  lpc__compute_activation(output, output, n, layer->activation);
}

void lpc__compute_mdense(const MDenseLayer* layer, float* output, const float* input) {
  const int n = layer->neuron_count;
  const int c = layer->channel_count;
  const int width = n * c;
  // Holds all channels side by side, neuron i of a channel at channel * n + i, so n * c may not
  // exceed LPC_MAX_MDENSE_TMP. Each output is the factor-weighted sum of its channels' tanh
  // values.
  float tmp[LPC_MAX_MDENSE_TMP];
  std::memcpy(tmp, layer->bias, width * sizeof(float));
  sgemv_accum(tmp, layer->input_weights, width, layer->input_count, width, input);
  vec_tanh(tmp, tmp, width);
  for (int i = 0; i < n; i++) {
    float sum = 0;
    for (int channel = 0; channel < c; channel++)
      sum += tmp[channel * n + i] * layer->factor[channel * n + i];
    output[i] = sum;
  }
  lpc__compute_activation(output, output, n, layer->activation);
}

void lpc__compute_conv1d(const Conv1DLayer* layer, float* output, float* mem, const float* input) {
  const int m = layer->input_count;
  const int history = (layer->kernel_size - 1) * m;
  const int n = layer->neuron_count;
  float window[LPC_MAX_CONV_INPUTS];
  // The window is the remembered frames, oldest first, followed by the new one. With kernel size 3
  // and 4 inputs, mem holds 8 values and the window 12.
  std::memcpy(window, mem, history * sizeof(float));
  std::memcpy(window + history, input, m * sizeof(float));
  std::memcpy(output, layer->bias, n * sizeof(float));
  sgemv_accum(output, layer->input_weights, n, layer->kernel_size * m, n, window);
  lpc__compute_activation(output, output, n, layer->activation);
  // Dropping the oldest frame leaves the history for the next call, so frames must be passed in
  // time order and each stream needs its own mem.
  std::memcpy(mem, window + m, history * sizeof(float));
}

void lpc__compute_embedding(const EmbeddingLayer* layer, float* output, int input) {
  std::memcpy(output, layer->embedding_weights + input * layer->dim, layer->dim * sizeof(float));
}

// Adds the row instead of copying it, so several embeddings can be summed into one vector. `input`
// must be a valid row number, as it is used directly as an offset.
void lpc__accum_embedding(const EmbeddingLayer* layer, float* output, int input) {
  const float* row = layer->embedding_weights + input * layer->dim;
  for (int i = 0; i < layer->dim; i++) output[i] += row[i];
}

namespace {

// Steps shared by the GRU family once zrh (input part) and recur (recurrent
// part) are formed.
void finishGru(int n, int activation, float* state, float* zrh, const float* recur) {
  // zrh and recur hold update, reset and candidate blocks of n values each. Only the first two are
  // summed here, because the candidate's recurrent part must first be multiplied by the finished
  // reset gate.
  for (int i = 0; i < 2 * n; i++) zrh[i] += recur[i];
  vec_sigmoid(zrh, zrh, 2 * n);
  const float* z = zrh;
  const float* r = zrh + n;
  float h[LPC_MAX_RNN_NEURONS];
  for (int i = 0; i < n; i++) h[i] = zrh[2 * n + i] + recur[2 * n + i] * r[i];
  lpc__compute_activation(h, h, n, activation);
  // The update gate is the share of the old state that is kept: z = 0.75, state 0.4 and candidate
  // 0.8 give 0.5.
  for (int i = 0; i < n; i++) h[i] = z[i] * state[i] + (1 - z[i]) * h[i];
  std::memcpy(state, h, n * sizeof(float));
}

}  // namespace

void lpc__compute_gru(const GRULayer* gru, float* state, const float* input) {
  const int n = gru->neuron_count;
  // The three gates are stacked in each weight column, so offsets 0, n and 2n with this stride
  // pick one gate. The bias holds 3n input values and, used with reset_after, 3n recurrent ones.
  const int stride = 3 * n;
  float z[LPC_MAX_RNN_NEURONS];
  float r[LPC_MAX_RNN_NEURONS];
  float h[LPC_MAX_RNN_NEURONS];
  float tmp[LPC_MAX_RNN_NEURONS];
  // Update gate.
  for (int i = 0; i < n; i++) z[i] = gru->bias[i];
  if (gru->reset_after)
    for (int i = 0; i < n; i++) z[i] += gru->bias[3 * n + i];
  sgemv_accum(z, gru->input_weights, n, gru->input_count, stride, input);
  sgemv_accum(z, gru->recurrent_weights, n, n, stride, state);
  vec_sigmoid(z, z, n);
  // Reset gate.
  for (int i = 0; i < n; i++) r[i] = gru->bias[n + i];
  if (gru->reset_after)
    for (int i = 0; i < n; i++) r[i] += gru->bias[4 * n + i];
  sgemv_accum(r, gru->input_weights + n, n, gru->input_count, stride, input);
  sgemv_accum(r, gru->recurrent_weights + n, n, n, stride, state);
  vec_sigmoid(r, r, n);
  // Candidate.
  for (int i = 0; i < n; i++) h[i] = gru->bias[2 * n + i];
  if (gru->reset_after) {
    for (int i = 0; i < n; i++) tmp[i] = gru->bias[5 * n + i];
    sgemv_accum(tmp, gru->recurrent_weights + 2 * n, n, n, stride, state);
    // With reset_after the gate scales the finished recurrent product including its own bias; in
    // the other branch it scales the state before the product.
    for (int i = 0; i < n; i++) h[i] += tmp[i] * r[i];
    sgemv_accum(h, gru->input_weights + 2 * n, n, gru->input_count, stride, input);
  } else {
    for (int i = 0; i < n; i++) tmp[i] = state[i] * r[i];
    sgemv_accum(h, gru->input_weights + 2 * n, n, gru->input_count, stride, input);
    sgemv_accum(h, gru->recurrent_weights + 2 * n, n, n, stride, tmp);
  }
  lpc__compute_activation(h, h, n, gru->activation);
  for (int i = 0; i < n; i++) h[i] = z[i] * state[i] + (1 - z[i]) * h[i];
  // The state is written last because the gates and the candidate are computed from the old one.
  std::memcpy(state, h, n * sizeof(float));
}

// Computes the reset_after form of lpc__compute_gru with one product over all gates per matrix;
// the reset_after field is not consulted.
void lpc__compute_gru2(const GRULayer* gru, float* state, const float* input) {
  const int n = gru->neuron_count;
  const int stride = 3 * n;
  float zrh[3 * LPC_MAX_RNN_NEURONS];
  float recur[3 * LPC_MAX_RNN_NEURONS];
  std::memcpy(zrh, gru->bias, stride * sizeof(float));
  sgemv_accum(zrh, gru->input_weights, stride, gru->input_count, stride, input);
  std::memcpy(recur, gru->bias + stride, stride * sizeof(float));
  sgemv_accum(recur, gru->recurrent_weights, stride, n, stride, state);
  finishGru(n, gru->activation, state, zrh, recur);
}

// `input` is already the 3n-value input part for the gates, so the input weights and the first 3n
// bias values are not applied here.
void lpc__compute_gru3(const GRULayer* gru, float* state, const float* input) {
  const int n = gru->neuron_count;
  const int stride = 3 * n;
  float zrh[3 * LPC_MAX_RNN_NEURONS];
  float recur[3 * LPC_MAX_RNN_NEURONS];
  std::memcpy(zrh, input, stride * sizeof(float));
  std::memcpy(recur, gru->bias + stride, stride * sizeof(float));
  sgemv_accum(recur, gru->recurrent_weights, stride, n, stride, state);
  finishGru(n, gru->activation, state, zrh, recur);
}

// Takes a ready 3n-value input part as lpc__compute_gru3 does, but the recurrent matrix is split
// into a diagonal, held as one weight per gate and neuron, and sparse blocks of 16 rows. 3n must
// therefore be a multiple of 16: 384 neurons give 1152 rows, or 72 groups.
void lpc__compute_sparse_gru(const SparseGRULayer* gru, float* state, const float* input) {
  const int n = gru->neuron_count;
  const int stride = 3 * n;
  float zrh[3 * LPC_MAX_RNN_NEURONS];
  float recur[3 * LPC_MAX_RNN_NEURONS];
  std::memcpy(zrh, input, stride * sizeof(float));
  std::memcpy(recur, gru->bias + stride, stride * sizeof(float));
  for (int gate = 0; gate < 3; gate++)
    for (int i = 0; i < n; i++) recur[gate * n + i] += gru->diag_weights[gate * n + i] * state[i];
  lpc__active_kernels()->sparse_sgemv_accum16(recur, gru->recurrent_weights, stride, gru->idx, state);
  finishGru(n, gru->activation, state, zrh, recur);
}

// ---- random source and sampling ----

uint32_t lpc__trivialRandomSeed = 0;

uint32_t lpc__trivialRand() {
  // A linear congruential step modulo 2^32 by unsigned wraparound. The same seed repeats the same
  // sequence; seed 0 yields 1013904223 first.
  lpc__trivialRandomSeed = lpc__trivialRandomSeed * 1664525u + 1013904223u;
  return lpc__trivialRandomSeed;
}

float lpc__trivialRandFloat() {
  // The largest integers round up to 2^32 as floats, so the result can be exactly 1.
  return static_cast<float>(lpc__trivialRand()) * 2.3283064365386963e-10f;  // 2^-32
}

void lpc__reset_random_seed(uint32_t seed) { lpc__trivialRandomSeed = seed; }

// Draws a class from unnormalised log scores, using one random number per call. n must lie between
// 1 and LPC_MAX_PDF_CLASSES.
int lpc__sample_from_pdf(const float* pdf, int n, float boost, float floor) {
  float t[LPC_MAX_PDF_CLASSES];
  // A positive boost sharpens the distribution: with 0.5, two scores 2 apart become 3 apart, and
  // their ratio rises from about 7.4 to 20.
  const float scale = 1.0f + boost;
  float scaled[LPC_MAX_PDF_CLASSES] = {};
  for (int i = 0; i < n; i++) scaled[i] = pdf[i] * scale;
  lpc__active_kernels()->vec_exp(t, scaled, n);
  float partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n; i++) partial[i % 8] += t[i];
  float sum = 0;
  for (float p : partial) sum += p;
  const float norm = 1.0f / sum;
  float cdf[LPC_MAX_PDF_CLASSES];
  float running = 0;
  for (int i = 0; i < n; i++) {
    // Subtracting the floor and clamping at zero removes unlikely classes. Probabilities 0.5, 0.3,
    // 0.199, 0.001 with floor 0.002 give the running sums 0.498, 0.796, 0.993, 0.993.
    running += std::max(0.0f, std::fma(norm, t[i], -floor));
    cdf[i] = running;
  }
  // Scaling by the last running sum makes up for the mass removed, without normalising again. In
  // that example a draw of 0.6 becomes about 0.596 and selects class 1.
  const float r = static_cast<float>(lpc__trivialRand()) * 2.3283064365386963e-10f * cdf[n - 1];
  for (int i = 0; i < n - 1; i++)
    if (!(r >= cdf[i])) return i;
  // Reached when r is at or above all earlier sums, including a draw that rounded to 1 and the
  // case where the floor removed every class.
  return n - 1;
}
