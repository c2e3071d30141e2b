/*
 * Checks the network kernels against known values, against each other and against slower
 * equivalent forms. Single functions are compared with the mathematical result, the AVX2 set with
 * the scalar one, and the sparse GRU with a dense matrix expanded from it. Kernel choice, random
 * seed and bound weights are process-wide, so tests that force kernels restore the automatic
 * choice, random tests set their seed first, and bound weights are released before results are
 * compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "model.h"
#include "nnet.h"
#include "synthetic_weights.h"

namespace {

// Restores automatic kernel selection after a test forced a set.
struct KernelGuard {
  // A failed ASSERT returns from the test body, and the destructor still runs then, so a forced
  // set does not leak into the next test.
  ~KernelGuard() { lpc__select_kernels(LPC_KERNELS_AUTO); }
};

// Repeatable test data of mixed sign. The phase gives inputs, weights and states different
// patterns, so swapped arguments would show.
std::vector<float> ramp(int n, float scale, float phase = 0) {
  std::vector<float> v(n);
  for (int i = 0; i < n; i++) v[i] = scale * std::sin(0.731f * i + phase) + 0.01f * (i % 7);
  return v;
}

float tolerance(float reference) { return 1e-3f * std::max(1.0f, std::fabs(reference)); }

TEST(LpcvoxKernels, ApproximateExponentialAtZeroAndAtTheLimits) {
  // At zero only the polynomial's constant term remains, so the result is exact but not 1.
  EXPECT_EQ(approx_exp(0.0f), 0.9999252f);
  struct Case {
    float x;
    double expected;
  };
  // The exponent in base 2 is clamped to -50..50, which is reached near x = 34.7. Inputs of 200
  // and 1e30 therefore both give about 2^50 rather than infinity.
  const Case cases[] = {{1.0f, std::exp(1.0)}, {-3.0f, std::exp(-3.0)}, {10.0f, std::exp(10.0)},
                        {200.0f, std::pow(2.0, 50)}, {-200.0f, std::pow(2.0, -50)}, {1e30f, std::pow(2.0, 50)}};
  for (const Case& c : cases) {
    const float y = approx_exp(c.x);
    EXPECT_TRUE(std::isfinite(y)) << c.x;
    EXPECT_GT(y, 0.0f) << c.x;
    // The ratio is compared because the expected values run from 2^-50 to 2^50, where no single
    // absolute bound would fit.
    EXPECT_NEAR(y / c.expected, 1.0, 2e-4) << c.x;
  }
}

TEST(LpcvoxKernels, ScalarTanhAndSigmoidAtZeroAndSaturation) {
  KernelGuard guard;
  lpc__select_kernels(LPC_KERNELS_SCALAR);
  const float x[4] = {0.0f, 30.0f, -30.0f, 0.5f};
  float t[4], s[4];
  vec_tanh(t, x, 4);
  vec_sigmoid(s, x, 4);
  // The approximate exponential of 0 is 0.9999252, and (e - 1) / (e + 1) turns that into about
  // -0.0000374 instead of 0.
  EXPECT_NEAR(t[0], -0.0000374f, 1e-7);
  EXPECT_NEAR(t[1], 1.0f, 1e-6);
  EXPECT_NEAR(t[2], -1.0f, 1e-6);
  EXPECT_NEAR(t[3], std::tanh(0.5f), 2e-4);
  EXPECT_NEAR(s[0], 0.5f, 1e-4);
  EXPECT_NEAR(s[1], 1.0f, 1e-6);
  EXPECT_NEAR(s[2], 0.0f, 1e-6);
}

TEST(LpcvoxKernels, ActivationCodesForLinearReluAndSoftmax) {
  const float x[3] = {-2.0f, 0.0f, 3.5f};
  struct Case {
    int code;
    float expected[3];
  };
  // Code 17 is not a declared activation and is expected to pass values through like the linear
  // one. Nothing here is approximated, so the comparison is exact.
  const Case cases[] = {{ACTIVATION_LINEAR, {-2.0f, 0.0f, 3.5f}},
                        {ACTIVATION_RELU, {0.0f, 0.0f, 3.5f}},
                        {ACTIVATION_SOFTMAX, {-2.0f, 0.0f, 3.5f}},
                        {17, {-2.0f, 0.0f, 3.5f}}};
  for (const Case& c : cases) {
    float y[3];
    lpc__compute_activation(y, x, 3, c.code);
    for (int i = 0; i < 3; i++) EXPECT_EQ(y[i], c.expected[i]) << c.code;
  }
}

TEST(LpcvoxRandom, SeedsFollowTheLinearCongruentialSequenceAndCanBeReset) {
  lpc__reset_random_seed(0);
  // From seed 0 the multiplier has no effect, so the first value is the increment alone; the
  // second value also tests the multiplier.
  EXPECT_EQ(lpc__trivialRand(), 1013904223u);
  EXPECT_EQ(lpc__trivialRand(), 1196435762u);
  lpc__reset_random_seed(0);
  EXPECT_EQ(lpc__trivialRandFloat(), static_cast<float>(1013904223u) * 0x1p-32f);
  EXPECT_EQ(lpc__trivialRandomSeed, 1013904223u);
}

// Seed that the next step turns into `target`.
uint32_t seedBefore(uint32_t target) {
  // An odd number is its own inverse modulo 8, so the start has 3 correct low bits. Each round
  // doubles them to 6, 12, 24 and 48, so five rounds more than cover 32 bits.
  uint32_t inverse = 1664525u;  // Newton iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; i++) inverse *= 2 - 1664525u * inverse;
  // Undoes the step backwards: the increment is taken off, then the multiplier is divided out,
  // with unsigned wrap-around standing in for the modulus.
  return (target - 1013904223u) * inverse;
}

TEST(LpcvoxSampling, FloorCutsOutImprobableClassesAndTheTopDrawGivesTheLastClass) {
  // Class 1 dominates; the others fall under the floor except class 3.
  std::vector<float> scores(8, -20.0f);
  // Scores 5 and 3 give probabilities of about 0.88 and 0.12; the remaining classes come to about
  // 1e-11 each, far under the floor of 0.002.
  scores[1] = 5.0f;
  scores[3] = 3.0f;
  // The targets spread the draw from 0 to just under 1. Even a draw of exactly 0 must not pick
  // class 0, which was cut out.
  for (uint32_t target : {0u, 1u << 20, 0x40000000u, 0x80000000u, 0xC0000000u, 0xFFFF0000u}) {
    lpc__reset_random_seed(seedBefore(target));
    const int drawn = lpc__sample_from_pdf(scores.data(), 8, 0.0f, 0.002f);
    EXPECT_TRUE(drawn == 1 || drawn == 3) << target << " drew " << drawn;
  }
  // A seed that rounds to 2^32 makes r equal to the total: the last class.
  lpc__reset_random_seed(seedBefore(0xFFFFFFFFu));
  EXPECT_EQ(lpc__sample_from_pdf(scores.data(), 8, 0.0f, 0.002f), 7);
  // Nothing above the floor: the last class.
  std::vector<float> flat(256, 0.0f);
  lpc__reset_random_seed(12345);
  // Each of the 256 equal classes has probability 0.0039, below the floor of 0.01, so no class is
  // left to draw from.
  EXPECT_EQ(lpc__sample_from_pdf(flat.data(), 256, 0.0f, 0.01f), 255);
  // Each draw advances the seed exactly once.
  lpc__reset_random_seed(0);
  lpc__sample_from_pdf(scores.data(), 8, 1.0f, 0.002f);
  // This is the first value after seed 0; a second draw inside the call would have left
  // 1196435762.
  EXPECT_EQ(lpc__trivialRandomSeed, 1013904223u);
}

TEST(LpcvoxSampling, BoostSharpensTheDistribution) {
  std::vector<float> scores = {1.0f, 1.5f, 2.0f, 1.2f};
  int countsPlain[4] = {}, countsBoosted[4] = {};
  lpc__reset_random_seed(7);
  for (int i = 0; i < 4000; i++) countsPlain[lpc__sample_from_pdf(scores.data(), 4, 0.0f, 0.002f)]++;
  for (int i = 0; i < 4000; i++) countsBoosted[lpc__sample_from_pdf(scores.data(), 4, 1.0f, 0.002f)]++;
  // The plain share of class 2 is about 0.41, or some 1650 of 4000 draws, so the required gain of
  // 300 is well beyond random scatter. The fixed seed makes both counts repeatable.
  EXPECT_GT(countsBoosted[2], countsPlain[2] + 300);
  EXPECT_NEAR(countsPlain[2] / 4000.0, std::exp(2.0) / (std::exp(1.0) + std::exp(1.5) + std::exp(2.0) + std::exp(1.2)),
              0.03);
}

// Gives each test both kernel sets. A skip in SetUp keeps the test body from running, so the
// bodies can use the pointers without a null check.
class Avx2AgainstScalar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!lpc__avx2_kernels()) GTEST_SKIP() << "processor without AVX2+FMA";
    avx2 = lpc__avx2_kernels();
    scalar = lpc__scalar_kernels();
  }
  const lpc__kernel_set* avx2 = nullptr;
  const lpc__kernel_set* scalar = nullptr;
  KernelGuard guard;
};

TEST_F(Avx2AgainstScalar, VectorKernelsAgreeWithinAThousandth) {
  // Lengths 1 and 7 use only the scalar tail, 8 exactly one register, 13 a register plus a tail of
  // five, and the larger ones whole registers only.
  for (int n : {1, 7, 8, 13, 48, 256, 1152}) {
    const std::vector<float> x = ramp(n, 6.0f);
    std::vector<float> a(n), b(n);
    struct Kernel {
      void (*avx2)(float*, const float*, int);
      void (*scalar)(float*, const float*, int);
      const char* name;
    };
    for (const Kernel& k : {Kernel{avx2->vec_tanh, scalar->vec_tanh, "tanh"},
                            Kernel{avx2->vec_sigmoid, scalar->vec_sigmoid, "sigmoid"},
                            Kernel{avx2->vec_exp, scalar->vec_exp, "exp"}}) {
      k.avx2(a.data(), x.data(), n);
      k.scalar(b.data(), x.data(), n);
      // The AVX2 tanh and sigmoid multiply by an approximate reciprocal with a relative error of
      // up to about 0.00037, so exact equality cannot be expected.
      for (int i = 0; i < n; i++) ASSERT_NEAR(a[i], b[i], tolerance(b[i])) << k.name << " n=" << n << " i=" << i;
    }
  }
}

TEST_F(Avx2AgainstScalar, MatrixProductsAgreeOnBothRowPaths) {
  struct Case {
    int rows, cols, stride;
  };
  // The first three row counts are multiples of 16 and take the vector path: 48 as three groups,
  // 1152 and 512 in steps of 64. Twenty rows fall back to the scalar product, with a stride of 24
  // to leave a gap between columns.
  for (const Case& c : {Case{48, 512, 48}, Case{1152, 128, 1152}, Case{512, 16, 512}, Case{20, 33, 24}}) {
    const std::vector<float> w = ramp(c.cols * c.stride, 0.1f);
    const std::vector<float> x = ramp(c.cols, 1.0f, 0.3f);
    // The outputs start with non-zero values because the product must add to them, not overwrite
    // them.
    std::vector<float> a = ramp(c.rows, 0.5f, 1.0f), b = a;
    avx2->sgemv_accum(a.data(), w.data(), c.rows, c.cols, c.stride, x.data());
    scalar->sgemv_accum(b.data(), w.data(), c.rows, c.cols, c.stride, x.data());
    for (int i = 0; i < c.rows; i++) ASSERT_NEAR(a[i], b[i], tolerance(b[i])) << c.rows << "x" << c.cols << " i=" << i;
  }
}

TEST_F(Avx2AgainstScalar, LayersOfTheSyntheticNetworkAgree) {
  const std::vector<uint8_t> image = lpcvox_synthetic::makeWeightsImage(1);
  lpc__bind_weights_image(image.data(), image.size());
  const lpc__model* m = lpc__active_model();
  ASSERT_NE(m, nullptr);
  const std::vector<float> state = ramp(384, 0.8f);
  const std::vector<float> input = ramp(1152, 0.5f, 2.0f);
  std::vector<float> outputs[2];
  // Both passes start from the same state and input, but later layers take results of their own
  // pass: layer B's state feeds the dual layer and the convolution feeds the dense one.
  // Differences between the sets can therefore build up as in real use.
  for (int pass = 0; pass < 2; pass++) {
    lpc__select_kernels(pass == 0 ? LPC_KERNELS_AVX2 : LPC_KERNELS_SCALAR);
    std::vector<float>& out = outputs[pass];
    std::vector<float> gruA = state;
    lpc__compute_sparse_gru(&m->lpc__sparse_gru_a, gruA.data(), input.data());
    out.insert(out.end(), gruA.begin(), gruA.end());
    std::vector<float> gruB(16, 0.1f);
    lpc__compute_gru2(&m->lpc__gru_b, gruB.data(), input.data());
    out.insert(out.end(), gruB.begin(), gruB.end());
    std::vector<float> scores(256);
    lpc__compute_mdense(&m->lpc__dual_fc, scores.data(), gruB.data());
    out.insert(out.end(), scores.begin(), scores.end());
    std::vector<float> memory(204, 0.2f), conv(128);
    lpc__compute_conv1d(&m->lpc__feature_conv1, conv.data(), memory.data(), input.data());
    out.insert(out.end(), conv.begin(), conv.end());
    std::vector<float> dense(1152);
    lpc__compute_dense(&m->lpc__gru_a_dense_feature, dense.data(), conv.data());
    out.insert(out.end(), dense.begin(), dense.end());
  }
  // Released before the assertions, since a failed one returns at once and would leave the weights
  // bound.
  lpc__unbind_weights();
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  for (size_t i = 0; i < outputs[0].size(); i++)
    ASSERT_NEAR(outputs[0][i], outputs[1][i], tolerance(outputs[1][i])) << i;
}

TEST(LpcvoxKernels, SparseGruMatchesTheDenseRecurrenceItEncodes) {
  // Expand the block-sparse matrix plus diagonal into a dense one and run the
  // dense member of the family on it.
  KernelGuard guard;
  lpc__select_kernels(LPC_KERNELS_SCALAR);
  const std::vector<uint8_t> image = lpcvox_synthetic::makeWeightsImage(2);
  lpc__bind_weights_image(image.data(), image.size());
  const SparseGRULayer& sparse = lpc__active_model()->lpc__sparse_gru_a;
  const int n = 384;
  std::vector<float> dense(static_cast<size_t>(n) * 3 * n, 0.0f);
  const int* idx = sparse.idx;
  const float* w = sparse.recurrent_weights;
  // The walk ends after 72 groups, so the zero padding behind the last one is never taken for a
  // count.
  for (int group = 0; group < 3 * n / 16; group++) {
    const int count = *idx++;
    for (int k = 0; k < count; k++, w += 16) {
      const int column = *idx++;
      // Column by column with 1152 rows each: column 5 of group 25 starts at 5 * 1152 + 400 =
      // 6160.
      for (int m = 0; m < 16; m++) dense[column * 3 * n + 16 * group + m] += w[m];
    }
  }
  // Column i meets the diagonal of each gate at row gate * n + i. The blocks hold zeros there, so
  // adding puts in exactly the separate diagonal weight.
  for (int gate = 0; gate < 3; gate++)
    for (int i = 0; i < n; i++) dense[i * 3 * n + gate * n + i] += sparse.diag_weights[gate * n + i];
  // There are no input weights because this GRU form takes the input as 3N values already
  // weighted, just as the sparse one does.
  const GRULayer full = {sparse.bias, nullptr, dense.data(), 0, n, sparse.activation, 1};
  std::vector<float> a = ramp(n, 0.9f), b = a;
  const std::vector<float> input = ramp(3 * n, 0.4f, 1.0f);
  lpc__compute_sparse_gru(&sparse, a.data(), input.data());
  lpc__compute_gru3(&full, b.data(), input.data());
  lpc__unbind_weights();
  for (int i = 0; i < n; i++) ASSERT_NEAR(a[i], b[i], 1e-5) << i;
}

TEST(LpcvoxKernels, GruMembersAgreeOnTheSameLayer) {
  // compute_gru (gate by gate, reset after) and compute_gru2 describe the same step.
  const int n = 16, inputs = 24;
  const std::vector<float> bias = ramp(6 * n, 0.3f);
  const std::vector<float> wIn = ramp(inputs * 3 * n, 0.2f, 0.5f);
  const std::vector<float> wRec = ramp(n * 3 * n, 0.2f, 1.5f);
  // The layer only points into the vectors above, so they must outlive both calls.
  const GRULayer layer = {bias.data(), wIn.data(), wRec.data(), inputs, n, ACTIVATION_TANH, 1};
  const std::vector<float> x = ramp(inputs, 1.0f, 0.1f);
  // Each call overwrites the state it is given, so the two forms need separate copies of the same
  // start.
  std::vector<float> a = ramp(n, 0.5f, 0.7f), b = a;
  lpc__compute_gru(&layer, a.data(), x.data());
  lpc__compute_gru2(&layer, b.data(), x.data());
  for (int i = 0; i < n; i++) EXPECT_NEAR(a[i], b[i], 1e-3) << i;
}

}  // namespace
