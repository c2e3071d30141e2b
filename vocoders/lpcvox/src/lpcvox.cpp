// Lpcvox frame synthesis: frame network once per frame, sample network once
// per output sample.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "freq.h"
#include "lpcvox_internal.h"

int lpc__lpcvox_get_size() { return sizeof(LpcvoxState); }

int lpc__lpcvox_init(LpcvoxState* st) {
  std::memset(st, 0, sizeof(LpcvoxState));
  // 128 is the mu-law code of zero, whereas the code 0 left by the memset would stand for the
  // loudest negative excitation.
  st->last_excitation = 128;
  return 0;
}

extern "C" LpcvoxState* lpcvox_create(void) {
  LpcvoxState* st = static_cast<LpcvoxState*>(std::malloc(sizeof(LpcvoxState)));
  if (st) lpc__lpcvox_init(st);
  return st;
}

extern "C" void lpcvox_destroy(LpcvoxState* st) { std::free(st); }

int lpc__pitch_row(float f) {
  // Undoes the decoder's scaling of the pitch feature: a period of 32 is sent as -1.36, and -68 +
  // 100.1 floors to 32. The extra 0.1 keeps a whole period from falling to the row below through
  // rounding.
  const double row = std::floor(static_cast<double>(50.0f * f) + 100.1);
  // Written as a negated test so that NaN takes this branch too.
  if (!(row >= 0)) return 0;
  if (row > 255) return 255;
  return static_cast<int>(row);
}

// Computes 128 plus or minus 16 * log2(1 + |x| * 255 / 32768), taking the logarithm from the
// float's exponent bits and a cubic for the mantissa. For x = 385.5 the argument is about 4, the
// logarithm about 2 and the code 160; x = 0 gives 128.
int linear_to_mulaw(float x) {
  const float t = std::fma(std::fabs(x), 0.007781982421875f, 1.0f);
  uint32_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127;
  // Replaces the exponent field so that m lies in [1, 2); the cubic is then evaluated on f between
  // -0.5 and 0.5.
  bits = (bits & 0x807fffffu) | 0x3f800000u;
  float m;
  std::memcpy(&m, &bits, sizeof m);
  const float f = m - 1.5f;
  const float log2t = (static_cast<float>(exponent) + 1.0f - 0.41445419f) +
                      f * (0.9590923f + f * (-0.3395129f + f * 0.16541097f));
  const float v = x >= 0 ? log2t : -log2t;
  // Large negative samples stop at code 0 here; the positive side is capped at 255 below.
  if (v < -7.9999676f) return 0;
  float u = 128.0f + 16.000065f * v;
  if (!(u == u)) return 128;  // not a number: the code of silence keeps table rows in range
  if (u > 255.0f) u = 255.0f;
  return static_cast<int>(std::floor(static_cast<double>(u) + 0.5));
}

// The inverse curve: code 160 has d = 32, the exponential is 4 and the result is 3 * 128.5 =
// 385.5.
float mulaw_to_linear(int code) {
  const int d = std::abs(code - 128);
  const double value = (std::exp(d * static_cast<double>(0.043321698904037476f)) - 1.0) *
                       static_cast<double>(128.50196838378906f);
  const float magnitude = static_cast<float>(value);
  return code < 128 ? -magnitude : magnitude;
}

// Leaves condition for GRU B and its projection gru_a_condition for GRU A, both constant over the
// frame's samples. The two 3-frame convolutions together span five frames, centred two frames
// back, which is why the caller delays gain and LPC by two.
void lpc__run_frame_network(const lpc__model* model, LpcvoxState* st, float* condition, float* gru_a_condition,
                            const float* features, int pitch) {
  NNetState* net = &st->nnet;
  float in[LPC_FRAME_INPUT_SIZE];
  std::memcpy(in, features, LPC_FEATURE_COUNT * sizeof(float));
  lpc__compute_embedding(&model->lpc__embed_pitch, in + LPC_FEATURE_COUNT, pitch);
  float conv1Out[LPC_CONDITION_SIZE];
  float conv2Out[LPC_CONDITION_SIZE];
  lpc__compute_conv1d(&model->lpc__feature_conv1, conv1Out, net->conv1_memory, in);
  // Cleared before conv2 sees it, so the first frame enters the second convolution as silence.
  if (st->frame_count < 1) std::memset(conv1Out, 0, sizeof conv1Out);
  lpc__compute_conv1d(&model->lpc__feature_conv2, conv2Out, net->conv2_memory, conv1Out);
  if (st->frame_count < 2) std::memset(conv2Out, 0, sizeof conv2Out);
  std::memcpy(st->input_history[1], st->input_history[0], LPC_FRAME_INPUT_SIZE * sizeof(float));
  std::memcpy(st->input_history[0], in, LPC_FRAME_INPUT_SIZE * sizeof(float));
  float dense1Out[LPC_CONDITION_SIZE];
  lpc__compute_dense(&model->lpc__feature_dense1, dense1Out, conv2Out);
  lpc__compute_dense(&model->lpc__feature_dense2, condition, dense1Out);
  lpc__compute_dense(&model->lpc__gru_a_dense_feature, gru_a_condition, condition);
  // Counted after the checks above, so they see 0 on the first frame while lpcvox_synthesize sees
  // 1. The cap prevents overflow in long runs.
  if (st->frame_count < LPC_FRAME_COUNT_CAP) st->frame_count++;
}

