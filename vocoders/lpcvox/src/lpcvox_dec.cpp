/*
 * Expands an 8-byte packet into four feature frames and has them synthesised in order. Quantised
 * fields give the pitch and gain of the four frames, the cepstrum of the last frame and that of
 * the second, which is coded relative to its neighbours; the other two are interpolated. The last
 * cepstrum is carried into the next packet, so packets of one stream must be decoded in order with
 * the same state.
 */
#include "lpcvox_dec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lpcvox_internal.h"

int lpc__lpcvox_decoder_get_size() { return sizeof(LpcvoxDecoderState); }

int lpc__lpcvox_decoder_init(LpcvoxDecoderState* st) {
  std::memset(st, 0, sizeof(LpcvoxDecoderState));
  // The embedded synthesis state gets the same start as in lpc__lpcvox_init: the mu-law code of
  // zero.
  st->lpcvox_state.last_excitation = 128;
  return 0;
}

LpcvoxDecoderState* lpc__lpcvox_decoder_create() {
  LpcvoxDecoderState* st = static_cast<LpcvoxDecoderState*>(std::malloc(sizeof(LpcvoxDecoderState)));
  if (st) lpc__lpcvox_decoder_init(st);
  return st;
}

void lpc__lpcvox_decoder_destroy(LpcvoxDecoderState* st) { std::free(st); }

// Keeps the pointer without copying, so the bytes must outlive the reader.
void lpc__bits_unpacker_init(unpacker* bits, const unsigned char* bytes, int byte_count) {
  bits->byte_position = 0;
  bits->bit_position = 0;
  bits->byte_count = byte_count;
  bits->bytes = bytes;
}

unsigned int lpc__bits_unpack(unpacker* bits, int bit_count) {
  unsigned int value = 0;
  for (int k = 0; k < bit_count; k++) {
    // Checked before each bit, so a read that ends exactly on the last bit succeeds, while one
    // that runs over loses the bits already gathered.
    if (bits->byte_position == bits->byte_count) {
      std::fputs("something went horribly wrong\n", stderr);
      return 0;
    }
    // Bit position 0 is the top bit: a first byte of 0xB0 read three bits at a time starts with
    // binary 101, which is 5.
    const unsigned bit = (bits->bytes[bits->byte_position] >> (7 - bits->bit_position)) & 1u;
    value = 2 * value + bit;
    if (++bits->bit_position == 8) {
      bits->bit_position = 0;
      bits->byte_position++;
    }
  }
  return value;
}

namespace {

// Touches the 18 cepstral values alone, so pitch and gain already in the target stay.
void single_interp(float* target, const float* left, const float* right, int choice) {
  for (int j = 0; j < 18; j++) {
    switch (choice) {
      case 0: target[j] = 0.5f * (left[j] + right[j]); break;
      case 1: target[j] = left[j]; break;
      default: target[j] = right[j]; break;
    }
  }
}

}  // namespace

// Needs frames 1 and 3 complete, as frames 0 and 2 are built from them and from the previous
// packet's last cepstrum.
void lpc__perform_double_interp(float frames[LPC_PACKET_FRAMES][LPC_DECODED_FEATURES], const float* previous,
                                int interp_index) {
  int i = interp_index;
  // Nine pairs of choices have to fit into 3 bits, so pair 7, where frames 0 and 2 would both copy
  // frame 1, is left out. Index 7 becomes 8: frame 0 copies frame 1 and frame 2 copies frame 3.
  if (i >= 7) i++;
  single_interp(frames[0], previous, frames[1], i / 3);
  single_interp(frames[2], frames[1], frames[3], i % 3);
}

