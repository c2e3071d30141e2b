// The coarse-coding table, its per-phone read-out and the Gaussian density.
#include <cmath>

#include "LabelNormalisation.h"
#include "NormPdf.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixRXf;
using Dnn::Frontend::CHTSLabelNormalisation;

namespace {

// Gaussian density with 0.4 as the variance, not the standard deviation. Its peak is 1 / sqrt(2 *
// pi * 0.4) = 0.6308, the row maximum the table test expects.
float density(float x, float mean) {
  return std::exp(-(x - mean) * (x - mean) / (2.0f * 0.4f)) / std::sqrt(2.0f * 3.14159265f * 0.4f);
}

class CoarseCoding : public testing::Test {
protected:
  CoarseCoding() : voice_(Files{{"q.hed", "QS \"a\" {*-a+*}\n"}}), n_(voice_.root(), "q.hed", true, "coarse_coding", true) {}
  // Keep voice_ declared before n_: members are initialised in declaration order, and n_ is built
  // from voice_.root().
  VoiceFolder voice_;
  CHTSLabelNormalisation n_;
};

}  // namespace

TEST_F(CoarseCoding, TableHoldsThreeBumps) {
  const MatrixRXf& table = n_.m_coarseCodingFeatures;
  ASSERT_EQ(table.rows(), 3);
  ASSERT_EQ(table.cols(), 600);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(table(r, 599), 0.0379f, 1e-4f) << r;  // 1.5 from the mean
    EXPECT_NEAR(table.row(r).maxCoeff(), 0.6308f, 1e-4f) << r;
    // An even number of columns puts the mean between two of them: 299 and 300 lie about 0.0025 to
    // either side of it and share the maximum.
    EXPECT_NEAR(table(r, 299), table.row(r).maxCoeff(), 1e-6f) << r;
    EXPECT_NEAR(table(r, 300), table.row(r).maxCoeff(), 1e-6f) << r;
  }
  EXPECT_EQ(table(0, 0), table(0, 599));
  // Every entry is the density of its grid point.
  for (int k = 0; k < 600; k += 37) {
    // 600 points have 599 gaps, so the step is 3/599; column 0 is -1.5 and column 599 is +1.5.
    const float x = -1.5f + static_cast<float>(k) * (3.0f / 599.0f);
    EXPECT_NEAR(table(0, k), density(x, 0.0f), 2e-6f) << k;
    // Row 1 covers the same grid moved by 0.5 together with its mean, so it repeats the values of
    // row 0.
    EXPECT_NEAR(table(1, k), density(x + 0.5f, 0.5f), 2e-6f) << k;
  }
  // Any other mode leaves the table empty.
  CHTSLabelNormalisation plain(voice_.root(), "q.hed", true, "full", true);
  EXPECT_EQ(plain.m_coarseCodingFeatures.size(), 0);
}

