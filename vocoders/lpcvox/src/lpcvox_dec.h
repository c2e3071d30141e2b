#pragma once
// Decoder of Lpcvox feature packets: 8 bytes carry four 10 ms frames, which
// are synthesised into 640 samples.
#include "common.h"

constexpr int LPC_PACKET_BYTES = 8;
constexpr int LPC_PACKET_FRAMES = 4;
constexpr int LPC_DECODED_FEATURES = 55;

struct LpcvoxDecoderState {
  LpcvoxState lpcvox_state;
  float cepstrum_memory[18];  // cepstrum of the previous packet's last frame
};

// Bit reader over a byte string, most significant bit first.
struct unpacker {
  int32_t byte_position;
  int32_t bit_position;
  int32_t byte_count;
  const unsigned char* bytes;
};

int lpc__lpcvox_decoder_get_size();
int lpc__lpcvox_decoder_init(LpcvoxDecoderState* st);
// Null when memory ran out; free with lpc__lpcvox_decoder_destroy.
LpcvoxDecoderState* lpc__lpcvox_decoder_create();
void lpc__lpcvox_decoder_destroy(LpcvoxDecoderState* st);
// Decodes one packet into 640 samples; returns 0.
int lpc__lpcvox_decode(LpcvoxDecoderState* st, const unsigned char* packet, short* pcm);
void lpc__decode_packet(float frames[LPC_PACKET_FRAMES][LPC_DECODED_FEATURES], float* cepstrum_memory,
                        const unsigned char* packet);
void lpc__perform_double_interp(float frames[LPC_PACKET_FRAMES][LPC_DECODED_FEATURES], const float* previous,
                                int interp_index);
void lpc__bits_unpacker_init(unpacker* bits, const unsigned char* bytes, int byte_count);
// Next bit_count bits (at most 32). Reading past the end writes a message to
// standard error and returns 0.
unsigned int lpc__bits_unpack(unpacker* bits, int bit_count);
