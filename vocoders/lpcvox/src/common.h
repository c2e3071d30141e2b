#pragma once
// Sizes and state records shared by the Lpcvox synthesis, its network and the
// packet decoder. Every field is a 32-bit value, stored one after another.
#include <cstdint>

constexpr int LPC_ORDER = 16;
constexpr int LPC_FEATURE_COUNT = 38;       // values of one 10 ms feature frame
constexpr int LPC_FEATURE_DELAY = 2;        // frames between features and their audio
constexpr int LPC_MULAW_CLASSES = 256;
constexpr float LPC_DEEMPHASIS = 0.85f;
constexpr float LPC_PDF_FLOOR = 0.002f;
constexpr int LPC_FRAME_COUNT_CAP = 1000;
constexpr int LPC_FRAME_INPUT_SIZE = 102;   // 38 features + 64-value pitch embedding
constexpr int LPC_CONDITION_SIZE = 128;
constexpr int LPC_GRU_A_SIZE = 384;
constexpr int LPC_GRU_A_INPUT_SIZE = 3 * LPC_GRU_A_SIZE;  // 1152
constexpr int LPC_GRU_B_SIZE = 16;
constexpr int LPC_FRAME_SAMPLES = 160;

struct NNetState {
  float conv1_memory[2 * LPC_FRAME_INPUT_SIZE];   // two previous inputs, older first
  float conv2_memory[2 * LPC_CONDITION_SIZE];     // two previous conv1 outputs, older first
  float gru_a_state[LPC_GRU_A_SIZE];
  float gru_b_state[LPC_GRU_B_SIZE];
};

struct LpcvoxState {
  NNetState nnet;
  int32_t last_excitation;         // mu-law code of the last excitation sample
  float last_samples[LPC_ORDER];   // before de-emphasis, newest first
  float input_history[2][128];     // frame-network inputs, newest first (102 used)
  float lpc_history[2][LPC_ORDER]; // newest first
  float gain_history[2];           // pitch gain feature, newest first
  int32_t frame_count;             // capped at LPC_FRAME_COUNT_CAP
  float deemphasis_memory;
};