void lpc__run_sample_network(const lpc__model* model, NNetState* net, float* pdf, const float* condition,
                             const float* gru_a_condition, int last_exc, int last_sig, int pred) {
  float gruAInput[LPC_GRU_A_INPUT_SIZE];
  // The embeddings are added to a copy, since the caller reuses gru_a_condition for the next
  // sample.
  std::memcpy(gruAInput, gru_a_condition, sizeof gruAInput);
  lpc__accum_embedding(&model->lpc__gru_a_embed_sig, gruAInput, last_sig);
  lpc__accum_embedding(&model->lpc__gru_a_embed_pred, gruAInput, pred);
  lpc__accum_embedding(&model->lpc__gru_a_embed_exc, gruAInput, last_exc);
  lpc__compute_sparse_gru(&model->lpc__sparse_gru_a, net->gru_a_state, gruAInput);
  float gruBInput[LPC_GRU_A_SIZE + LPC_CONDITION_SIZE];
  // GRU B reads the state GRU A has just updated, so the order of these steps matters.
  std::memcpy(gruBInput, net->gru_a_state, LPC_GRU_A_SIZE * sizeof(float));
  std::memcpy(gruBInput + LPC_GRU_A_SIZE, condition, LPC_CONDITION_SIZE * sizeof(float));
  lpc__compute_gru2(&model->lpc__gru_b, net->gru_b_state, gruBInput);
  lpc__compute_mdense(&model->lpc__dual_fc, pdf, net->gru_b_state);
}

namespace {

// Output conversion: limited to +-32767 before rounding; a value that is not
// a number (a diverged filter) gives 0 rather than an undefined conversion.
short toPcm(float deemphasised) {
  double c = deemphasised;
  // Must come before the limits, whose comparisons are both false for NaN.
  if (!(c == c)) return 0;
  if (c < -32767.0) c = -32767.0;
  if (c > 32767.0) c = 32767.0;
  return static_cast<short>(std::floor(c + 0.5));
}

// Shared by all states, so the missing weights are not reported again for every frame.
bool warnedNoWeights = false;

}  // namespace

// Feeds the new frame to the frame network, then generates samples with the gain and LPC of two
// calls earlier. Without a model it returns before touching the state, so the histories do not
// advance.
extern "C" void lpcvox_synthesize(LpcvoxState* st, const float* features, short* pcm, int n) {
  const lpc__model* model = lpc__active_model();
  if (!model) {
    if (!warnedNoWeights) {
      warnedNoWeights = true;
      talvex::logLine("lpcvox", "no usable network weights: synthesising silence");
    }
    if (n > 0) std::memset(pcm, 0, sizeof(short) * n);
    return;
  }
  const int pitch = lpc__pitch_row(features[36]);
  // Taken before the shift, so this is the gain from two calls ago; lpc_history is handled the
  // same way below.
  const float gain = st->gain_history[1];
  st->gain_history[1] = st->gain_history[0];
  st->gain_history[0] = features[37];
  float condition[LPC_CONDITION_SIZE];
  float gruACondition[LPC_GRU_A_INPUT_SIZE];
  lpc__run_frame_network(model, st, condition, gruACondition, features, pitch);
  float lpc[LPC_ORDER];
  std::memcpy(lpc, st->lpc_history[1], sizeof lpc);
  std::memcpy(st->lpc_history[1], st->lpc_history[0], sizeof lpc);
  lpc__lpc_from_cepstrum(st->lpc_history[0], features);
  // frame_count is already raised, so calls 1 and 2 end here, after their features have entered
  // the histories.
  if (st->frame_count <= LPC_FEATURE_DELAY) {
    if (n > 0) std::memset(pcm, 0, sizeof(short) * n);
    return;
  }
  // Zero up to a gain of one third and rising from there without a jump: 0.5 gives 0.25 and 1.0
  // gives 1.0.
  const float boost = gain >= 0.33333334f ? 1.5f * gain - 0.5f : 0.0f;
  float pdf[LPC_MULAW_CLASSES];
  for (int i = 0; i < n; i++) {
    float pred = 0;
    // Coefficients are subtracted, the sign convention of lpc__lpc_iir; lpc[0] pairs with the
    // newest sample.
    for (int j = 0; j < LPC_ORDER; j++) pred -= lpc[j] * st->last_samples[j];
    const int lastSig = linear_to_mulaw(st->last_samples[0]);
    const int predCode = linear_to_mulaw(pred);
    lpc__run_sample_network(model, &st->nnet, pdf, condition, gruACondition, st->last_excitation, lastSig, predCode);
    const int exc = lpc__sample_from_pdf(pdf, LPC_MULAW_CLASSES, boost, LPC_PDF_FLOOR);
    // The network supplies the excitation, and the linear prediction is added back to form the
    // sample.
    const float sample = mulaw_to_linear(exc) + pred;
    std::memmove(st->last_samples + 1, st->last_samples, (LPC_ORDER - 1) * sizeof(float));
    st->last_samples[0] = sample;
    st->last_excitation = exc;
    // De-emphasis has its own memory because the predictor works on the signal before it. The
    // memory holds the unlimited value, so clipping in toPcm does not feed back into the filter.
    st->deemphasis_memory = sample + LPC_DEEMPHASIS * st->deemphasis_memory;
    pcm[i] = toPcm(st->deemphasis_memory);
  }
}
