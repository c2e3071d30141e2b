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

// The network every state uses: the one bound by lpc__bind_weights_image,
// else the weights built into the library. Null only when the built-in image
// is damaged. A bound network stays valid until the next bind or unbind.
const lpc__model* lpc__active_model();

// Parses a weights file image and binds it in place of the built-in weights.
// Throws std::runtime_error with a short reason when the image is not a valid
// weights file (nothing changes). For tests and tools; not to be called while
// a synthesis runs.
void lpc__bind_weights_image(const uint8_t* data, size_t size);
// Returns to the built-in weights.
void lpc__unbind_weights();
// The network bound by lpc__bind_weights_image, or null.
const lpc__model* lpc__bound_model();

// The built-in network parsed from `data` on first use (thread-safe); null
// when the image is not a valid weights file (logged once).
const lpc__model* lpc__builtin_model(const uint8_t* data, size_t size);

// Checks a weights file image as binding does, without binding it; throws
// std::runtime_error with the reason.
void lpc__check_weights_image(const uint8_t* data, size_t size);
// Reads a weights file (a regular file of at most 64 MiB); throws
// std::runtime_error when it cannot.
std::vector<uint8_t> lpc__read_weights_file(const char* path);
