#pragma once
// Lpcvox: neural LPC vocoder. Turns 10 ms feature frames (38 floats: 18 bark
// cepstral coefficients, 18 further network inputs, pitch period, pitch gain)
// into 16-bit PCM at 16 kHz, 160 samples per frame, one sample at a time.
//
// Basic usage:
//   LpcvoxState* st = lpcvox_create();
//   for (each frame f)
//     lpcvox_synthesize(st, f.features, pcm, 160);   // audio lags by 2 frames
//   lpcvox_destroy(st);
//
// The network weights are constant tables built into the library: the build
// embeds a weights file in the format below (by default the synthetic
// generator's, which makes sound but not speech; the CMake setting
// TALVEX_LPCVOX_WEIGHTS names a trained file instead, checked at build time).
//
// Weights file (all integers little-endian):
//   8 bytes    magic "LPCVOXW1"
//   uint32     table count T
//   T tables, each:
//     uint32   name length L (1 to 64)
//     L bytes  table name (ASCII, no terminator)
//     uint32   element type: 0 float32, 1 int32
//     uint32   element count C
//     C * 4    values, little-endian
// Every table below must appear exactly once with its type and count; any
// other name, a short file or trailing bytes make the file unusable.
//   embed_pitch_weights 16384                 feature_conv1_bias 128
//   feature_conv1_weights 39168 (306 x 128)   feature_conv2_bias 128
//   feature_conv2_weights 49152 (384 x 128)   feature_dense1_bias 128
//   feature_dense1_weights 16384              feature_dense2_bias 128
//   feature_dense2_weights 16384              gru_a_dense_feature_bias 2304
//   gru_a_dense_feature_weights 147456 (128 x 1152)
//   gru_a_embed_sig_weights, gru_a_embed_pred_weights,
//   gru_a_embed_exc_weights 294912 each (256 x 1152)
//   sparse_gru_a_bias 2304                    sparse_gru_a_recurrent_weights_diag 1152
//   sparse_gru_a_recurrent_weights_idx (int32): for each of the 72 groups of 16
//     rows a count c, then c increasing column numbers below 384; trailing
//     padding allowed
//   sparse_gru_a_recurrent_weights: 16 values per listed column, in idx order
//   gru_b_bias 96   gru_b_weights 24576 (512 x 48)   gru_b_recurrent_weights 768
//   dual_fc_bias 512   dual_fc_weights 8192 (16 x 512)   dual_fc_factor 512
//   ceps_codebook1, ceps_codebook2, ceps_codebook3 17408 each (1024 x 17)
//   ceps_codebook_diff4 73728 (4096 x 18)
// Matrices are input-major (weight from input j to output i at j * width + i).
#include <stdint.h>

#define LPCVOX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LpcvoxState LpcvoxState;

// New synthesis state (free with lpcvox_destroy); null when memory ran out.
LPCVOX_API LpcvoxState* lpcvox_create(void);
LPCVOX_API void lpcvox_destroy(LpcvoxState* st);

// Consumes one 38-value feature frame and writes n samples (the caller passes
// 160). The first two frames of a state are silent. One thread per state.
LPCVOX_API void lpcvox_synthesize(LpcvoxState* st, const float* features, short* pcm, int n);

#ifdef __cplusplus
}
#endif