void lpc__decode_packet(float frames[LPC_PACKET_FRAMES][LPC_DECODED_FEATURES], float* cepstrum_memory,
                        const unsigned char* packet) {
  const lpc__model* model = lpc__active_model();
  unpacker bits;
  lpc__bits_unpacker_init(&bits, packet, LPC_PACKET_BYTES);
  // The nine fields must be read in this order; their widths add up to 64 bits, exactly the
  // packet.
  const int energyIndex = static_cast<int>(lpc__bits_unpack(&bits, 7));
  const int pitchIndex = static_cast<int>(lpc__bits_unpack(&bits, 6));
  const int modulation = static_cast<int>(lpc__bits_unpack(&bits, 3));
  const int gainIndex = static_cast<int>(lpc__bits_unpack(&bits, 2));
  const int endIndex1 = static_cast<int>(lpc__bits_unpack(&bits, 10));
  const int endIndex2 = static_cast<int>(lpc__bits_unpack(&bits, 10));
  const int endIndex3 = static_cast<int>(lpc__bits_unpack(&bits, 10));
  const int midIndex = static_cast<int>(lpc__bits_unpack(&bits, 13));
  const int interpIndex = static_cast<int>(lpc__bits_unpack(&bits, 3));

  std::memset(frames, 0, sizeof(float) * LPC_PACKET_FRAMES * LPC_DECODED_FEATURES);
  float slope = 0;
  float gain;
  // Modulation 0 selects the low gain range, 0.0375 to 0.2625, with a constant pitch. Values 1 to
  // 7 select 0.3875 to 0.9125 and a slope of -3/112 to 3/112, so 4 is a flat pitch with high gain.
  if (modulation == 0) {
    gain = 0.0375f + 0.075f * gainIndex;
  } else {
    slope = static_cast<float>(modulation - 4) / 112.0f;
    gain = 0.3875f + 0.175f * gainIndex;
  }
  // 21 steps per octave: index 0 is a period of 32, 21 is 64 and 63 is 256.
  const float period = static_cast<float>(32.0 * std::pow(2.0, pitchIndex / 21.0));
  for (int k = 0; k < LPC_PACKET_FRAMES; k++) {
    // The factors -3, -1, 1 and 3 centre the slope on the packet; modulation 7 runs from about
    // 0.92 to 1.08 of the period.
    const float framePeriod = period * (1.0f + slope * static_cast<float>(2 * k - 3));
    frames[k][36] = static_cast<float>(0.02 * static_cast<double>(framePeriod - 100.0f));
    frames[k][37] = gain - 0.5f;
  }

  float* f3 = frames[3];
  float* f1 = frames[1];
  // Quarter steps from -16 to 15.75. The codebooks cover the other 17 values, which stay zero
  // without a model.
  f3[0] = (energyIndex - 64) * 0.25f;
  if (model) {
    for (int j = 0; j < 17; j++)
      f3[1 + j] = model->lpc__ceps_codebook1[endIndex1 * 17 + j] + model->lpc__ceps_codebook2[endIndex2 * 17 + j] +
                  model->lpc__ceps_codebook3[endIndex3 * 17 + j];
  }
  // The low 12 bits pick the row and bit 12 the sign: 0x1003 is row 3, negated.
  const int row = midIndex & 0xfff;
  const float sign = (midIndex & 0x1000) ? -1.0f : 1.0f;
  for (int j = 0; j < 18; j++) f1[j] = model ? sign * model->lpc__ceps_codebook_diff4[row * 18 + j] : 0.0f;
  // The row's two low bits also choose what the difference is added to: the last frame for 3, the
  // previous packet for 2, the mean of both for 0 and 1.
  switch (row & 3) {
    case 3:
      for (int j = 0; j < 18; j++) f1[j] += f3[j];
      break;
    case 2:
      for (int j = 0; j < 18; j++) f1[j] += cepstrum_memory[j];
      break;
    default:
      for (int j = 0; j < 18; j++)
        f1[j] = static_cast<float>(f1[j] + 0.5 * static_cast<double>(cepstrum_memory[j] + f3[j]));
      break;
  }
  lpc__perform_double_interp(frames, cepstrum_memory, interpIndex);
  // Has to follow the interpolation, which still reads the previous packet's cepstrum.
  std::memcpy(cepstrum_memory, f3, 18 * sizeof(float));
}

// pcm must have room for 640 samples. Because synthesis lags by two frames, the first 320 belong
// to the previous packet, or are silent for the first one.
int lpc__lpcvox_decode(LpcvoxDecoderState* st, const unsigned char* packet, short* pcm) {
  float frames[LPC_PACKET_FRAMES][LPC_DECODED_FEATURES];
  lpc__decode_packet(frames, st->cepstrum_memory, packet);
  for (int k = 0; k < LPC_PACKET_FRAMES; k++)
    lpcvox_synthesize(&st->lpcvox_state, frames[k], pcm + LPC_FRAME_SAMPLES * k, LPC_FRAME_SAMPLES);
  return 0;
}