// The expected offsets are 200 * i / frames, truncated: for three frames 0, 66 and 133. A phone
// thus walks through up to 200 columns of each row, starting at column 300 in row 0, 200 in row 1
// and 100 in row 2, so the three peaks are met one after another.
TEST_F(CoarseCoding, ReadOutByRelativePosition) {
  struct Case {
    int32_t frames;
    std::vector<int> offsets;  // table column offset of each frame
  } cases[] = {{1, {0}}, {2, {0, 100}}, {3, {0, 66, 133}}, {4, {0, 50, 100, 150}}};
  for (const auto& c : cases) {
    const MatrixRXf block = n_.ExtractCoarseCodingFeaturesRelative(c.frames);
    ASSERT_EQ(block.rows(), c.frames);
    ASSERT_EQ(block.cols(), 3);
    for (int i = 0; i < c.frames; ++i) {
      const int o = c.offsets[static_cast<size_t>(i)];
      EXPECT_EQ(block(i, 0), n_.m_coarseCodingFeatures(0, o + 300));
      EXPECT_EQ(block(i, 1), n_.m_coarseCodingFeatures(1, o + 200));
      EXPECT_EQ(block(i, 2), n_.m_coarseCodingFeatures(2, o + 100));
    }
  }
  const MatrixRXf one = n_.ExtractCoarseCodingFeaturesRelative(1);
  // A single frame reads columns 300, 200 and 100, which lie about 0, 0.5 and 1.0 from the means
  // of their rows.
  EXPECT_NEAR(one(0, 0), 0.6308f, 1e-4f);
  EXPECT_NEAR(one(0, 1), 0.4625f, 1e-4f);
  EXPECT_NEAR(one(0, 2), 0.1811f, 1e-4f);
  const MatrixRXf two = n_.ExtractCoarseCodingFeaturesRelative(2);
  EXPECT_NEAR(two(1, 0), 0.4596f, 1e-4f);
  EXPECT_NEAR(two(1, 1), 0.6308f, 1e-4f);
  EXPECT_NEAR(two(1, 2), 0.4625f, 1e-4f);
  const MatrixRXf many = n_.ExtractCoarseCodingFeaturesRelative(400);
  // With 400 frames the offset advances by half a column per frame, so frames 2j and 2j + 1
  // truncate to the same column.
  for (int j = 0; j < 200; j += 13) EXPECT_TRUE(many.row(2 * j) == many.row(2 * j + 1)) << j;
  const MatrixRXf none = n_.ExtractCoarseCodingFeaturesRelative(0);
  EXPECT_EQ(none.rows(), 0);
  EXPECT_EQ(none.cols(), 3);
}

TEST_F(CoarseCoding, MisuseRaises) {
  EXPECT_EQ(errorOf([&] { n_.ComputeCoarseCodingFeatures(4); }), "Assertion failed: numStates == 3");
  EXPECT_NE(errorOf([&] { n_.ExtractCoarseCodingFeaturesRelative(-1); }), "(no error)");
  CHTSLabelNormalisation plain(voice_.root(), "q.hed", true, "full", true);
  // Outside coarse_coding mode the table is empty, so a read-out has to raise rather than index
  // into it.
  EXPECT_NE(errorOf([&] { plain.ExtractCoarseCodingFeaturesRelative(3); }), "(no error)");
}

TEST(NormPdf, ScalarAndMultivariateForms) {
  MatrixRXf x(1, 4);
  x << -1.0f, 0.0f, 0.5f, 2.0f;
  const Eigen::RowVectorXf p = Dnn::normpdf<float>(x, 0.5f, 2.0f);
  for (int k = 0; k < 4; ++k) {
    const float d = x(0, k) - 0.5f;
    EXPECT_NEAR(p(k), std::exp(-d * d / 4.0f) / std::sqrt(2.0f * 3.14159265f * 2.0f), 1e-6f);
  }
  // Two uncorrelated dimensions multiply.
  MatrixRXf points(2, 1);
  // One point per column: this is a single point with coordinates 1 and -1, whose variances are 1
  // and 4.
  points << 1.0f, -1.0f;
  MatrixRXf sigma(2, 2);
  sigma << 1.0f, 0.0f, 0.0f, 4.0f;
  Eigen::VectorXf mu(2);
  mu << 0.0f, 0.0f;
  const float expected = (std::exp(-0.5f) / std::sqrt(2.0f * 3.14159265f)) *
                         (std::exp(-1.0f / 8.0f) / std::sqrt(2.0f * 3.14159265f * 4.0f));
  EXPECT_NEAR(Dnn::normpdf<float>(points, mu, sigma)(0), expected, 1e-6f);
  Eigen::VectorXf wrongMean(3);
  wrongMean.setZero();
  EXPECT_EQ(errorOf([&] { Dnn::normpdf<float>(points, wrongMean, sigma); }),
            "[smt::normpdf] mean vector must have same dimensionality as data point vector.");
  EXPECT_EQ(errorOf([&] { Dnn::normpdf<float>(points, mu, MatrixRXf::Identity(3, 3)); }),
            "[smt::normpdf] covariance matrix must be square and have same dimensionality as data point vector.");
}
