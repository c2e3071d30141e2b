/*
 * Feeds hand-packed 8-byte packets to the decoder and compares the four feature frames of each
 * with values computed from the packet fields and the codebooks. The path runs from the bit reader
 * through pitch and gain, the cepstrum of frame 3, then frame 1, and the interpolation of frames 0
 * and 2, to synthesis of 640 samples. An 18-value cepstrum memory links packets: decoding reads
 * the previous packet's frame 3 from it and leaves the new frame 3 there. Tests that need
 * codebooks bind a synthetic weights image first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lpcvox_dec.h"
#include "lpcvox_internal.h"
#include "synthetic_weights.h"

namespace {

// The default energy of 64 makes cepstral value 0 of frame 3 equal to 0, so a test can leave it
// out without adding an offset.
struct Fields {
  int energy = 64, pitch = 0, modulation = 0, gain = 0, end1 = 0, end2 = 0, end3 = 0, mid = 0, interp = 0;
};

// Shifts the nine fields into 64 bits, first field highest, then writes the top byte first. The
// widths add up to 64. Values are not masked, so one that exceeds its width would spill into the
// field before it. With the defaults, energy 64 lands on bit 63 and the packet starts with 0x80.
std::vector<unsigned char> pack(const Fields& f) {
  const int widths[9] = {7, 6, 3, 2, 10, 10, 10, 13, 3};
  const int values[9] = {f.energy, f.pitch, f.modulation, f.gain, f.end1, f.end2, f.end3, f.mid, f.interp};
  uint64_t bits = 0;
  for (int i = 0; i < 9; i++) bits = (bits << widths[i]) | static_cast<uint64_t>(values[i]);
  std::vector<unsigned char> packet(8);
  for (int i = 0; i < 8; i++) packet[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  return packet;
}

// Binds one synthetic network for each test and unbinds it afterwards. The image is static, so it
// is built once and its bytes outlive every binding. The memory starts at zero for each test
// because the framework constructs a new fixture object each time.
class PacketDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    static const std::vector<uint8_t> image = lpcvox_synthetic::makeWeightsImage(4);
    lpc__bind_weights_image(image.data(), image.size());
    model = lpc__active_model();
  }
  void TearDown() override { lpc__unbind_weights(); }
  const lpc__model* model = nullptr;
  float frames[4][55];
  float memory[18] = {};
};

TEST(BitReader, ReadsMostSignificantBitFirstAndReportsReadingPastTheEnd) {
  const unsigned char bytes[8] = {0xA5, 0x0F, 0x80, 0x01, 0xFF, 0x00, 0x3C, 0x99};
  unpacker bits;
  lpc__bits_unpacker_init(&bits, bytes, 8);
  // A read of zero bits must consume nothing, since the loop below still expects to start at the
  // top bit of byte 0.
  EXPECT_EQ(lpc__bits_unpack(&bits, 0), 0u);
  for (int i = 0; i < 64; i++)
    ASSERT_EQ(lpc__bits_unpack(&bits, 1), (bytes[i / 8] >> (7 - i % 8)) & 1u) << i;
  testing::internal::CaptureStderr();
  // Past the end the reader returns 0, prints its message and leaves byte_position at 8 instead of
  // moving on.
  EXPECT_EQ(lpc__bits_unpack(&bits, 1), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "something went horribly wrong\n");
  EXPECT_EQ(bits.byte_position, 8);
  // Fields that straddle bytes.
  lpc__bits_unpacker_init(&bits, bytes, 8);
  EXPECT_EQ(lpc__bits_unpack(&bits, 4), 0xAu);
  // The first four bits took the A of 0xA5, so twelve more join the 5 with 0x0F to make 0x50F. The
  // next three are the top bits of 0x80, binary 100, which is 4.
  EXPECT_EQ(lpc__bits_unpack(&bits, 12), 0x50Fu);
  EXPECT_EQ(lpc__bits_unpack(&bits, 3), 4u);
}

TEST_F(PacketDecoder, VoicingAndPitchFeatures) {
  struct Case {
    int pitch, modulation, gain;
    float factors[4];  // P_k / p
    float gainFeature;
  };
  // Nonzero modulation tilts the period over the packet by 1 + (modulation - 4) * (2k - 3) / 112.
  // Modulation 7 in frame 0 gives 3 * -3 / 112 = -9/112, and 4 is flat. Modulation 0 is flat too,
  // but switches to the lower gain scale: gain 3 gives 0.0375 + 0.225 - 0.5 = -0.2375.
  const Case cases[] = {
      {0, 0, 0, {1, 1, 1, 1}, 0.0375f - 0.5f},
      {0, 0, 3, {1, 1, 1, 1}, 0.0375f + 0.075f * 3 - 0.5f},
      {21, 4, 1, {1, 1, 1, 1}, 0.3875f + 0.175f - 0.5f},
      {10, 7, 2, {1 - 9 / 112.f, 1 - 3 / 112.f, 1 + 3 / 112.f, 1 + 9 / 112.f}, 0.3875f + 0.35f - 0.5f},
      {10, 1, 0, {1 + 9 / 112.f, 1 + 3 / 112.f, 1 - 3 / 112.f, 1 - 9 / 112.f}, 0.3875f - 0.5f},
  };
  for (const Case& c : cases) {
    Fields f;
    f.pitch = c.pitch;
    f.modulation = c.modulation;
    f.gain = c.gain;
    lpc__decode_packet(frames, memory, pack(f).data());
    // The period doubles every 21 steps: index 0 is 32 samples and index 21 is 64.
    const double p = 32 * std::pow(2.0, c.pitch / 21.0);
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(frames[k][36], 0.02 * (p * c.factors[k] - 100), 1e-5) << c.pitch << "/" << c.modulation << " k=" << k;
      EXPECT_FLOAT_EQ(frames[k][37], c.gainFeature) << c.modulation;
      // The frames start uninitialised, so this also shows that decoding writes the columns that
      // carry no decoded value.
      for (int i = 18; i < 55; i++)
        if (i != 36 && i != 37) {
          ASSERT_EQ(frames[k][i], 0.0f);
        }
    }
  }
  // pitch_index 0, flat: feature -1.36 and embedding row 32.
  lpc__decode_packet(frames, memory, pack(Fields{}).data());
  EXPECT_FLOAT_EQ(frames[0][36], -1.36f);
  EXPECT_EQ(lpc__pitch_row(frames[0][36]), 32);
}

TEST_F(PacketDecoder, CepstrumOfFrameThreeAndOne) {
  Fields f;
  f.energy = 64;
  f.end1 = 5;
  f.end2 = 1023;
  f.end3 = 17;
  f.mid = 3 * 4 + 3;  // row 15: adds frame 3
  lpc__decode_packet(frames, memory, pack(f).data());
  EXPECT_EQ(frames[3][0], 0.0f);
  // Frame 3 is the sum of one row from each of three codebooks. Their 17 columns land in cepstral
  // values 1 to 17, as value 0 comes from the energy field. Row 1023 is the highest a 10-bit field
  // can name.
  for (int j = 0; j < 17; j++)
    EXPECT_FLOAT_EQ(frames[3][1 + j], model->lpc__ceps_codebook1[5 * 17 + j] + model->lpc__ceps_codebook2[1023 * 17 + j] +
                                          model->lpc__ceps_codebook3[17 * 17 + j]);
  for (int j = 0; j < 18; j++) EXPECT_FLOAT_EQ(frames[1][j], model->lpc__ceps_codebook_diff4[15 * 18 + j] + frames[3][j]);
  // The memory now holds frame 3.
  EXPECT_EQ(std::memcmp(memory, frames[3], sizeof memory), 0);
  const std::vector<float> previous(memory, memory + 18);

  struct Case {
    int mid;
    int prediction;  // 0 mean, 2 memory, 3 frame 3
    float sign;
  };
  // The low 12 bits of mid are the codebook row and bit 12 negates the residual. The row's last
  // two bits choose the prediction: 14 ends in 2 and takes the memory, 7 ends in 3 and takes frame
  // 3, while 12 and 13 take the mean of both.
  for (const Case& c : {Case{0x1000 | 14, 2, -1}, Case{13, 0, 1}, Case{0x1000 | 12, 0, -1}, Case{0x1000 | 7, 3, -1}}) {
    // Decoding replaces the memory with the new frame 3, so it is put back to give each case the
    // same starting point.
    std::copy(previous.begin(), previous.end(), memory);
    f.energy = 80;
    f.mid = c.mid;
    lpc__decode_packet(frames, memory, pack(f).data());
    const int row = c.mid & 0xfff;
    for (int j = 0; j < 18; j++) {
      const float residual = c.sign * model->lpc__ceps_codebook_diff4[row * 18 + j];
      const float prediction = c.prediction == 3   ? frames[3][j]
                               : c.prediction == 2 ? previous[j]
                                                   : 0.5f * (previous[j] + frames[3][j]);
      EXPECT_NEAR(frames[1][j], residual + prediction, 1e-6) << c.mid << " j=" << j;
    }
    EXPECT_EQ(frames[3][0], 4.0f);
  }
}

TEST(PacketInterpolation, ChoicesForFramesZeroAndTwo) {
  float previous[18];
  float f[4][55] = {};
  for (int j = 0; j < 18; j++) {
    previous[j] = 0.1f * j;
    f[1][j] = 1.0f + j;
    f[3][j] = -2.0f * j;
  }
  enum { MEAN, LEFT, RIGHT };
  struct Case {
    int index;
    int frame0, frame2;
  };
  // Frame 0 lies between the previous packet's last cepstrum and frame 1, frame 2 between frames 1
  // and 3. Two choices out of three give nine pairs but a 3-bit index holds eight; RIGHT with LEFT
  // is the pair left out. For j = 1 the mean for frame 0 is (0.1 + 2) / 2 = 1.05.
  const Case cases[] = {{0, MEAN, MEAN},  {1, MEAN, LEFT},  {2, MEAN, RIGHT}, {3, LEFT, MEAN},
                        {4, LEFT, LEFT},  {5, LEFT, RIGHT}, {6, RIGHT, MEAN}, {7, RIGHT, RIGHT}};
  auto pick = [](int choice, float left, float right) {
    return choice == MEAN ? 0.5f * (left + right) : choice == LEFT ? left : right;
  };
  for (const Case& c : cases) {
    lpc__perform_double_interp(f, previous, c.index);
    for (int j = 0; j < 18; j++) {
      EXPECT_EQ(f[0][j], pick(c.frame0, previous[j], f[1][j])) << c.index;
      EXPECT_EQ(f[2][j], pick(c.frame2, f[1][j], f[3][j])) << c.index;
    }
  }
}

TEST_F(PacketDecoder, FreshStatePredictsFromAZeroMemory) {
  LpcvoxDecoderState* st = lpc__lpcvox_decoder_create();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->lpcvox_state.last_excitation, 128);
  for (float v : st->cepstrum_memory) EXPECT_EQ(v, 0.0f);
  Fields f;
  f.mid = 2;  // predicts frame 1 from the memory
  f.interp = 4;  // frames 0 and 2 take their left neighbours
  float zeroMemory[18] = {};
  lpc__decode_packet(frames, zeroMemory, pack(f).data());
  for (int j = 0; j < 18; j++) {
    EXPECT_FLOAT_EQ(frames[1][j], model->lpc__ceps_codebook_diff4[2 * 18 + j]);
    EXPECT_EQ(frames[0][j], 0.0f);
    EXPECT_EQ(frames[2][j], frames[1][j]);
  }
  lpc__lpcvox_decoder_destroy(st);
}

TEST_F(PacketDecoder, FirstPacketGivesHalfSilenceThenAudioWithinRange) {
  std::vector<unsigned char> block(lpc__lpcvox_decoder_get_size());
  auto* st = reinterpret_cast<LpcvoxDecoderState*>(block.data());
  EXPECT_EQ(lpc__lpcvox_decoder_init(st), 0);
  EXPECT_EQ(st->lpcvox_state.last_excitation, 128);
  Fields f;
  f.energy = 90;
  // Index 63 is a period of 32 * 8 = 256, and modulation 7 raises frame 3 to 256 * (1 + 9/112),
  // about 276.6.
  f.pitch = 63;  // with modulation 7 the pitch rows pass 255: kept at the edge row
  f.modulation = 7;
  f.gain = 3;
  f.end1 = 100;
  f.mid = 77;
  f.interp = 3;
  // Filled with 9 so that the silent half must really be written as zeros.
  std::vector<short> pcm(640, 9);
  EXPECT_EQ(lpc__lpcvox_decode(st, pack(f).data(), pcm.data()), 0);
  for (int i = 0; i < 320; i++) ASSERT_EQ(pcm[i], 0) << i;
  EXPECT_TRUE(std::any_of(pcm.begin() + 320, pcm.end(), [](short s) { return s != 0; }));
  EXPECT_EQ(st->lpcvox_state.frame_count, 4);
  for (int k = 0; k < 3; k++) {
    f.pitch = 20 * k;
    f.end2 = 300 * k;
    lpc__lpcvox_decode(st, pack(f).data(), pcm.data());
    for (short s : pcm) {
      ASSERT_GE(s, -32767);
      ASSERT_LE(s, 32767);
    }
  }
  EXPECT_EQ(st->lpcvox_state.frame_count, 16);
}

}  // namespace
