#pragma once
// Layer records and kernels of the Lpcvox network. Everything works in single
// precision on caller-provided arrays and allocates nothing.
//
// Weight matrices are input-major: the weight from input j to output i is at
// j * stride + i. GRU vectors of 3N values hold update gate, reset gate and
// candidate; a GRU bias holds 6N values (input side, then recurrent side).
//
// The vector kernels come in two sets, AVX2+FMA and portable scalar; the set is
// chosen once at run time from what the processor supports and can be forced
// (tests and benchmarks compare the two).
#include <cstdint>

enum {
  ACTIVATION_LINEAR = 0,
  ACTIVATION_SIGMOID = 1,
  ACTIVATION_TANH = 2,
  ACTIVATION_RELU = 3,
  ACTIVATION_SOFTMAX = 4,   // left as is: the sampling takes the exponential
};

struct DenseLayer {
  const float* bias;
  const float* input_weights;
  int input_count;
  int neuron_count;
  int activation;
};

struct MDenseLayer {
  const float* bias;
  const float* input_weights;
  const float* factor;
  int input_count;
  int neuron_count;
  int channel_count;
  int activation;
};

struct GRULayer {
  const float* bias;
  const float* input_weights;
  const float* recurrent_weights;
  int input_count;
  int neuron_count;
  int activation;
  int reset_after;
};

// Recurrent matrix of 3N rows split into groups of 16 rows. For each group
// `idx` holds a count c and c increasing column numbers; `recurrent_weights`
// holds 16 values (the group's rows) per listed column. The diagonals of the
// three N x N gate blocks are kept apart in `diag_weights`.
struct SparseGRULayer {
  const float* bias;
  const float* diag_weights;
  const float* recurrent_weights;
  const int* idx;
  int neuron_count;
  int activation;
  int reset_after;
};

struct Conv1DLayer {
  const float* bias;
  const float* input_weights;
  int input_count;
  int kernel_size;
  int neuron_count;
  int activation;
};

struct EmbeddingLayer {
  const float* embedding_weights;
  int input_count;  // rows
  int dim;          // row width
};

// Limits of the fixed scratch buffers.
constexpr int LPC_MAX_RNN_NEURONS = 384;
constexpr int LPC_MAX_MDENSE_TMP = 512;
constexpr int LPC_MAX_CONV_INPUTS = 384;
constexpr int LPC_MAX_PDF_CLASSES = 256;

// ---- vector kernel sets ----
struct lpc__kernel_set {
  const char* name;
  // y[i] += sum_j W[j*stride + i] * x[j]
  void (*sgemv_accum)(float* out, const float* weights, int rows, int cols, int col_stride, const float* x);
  // block-sparse product of groups of 16 rows (see SparseGRULayer)
  void (*sparse_sgemv_accum16)(float* out, const float* weights, int rows, const int* idx, const float* x);
  void (*vec_tanh)(float* y, const float* x, int n);
  void (*vec_sigmoid)(float* y, const float* x, int n);
  void (*vec_exp)(float* y, const float* x, int n);   // approx_exp of each value
};

enum lpc__kernel_kind { LPC_KERNELS_AUTO = 0, LPC_KERNELS_SCALAR = 1, LPC_KERNELS_AVX2 = 2 };

const lpc__kernel_set* lpc__scalar_kernels();
// Null when the processor lacks AVX2 or FMA.
const lpc__kernel_set* lpc__avx2_kernels();
// Selects the kernels every layer uses from now on. AUTO picks AVX2 when the
// processor has it. Returns the kind in use, or -1 (nothing changed) when the
// requested set is not available here. Not to be called during a synthesis.
int lpc__select_kernels(int kind);
const lpc__kernel_set* lpc__active_kernels();

// Single-value exponential approximation shared by the scalar kernels.
float approx_exp(float x);

void vec_tanh(float* y, const float* x, int n);
void vec_sigmoid(float* y, const float* x, int n);
void sgemv_accum(float* out, const float* weights, int rows, int cols, int col_stride, const float* x);

void lpc__compute_activation(float* output, const float* input, int n, int activation);
void lpc__compute_dense(const DenseLayer* layer, float* output, const float* input);
void lpc__compute_mdense(const MDenseLayer* layer, float* output, const float* input);
void lpc__compute_conv1d(const Conv1DLayer* layer, float* output, float* mem, const float* input);
void lpc__compute_embedding(const EmbeddingLayer* layer, float* output, int input);
void lpc__accum_embedding(const EmbeddingLayer* layer, float* output, int input);
void lpc__compute_gru(const GRULayer* gru, float* state, const float* input);
void lpc__compute_gru2(const GRULayer* gru, float* state, const float* input);
void lpc__compute_gru3(const GRULayer* gru, float* state, const float* input);
void lpc__compute_sparse_gru(const SparseGRULayer* gru, float* state, const float* input);

// ---- random source ----
// One process-wide linear congruential seed, 0 at start. Not synchronised:
// one synthesis runs at a time.
extern uint32_t lpc__trivialRandomSeed;
uint32_t lpc__trivialRand();
float lpc__trivialRandFloat();
// Puts the seed back to a known value (tests make runs reproducible with it).
void lpc__reset_random_seed(uint32_t seed);

// Draws one class from the scores (at most 256) sharpened by `boost`; classes
// whose normalised probability is at most `floor` are cut out.
int lpc__sample_from_pdf(const float* pdf, int n, float boost, float floor);
