#pragma once
// Internal steps of the Lpcvox synthesis, shared with the packet decoder and
// reachable by the tests.
#include "common.h"
#include "lpcvox.h"
#include "model.h"

int lpc__lpcvox_get_size();
int lpc__lpcvox_init(LpcvoxState* st);

// Pitch embedding row for pitch feature `f`: floor(50 f + 100.1), kept within
// 0-255 (the embedding has 256 rows; NaN gives 0).
int lpc__pitch_row(float f);

// mu-law code (0-255) of a linear sample, and back.
int linear_to_mulaw(float x);
float mulaw_to_linear(int code);

// The frame step: conditioning vectors for one feature frame.
void lpc__run_frame_network(const lpc__model* model, LpcvoxState* st, float* condition, float* gru_a_condition,
                            const float* features, int pitch);
// One step of the sample network: 256 scores of the next excitation.
void lpc__run_sample_network(const lpc__model* model, NNetState* net, float* pdf, const float* condition,
                             const float* gru_a_condition, int last_exc, int last_sig, int pred);
