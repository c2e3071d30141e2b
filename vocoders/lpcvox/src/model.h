#pragma once
// The bound Lpcvox network: one record of layer records whose tables come
// from the weights file (format in lpcvox.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nnet.h"

constexpr int LPC_SPARSE_GROUPS = 3 * 384 / 16;  // 72

struct lpc__model {
  EmbeddingLayer lpc__embed_pitch;
  Conv1DLayer lpc__feature_conv1;
  Conv1DLayer lpc__feature_conv2;
  DenseLayer lpc__feature_dense1;
  DenseLayer lpc__feature_dense2;
  DenseLayer lpc__gru_a_dense_feature;
  EmbeddingLayer lpc__gru_a_embed_sig;
  EmbeddingLayer lpc__gru_a_embed_pred;
  EmbeddingLayer lpc__gru_a_embed_exc;
  SparseGRULayer lpc__sparse_gru_a;
  GRULayer lpc__gru_b;
  MDenseLayer lpc__dual_fc;
  const float* lpc__ceps_codebook1;      // 1024 x 17
  const float* lpc__ceps_codebook2;      // 1024 x 17
  const float* lpc__ceps_codebook3;      // 1024 x 17
  const float* lpc__ceps_codebook_diff4; // 4096 x 18
};

// The bound network, or null. Valid until the next bind.
const lpc__model* lpc__active_model();

// Parses a weights file image and binds it. Throws std::runtime_error with a
// short reason when the image is not a valid weights file (nothing changes).
void lpc__bind_weights_image(const uint8_t* data, size_t size);
void lpc__unbind_weights();
