/*
 * Tests synthesis from feature frames to 16-bit samples, along with the mu-law and pitch-row
 * conversions it rests on. Each frame first goes through the frame network, which updates the
 * histories and produces the conditioning; the sample network then scores 256 codes for each
 * sample, and one is drawn and fed back. The first two frames after a state is created come out
 * silent while the histories fill. Weights, kernel choice and random seed are shared by the whole
 * process and not held in the state, so tests set or restore those they depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lpcvox_internal.h"
#include "synthetic_weights.h"

namespace {

// Binds the synthetic network and picks the kernels automatically before each test, then undoes
// both. The second selection matters because a test may leave the scalar kernels chosen, and that
// choice would carry over into later tests.
class SyntheticWeights : public ::testing::Test {
 protected:
  void SetUp() override {
    static const std::vector<uint8_t> image = lpcvox_synthetic::makeWeightsImage(3);
    lpc__bind_weights_image(image.data(), image.size());
    lpc__select_kernels(LPC_KERNELS_AUTO);
  }
  void TearDown() override {
    lpc__unbind_weights();
    lpc__select_kernels(LPC_KERNELS_AUTO);
  }
};

// A voiced-looking feature frame that varies over time.
std::vector<float> frame(int t) {
  // Values 0 to 17 are the cepstrum, 36 the pitch feature and 37 the pitch gain; the rest stay
  // zero. At t = 0 the pitch feature is 0, which selects embedding row 100.
  std::vector<float> f(38, 0.0f);
  f[0] = 1.5f + 0.5f * std::sin(0.2f * t);
  for (int i = 1; i < 18; i++) f[i] = 0.3f * std::sin(0.5f * i + 0.1f * t) / i;
  f[36] = 0.2f * std::sin(0.05f * t);
  f[37] = 0.6f;
  return f;
}

// The state carries over from frame to frame, and each frame fills its own 160 samples of the
// result.
std::vector<short> synthesize(LpcvoxState* st, int frames, int firstFrame = 0) {
  std::vector<short> pcm(160 * frames);
  for (int t = 0; t < frames; t++) {
    const std::vector<float> f = frame(firstFrame + t);
    lpcvox_synthesize(st, f.data(), pcm.data() + 160 * t, 160);
  }
  return pcm;
}

TEST(MuLaw, CodesOfLinearValues) {
  struct Case {
    float x;
    int code;
  };
  // Codes are centred on 128, so opposite inputs lie equally far from it: 100 gives 141 and -100
  // gives 115, both 13 steps away. Values beyond the 16-bit range stop at 0 or 255, inputs as
  // small as 1 round to the centre, and NaN is given code 0.
  const Case cases[] = {{0.0f, 128},     {1.0f, 128},      {-1.0f, 128},   {32767.0f, 255}, {40000.0f, 255},
                        {1e30f, 255},    {-32767.0f, 0},   {-40000.0f, 0}, {-1e30f, 0},     {100.0f, 141},
                        {-100.0f, 115},  {1000.0f, 178},   {-1000.0f, 78}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(linear_to_mulaw(c.x), c.code) << c.x;
}

TEST(MuLaw, LinearValuesOfCodesAndRoundTrip) {
  struct Case {
    int code;
    float value;
  };
  for (const Case& c : {Case{128, 0.0f}, Case{255, 31373.3f}, Case{0, -32768.004f}, Case{129, 5.690f}})
    EXPECT_NEAR(mulaw_to_linear(c.code), c.value, 0.01f) << c.code;
  // Starts at 1 because code 0 has no positive partner: 256 - 0 is not a code. The other codes
  // must survive the round trip exactly and mirror around 128.
  for (int code = 1; code < 256; code++) {
    EXPECT_EQ(linear_to_mulaw(mulaw_to_linear(code)), code) << code;
    EXPECT_EQ(mulaw_to_linear(256 - code), -mulaw_to_linear(code)) << code;
  }
}

TEST(PitchRow, FeatureToEmbeddingRowIsKeptWithinTheTable) {
  struct Case {
    float feature;
    int row;
  };
  // The rows follow 50 * feature + 100 without the fraction, held to 0..255: 3.11 gives 255.5 and
  // row 255, while 3.2 gives 260 and is held at 255. NaN must pick row 0, since the result is used
  // as a table index.
  const Case cases[] = {{-2.0f, 0},  {3.11f, 255}, {-1.36f, 32}, {0.0f, 100}, {3.2f, 255},
                        {100.0f, 255}, {-2.1f, 0},  {-1e9f, 0},   {NAN, 0},    {INFINITY, 255}};
  for (const Case& c : cases) EXPECT_EQ(lpc__pitch_row(c.feature), c.row) << c.feature;
}

TEST_F(SyntheticWeights, FirstTwoFramesAreExactlySilentAndTheThirdIsNot) {
  LpcvoxState* st = lpcvox_create();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->last_excitation, 128);
  EXPECT_EQ(st->frame_count, 0);
  std::vector<short> pcm(160, 7);
  for (int t = 0; t < 2; t++) {
    // Refilled before each frame so that the zeros must come from the call and not from the frame
    // before.
    std::fill(pcm.begin(), pcm.end(), 7);
    const std::vector<float> f = frame(t);
    lpcvox_synthesize(st, f.data(), pcm.data(), 160);
    for (short s : pcm) ASSERT_EQ(s, 0) << "frame " << t;
  }
  // The silent frames still fill the histories.
  EXPECT_EQ(st->frame_count, 2);
  // Index 0 is the newest gain, and the coefficient history has already moved a computed set to
  // index 1. Both are needed by the third frame, which uses values from two frames earlier.
  EXPECT_EQ(st->gain_history[0], 0.6f);
  EXPECT_NE(st->lpc_history[1][0], 0.0f);
  const std::vector<float> f = frame(2);
  lpcvox_synthesize(st, f.data(), pcm.data(), 160);
  EXPECT_TRUE(std::any_of(pcm.begin(), pcm.end(), [](short s) { return s != 0; }));
  // n = 0 writes nothing.
  short untouched = 11;
  lpcvox_synthesize(st, f.data(), &untouched, 0);
  EXPECT_EQ(untouched, 11);
  lpcvox_destroy(st);
}

TEST_F(SyntheticWeights, OutputStaysWithinPlusMinus32767EvenForExtremeFeatures) {
  LpcvoxState* st = lpcvox_create();
  std::vector<short> pcm(160);
  int loudest = 0;
  for (int t = 0; t < 40; t++) {
    std::vector<float> f(38, 0.0f);
    // The settings change with periods of 2, 3 and 4 frames, so the extremes meet in changing
    // combinations that repeat after 12 frames.
    f[0] = (t % 2) ? 20.0f : -20.0f;       // huge band energies, then none
    for (int i = 1; i < 18; i++) f[i] = (t % 3) ? 2.0f : -2.0f;
    f[36] = (t % 4) ? 50.0f : -50.0f;      // pitch rows far outside the table
    f[37] = 5.0f;
    lpcvox_synthesize(st, f.data(), pcm.data(), 160);
    for (short s : pcm) {
      ASSERT_GE(s, -32767);
      ASSERT_LE(s, 32767);
      loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
  }
  // Without this check, output that was silent throughout would pass the range test.
  EXPECT_GT(loudest, 0);
  lpcvox_destroy(st);
}

TEST_F(SyntheticWeights, NotANumberFeaturesGiveSilenceNotUndefinedSamples) {
  // NaN cepstra make NaN coefficients two frames later; the conversion to
  // 16 bits must still give defined, in-range samples.
  LpcvoxState* st = lpcvox_create();
  std::vector<short> pcm(160, 3);
  for (int t = 0; t < 6; t++) {
    std::vector<float> f = frame(t);
    // One frame is entirely NaN. The frames after it are ordinary, so they show how the state
    // behaves once NaN has entered its histories.
    if (t == 1) f.assign(38, NAN);
    lpcvox_synthesize(st, f.data(), pcm.data(), 160);
    for (short s : pcm) {
      ASSERT_GE(s, -32767);
      ASSERT_LE(s, 32767);
    }
  }
  // The last code is an index into 256-entry tables at the next sample, so it has to stay in range
  // even when the scores are not numbers.
  EXPECT_GE(st->last_excitation, 0);
  EXPECT_LE(st->last_excitation, 255);
  lpcvox_destroy(st);
}

TEST_F(SyntheticWeights, SameSeedGivesTheSameAudioAndTheSeedRunsOnAcrossStates) {
  // The seed is global and creating a state does not reset it. That is why the second run differs
  // from the first although both start from a new state, and why the audio repeats only after a
  // reset.
  lpc__reset_random_seed(0);
  LpcvoxState* a = lpcvox_create();
  const std::vector<short> first = synthesize(a, 6);
  LpcvoxState* other = lpcvox_create();
  const std::vector<short> secondRun = synthesize(other, 6);  // the seed has moved on
  lpcvox_destroy(other);
  lpc__reset_random_seed(0);
  LpcvoxState* b = lpcvox_create();
  const std::vector<short> again = synthesize(b, 6);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, secondRun);
  lpcvox_destroy(a);
  lpcvox_destroy(b);
}

TEST_F(SyntheticWeights, FrameCountStopsAt1000AndSynthesisGoesOn) {
  LpcvoxState* st = lpcvox_create();
  float condition[128], gruACondition[1152];
  const std::vector<float> f = frame(0);
  // Calls the frame network directly, without sampling, to pass the limit quickly. The counter
  // holds at 1000 instead of growing with the length of the audio.
  for (int t = 0; t < 1005; t++) lpc__run_frame_network(lpc__active_model(), st, condition, gruACondition, f.data(), 90);
  EXPECT_EQ(st->frame_count, 1000);
  std::vector<short> pcm(160);
  lpcvox_synthesize(st, f.data(), pcm.data(), 160);
  EXPECT_EQ(st->frame_count, 1000);
  EXPECT_TRUE(std::any_of(pcm.begin(), pcm.end(), [](short s) { return s != 0; }));
  lpcvox_destroy(st);
}

// A history row is 38 features followed by a 64-value pitch embedding, 102 in all. Each
// convolution memory holds two past rows with the newest in the upper half. On frame 0 the first
// convolution's output is zeroed, on frames 0 and 1 the second's, so the condition first depends
// on the input in the third call.
TEST_F(SyntheticWeights, FrameStepZeroesTheConvolutionsAtTheStartButFillsTheirMemories) {
  LpcvoxState* st = lpcvox_create();
  float condition[128], gruACondition[1152];
  const std::vector<float> f = frame(0);
  lpc__run_frame_network(lpc__active_model(), st, condition, gruACondition, f.data(), 100);
  // Input history row 0 is the features plus pitch row 100 of the embedding.
  EXPECT_EQ(std::memcmp(st->input_history[0], f.data(), 38 * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(st->input_history[0] + 38,
                        lpc__active_model()->lpc__embed_pitch.embedding_weights + 100 * 64, 64 * sizeof(float)),
            0);
  EXPECT_EQ(std::memcmp(st->nnet.conv1_memory + 102, st->input_history[0], 102 * sizeof(float)), 0);
  for (float v : st->nnet.conv2_memory) EXPECT_EQ(v, 0.0f);  // conv1 output zeroed on frame 0
  // With the convolutions zeroed, the condition is the dense layers' response to zeros.
  float expected[128], hidden[128];
  // Recreates the condition by hand: both dense layers in sequence, fed with zeros in place of the
  // second convolution's output.
  const float zeros[128] = {};
  lpc__compute_dense(&lpc__active_model()->lpc__feature_dense1, hidden, zeros);
  lpc__compute_dense(&lpc__active_model()->lpc__feature_dense2, expected, hidden);
  for (int i = 0; i < 128; i++) EXPECT_EQ(condition[i], expected[i]);
  lpc__run_frame_network(lpc__active_model(), st, condition, gruACondition, f.data(), 100);
  // From the second call on, the first convolution's output is real and enters the second one's
  // memory, even though the condition does not show it yet.
  EXPECT_TRUE(std::any_of(st->nnet.conv2_memory + 128, st->nnet.conv2_memory + 256, [](float v) { return v != 0; }));
  for (int i = 0; i < 128; i++) EXPECT_EQ(condition[i], expected[i]);  // conv2 still zeroed on frame 1
  lpc__run_frame_network(lpc__active_model(), st, condition, gruACondition, f.data(), 100);
  EXPECT_FALSE(std::equal(condition, condition + 128, expected));
  lpcvox_destroy(st);
}

TEST_F(SyntheticWeights, OutOfTablePitchSelectsTheEdgeRow) {
  // A pitch feature of 50 reads row 255, exactly as 3.11 does.
  LpcvoxState* a = lpcvox_create();
  LpcvoxState* b = lpcvox_create();
  std::vector<float> high = frame(0), edge = frame(0);
  high[36] = 50.0f;
  edge[36] = 3.11f;
  std::vector<short> pcm(160);
  lpcvox_synthesize(a, high.data(), pcm.data(), 160);
  lpcvox_synthesize(b, edge.data(), pcm.data(), 160);
  // The comparison starts at 38 because the features before it differ: they contain the two pitch
  // values. A feature of 50 works out to 50 * 50 + 100 = 2600, far beyond the last row.
  EXPECT_EQ(std::memcmp(a->input_history[0] + 38, b->input_history[0] + 38, 64 * sizeof(float)), 0);
  lpcvox_destroy(a);
  lpcvox_destroy(b);
}

TEST_F(SyntheticWeights, Avx2AndScalarFrameAndSampleNetworksAgree) {
  if (!lpc__avx2_kernels()) GTEST_SKIP() << "processor without AVX2+FMA";
  std::vector<float> results[2];
  for (int pass = 0; pass < 2; pass++) {
    // The first pass uses AVX2 and the second scalar code, each with a new state, so nothing
    // carries over between the passes.
    lpc__select_kernels(pass == 0 ? LPC_KERNELS_AVX2 : LPC_KERNELS_SCALAR);
    LpcvoxState* st = lpcvox_create();
    float condition[128], gruACondition[1152], pdf[256];
    for (int t = 0; t < 4; t++) {
      const std::vector<float> f = frame(t);
      lpc__run_frame_network(lpc__active_model(), st, condition, gruACondition, f.data(), lpc__pitch_row(f[36]));
    }
    // A run of samples with fixed codes, so both passes see the same inputs.
    for (int i = 0; i < 50; i++)
      lpc__run_sample_network(lpc__active_model(), &st->nnet, pdf, condition, gruACondition, (7 * i) % 256,
                              (11 * i) % 256, (13 * i) % 256);
    results[pass].insert(results[pass].end(), condition, condition + 128);
    results[pass].insert(results[pass].end(), gruACondition, gruACondition + 1152);
    results[pass].insert(results[pass].end(), st->nnet.gru_a_state, st->nnet.gru_a_state + 384);
    results[pass].insert(results[pass].end(), st->nnet.gru_b_state, st->nnet.gru_b_state + 16);
    results[pass].insert(results[pass].end(), pdf, pdf + 256);
    lpcvox_destroy(st);
  }
  // The tolerance is absolute for values below 1 and relative above, since the vector code rounds
  // differently. The lists hold the two conditioning outputs, both recurrent states and the scores
  // of the last sample.
  for (size_t i = 0; i < results[0].size(); i++)
    ASSERT_NEAR(results[0][i], results[1][i], 1e-3f * std::max(1.0f, std::fabs(results[1][i]))) << i;
}

TEST_F(SyntheticWeights, BoostFollowsThePitchGainOfTwoFramesEarlier) {
  // With gain 1/3 or less the boost is 0, with gain 1 it is 1: compare the
  // draws with a direct sampling of the same scores.
  struct Case {
    float gain;
    float boost;
  };
  // The expected values fit 1.5 * gain - 0.5, held at zero from below: 1/3 gives 0, 1 gives 1, and
  // 0.2 would give -0.2.
  for (const Case& c : {Case{0.3333333f, 0.0f}, Case{0.2f, 0.0f}, Case{1.0f, 1.0f}}) {
    LpcvoxState* st = lpcvox_create();
    std::vector<float> f = frame(0);
    f[37] = c.gain;
    std::vector<short> pcm(160);
    // Two frames with the same gain fill the history, so the third frame finds this gain at its
    // delay of two.
    for (int t = 0; t < 2; t++) lpcvox_synthesize(st, f.data(), pcm.data(), 160);
    // Reproduce the first sample of the third frame by hand.
    LpcvoxState copy = *st;
    float condition[128], gruACondition[1152], pdf[256];
    // Runs on a copy of the state, because the network step changes the histories and the real
    // state must still be as it was for the call below.
    lpc__run_frame_network(lpc__active_model(), &copy, condition, gruACondition, f.data(), lpc__pitch_row(f[36]));
    // Nothing has been voiced yet, so all three input codes are 128, the code for zero.
    lpc__run_sample_network(lpc__active_model(), &copy.nnet, pdf, condition, gruACondition, 128, 128, 128);
    // The draw by hand advances the global seed. It is saved here and put back afterwards so that
    // the synthesiser makes the same draw.
    const uint32_t seed = lpc__trivialRandomSeed;
    const int expected = lpc__sample_from_pdf(pdf, 256, c.boost, 0.002f);
    lpc__reset_random_seed(seed);
    // A single sample is requested, so last_excitation is the very draw made by hand and not a
    // later one.
    lpcvox_synthesize(st, f.data(), pcm.data(), 1);
    EXPECT_EQ(st->last_excitation, expected) << c.gain;
    lpcvox_destroy(st);
  }
}

// With no weights bound for a test, the built-in network speaks: the first
// two frames are silent, later ones are not, and the built-in network is the
// synthetic generator's seed-3 network.
TEST(BuiltInWeights, AreTheSyntheticNetworkAndMakeSound) {
  lpc__unbind_weights();
  ASSERT_EQ(lpc__bound_model(), nullptr);
  const lpc__model* builtin = lpc__active_model();
  ASSERT_NE(builtin, nullptr);
  const std::vector<uint8_t> image = lpcvox_synthetic::makeWeightsImage(3);
  lpc__bind_weights_image(image.data(), image.size());
  const lpc__model* seed3 = lpc__active_model();
  EXPECT_EQ(std::memcmp(builtin->lpc__gru_b.input_weights, seed3->lpc__gru_b.input_weights, 512 * 48 * sizeof(float)),
            0);
  EXPECT_EQ(std::memcmp(builtin->lpc__ceps_codebook_diff4, seed3->lpc__ceps_codebook_diff4, 4096 * 18 * sizeof(float)),
            0);
  // The image is local to this test, so it must be unbound before it goes out of scope. Afterwards
  // the active model has to be the same built-in object as before.
  lpc__unbind_weights();
  EXPECT_EQ(lpc__active_model(), builtin);

  LpcvoxState* st = lpcvox_create();
  std::vector<short> pcm(160, 5);
  long loudFrames = 0;
  for (int t = 0; t < 12; t++) {
    const std::vector<float> f = frame(t);
    lpcvox_synthesize(st, f.data(), pcm.data(), 160);
    const bool silent = std::all_of(pcm.begin(), pcm.end(), [](short s) { return s == 0; });
    if (t < 2) {
      EXPECT_TRUE(silent) << t;
    }
    if (!silent) loudFrames++;
  }
  // Two of the twelve frames are silent by design, which leaves ten; up to two of those may be
  // silent too.
  EXPECT_GE(loudFrames, 8);
  lpcvox_destroy(st);
}

TEST(SynthesisState, InitAndSizeDescribeTheRecord) {
  EXPECT_EQ(lpc__lpcvox_get_size(), static_cast<int>(sizeof(LpcvoxState)));
  // 204 + 256 + 384 + 16 + 1 + 16 + 256 + 32 + 2 + 1 + 1 values of 4 bytes.
  EXPECT_EQ(sizeof(LpcvoxState), 4u * 1169);
  // Filled with 0xAB so that the zeros and the 128 checked below must come from the initialiser
  // and not from fresh memory.
  std::vector<unsigned char> memory(sizeof(LpcvoxState), 0xAB);
  LpcvoxState* st = reinterpret_cast<LpcvoxState*>(memory.data());
  EXPECT_EQ(lpc__lpcvox_init(st), 0);
  EXPECT_EQ(st->last_excitation, 128);
  EXPECT_EQ(st->frame_count, 0);
  EXPECT_EQ(st->deemphasis_memory, 0.0f);
  EXPECT_EQ(st->nnet.conv1_memory[0], 0.0f);
}

}  // namespace
