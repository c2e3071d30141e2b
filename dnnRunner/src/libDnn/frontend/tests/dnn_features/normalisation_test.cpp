// Min-max and mean-variance normalisation of feature matrices.
#include <cmath>

#include "BinaryIOCollection.h"
#include "Configuration.h"
#include "MeanVarianceNorm.h"
#include "MinMaxNormalisation.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixFile;
using Dnn::MatrixRXf;
using Dnn::Frontend::CMeanVarianceNorm;
using Dnn::Frontend::CMinMaxNormalisation;

namespace {

// Runs the min-max and mean-variance normalisers over small matrices whose results can be worked
// out by hand. Tests build lists of named matrices with one frame per row, then compare the output
// list or the statistics held in the normaliser. Those statistics come from the constructor, from
// an argument, from loaded data or from the matrices themselves, and they stay in the object
// between calls, so the order of calls within a test matters. Failure tests turn a raised error
// into its text, where "(no error)" stands for a call that went through.
Eigen::RowVectorXf vec(std::initializer_list<float> v) {
  Eigen::RowVectorXf out(static_cast<Eigen::Index>(v.size()));
  Eigen::Index i = 0;
  for (float x : v) out(i++) = x;
  return out;
}

}  // namespace

TEST(MinMax, NormaliseAndDenormalise) {
  // The three columns have ranges 10, 0 and -1. In column 0 the value 10 becomes 10 / 10 * 0.98 +
  // 0.01 = 0.99, the upper target.
  CMinMaxNormalisation n(3, 0.01f, 0.99f, vec({0, 5, 2}), vec({10, 5, 1}), {});
  std::vector<MatrixFile> in = {{"a", rows({{0, 5, 2}, {10, 6, 0}, {20, 5, 2}})}};
  std::vector<MatrixFile> out = {{"out", MatrixRXf()}};
  n.NormaliseData(in, out);
  // The output entry keeps the name the caller gave it; just the data is filled in.
  EXPECT_EQ(out[0].name, "out");
  EXPECT_NEAR(out[0].data(0, 0), 0.01f, 1e-6f);
  EXPECT_NEAR(out[0].data(1, 0), 0.99f, 1e-6f);
  // 20 lies at twice the range: 2 * 0.98 + 0.01 = 1.97.
  EXPECT_NEAR(out[0].data(2, 0), 1.97f, 1e-5f);  // not clamped
  // Zero and negative ranges map with a scale of 1.
  EXPECT_FLOAT_EQ(out[0].data(1, 1), 6.0f - 5.0f + 0.01f);
  EXPECT_FLOAT_EQ(out[0].data(1, 2), 0.0f - 2.0f + 0.01f);
  std::vector<MatrixFile> back = {{"back", MatrixRXf()}};
  n.DenormaliseData(out, back);
  // The way back must use the same scale of 1 for zero and negative ranges: 1.01 - 0.01 + 5 gives
  // 6 again in column 1.
  for (Eigen::Index r = 0; r < 3; ++r)
    for (Eigen::Index c = 0; c < 3; ++c) EXPECT_NEAR(back[0].data(r, c), in[0].data(r, c), 2e-5f);
  // One list as input and output gives the same values.
  std::vector<MatrixFile> same = in;
  n.NormaliseData(same, same);
  EXPECT_TRUE(same[0].data == out[0].data);
}

TEST(MinMax, ExcludedColumnsAndStatistics) {
  // Column 1 is excluded. With its range of 0 to 1 it would otherwise become about 0.131, so exact
  // equality shows that the value passes through unscaled.
  CMinMaxNormalisation n(2, 0.01f, 0.99f, vec({0, 0}), vec({1, 1}), {1});
  std::vector<MatrixFile> in = {{"a", rows({{0.5f, 0.123456f}})}};
  n.NormaliseData(in, in);
  EXPECT_EQ(in[0].data(0, 1), 0.123456f);

  std::vector<MatrixFile> files = {{"a", rows({{1, 5}, {3, -2}})}, {"b", rows({{0, 7}})}};
  // Empty vectors are accepted at construction as long as statistics are found or loaded before
  // normalising.
  CMinMaxNormalisation find(2, 0.01f, 0.99f, Eigen::RowVectorXf(), Eigen::RowVectorXf(), {});
  find.FindMinMaxValues(files);
  EXPECT_TRUE(find.m_minVector == vec({0, -2}));
  EXPECT_TRUE(find.m_maxVector == vec({3, 7}));
  std::vector<MatrixFile> joined = {{"ab", rows({{1, 5}, {3, -2}, {0, 7}})}};
  // The same three frames in one file must give the same extremes, so the search may not restart
  // at a file boundary.
  CMinMaxNormalisation once(2, 0.01f, 0.99f, Eigen::RowVectorXf(), Eigen::RowVectorXf(), {});
  once.FindMinMaxValues(joined);
  EXPECT_TRUE(once.m_minVector == find.m_minVector && once.m_maxVector == find.m_maxVector);

  // The mean is pooled over frames, not over files: (1 + 3 + 0) / 3 = 4/3, while averaging the two
  // file means would give 1.
  const Eigen::RowVectorXf mean = find.ComputeMean(files);
  EXPECT_FLOAT_EQ(mean(0), 4.0f / 3.0f);
  MatrixFile single{"s", rows({{2, 2}})};
  std::vector<MatrixFile> singles = {single};
  // One frame equal to the mean gives a deviation of 0. A divisor of frames minus one would be 0 /
  // 0 here, so the sum is divided by the frame count.
  EXPECT_TRUE(find.ComputeStd(singles, vec({2, 2})).isZero());

  Dnn::Configuration::CConfiguration cfg;
  // The values are split at half their count, rounded down: 5 / 2 = 2 minima, and the remaining
  // three become maxima. An odd count is not refused at load time, and the new vectors replace
  // those found above.
  cfg.label_norm_stats = {rows({{1}, {2}, {3}, {4}, {5}}), 5};
  find.LoadMinMaxValues(cfg, "label_norm_HTS_2.dat");
  EXPECT_TRUE(find.m_minVector == vec({1, 2}));
  EXPECT_TRUE(find.m_maxVector == vec({3, 4, 5}));
}

TEST(MinMax, FailuresRaise) {
  CMinMaxNormalisation n(2, 0.01f, 0.99f, vec({0, 0}), vec({1, 1}), {});
  std::vector<MatrixFile> in = {{"a", rows({{1, 1}})}, {"b", rows({{1, 1, 1}})}, {"c", rows({{1, 1}})}};
  std::vector<MatrixFile> out(3);
  // The width is checked per matrix inside the loop. "b" is three wide, so "a" is already written
  // and "c" is never reached; a caller must not treat the output as complete after an error.
  EXPECT_EQ(errorOf([&] { n.NormaliseData(in, out); }), "Assertion failed: features.cols() == m_featureDimension");
  EXPECT_EQ(out[0].data.rows(), 1);  // written before the failure
  EXPECT_EQ(out[2].data.size(), 0);
  EXPECT_EQ(errorOf([&] { n.DenormaliseData(in, out); }), "Assertion failed: features.cols() == m_featureDimension");
  std::vector<MatrixFile> shortOut(1);
  EXPECT_NE(errorOf([&] { n.NormaliseData(in, shortOut); }), "(no error)");

  // Statistics that do not cover the feature width (an odd label
  // statistics file, or none loaded at all).
  Dnn::Configuration::CConfiguration cfg;
  // 3 / 2 = 1 minimum and two maxima. Loading accepts this, and the mismatch surfaces when the
  // statistics are used.
  cfg.label_norm_stats = {rows({{1}, {2}, {3}}), 3};
  n.LoadMinMaxValues(cfg, "odd.dat");
  std::vector<MatrixFile> ok = {{"a", rows({{1, 1}})}};
  EXPECT_EQ(errorOf([&] { n.NormaliseData(ok, ok); }),
            "min-max statistics hold 1 minima and 2 maxima for a feature dimension of 2");
  CMinMaxNormalisation empty(2, 0.01f, 0.99f, Eigen::RowVectorXf(), Eigen::RowVectorXf(), {});
  EXPECT_NE(errorOf([&] { empty.DenormaliseData(ok, ok); }), "(no error)");
  // The excluded index 2 is one past the last column of a two-column feature.
  CMinMaxNormalisation excluded(2, 0.01f, 0.99f, vec({0, 0}), vec({1, 1}), {2});
  EXPECT_NE(errorOf([&] { excluded.NormaliseData(ok, ok); }), "(no error)");
  std::vector<MatrixFile> none;
  EXPECT_NE(errorOf([&] { excluded.FindMinMaxValues(none); }), "(no error)");
  // The width is right but there are no rows, so no minimum or maximum exists. This raises just
  // like an empty file list.
  std::vector<MatrixFile> noFrames = {{"a", MatrixRXf(0, 2)}};
  EXPECT_NE(errorOf([&] { excluded.FindMinMaxValues(noFrames); }), "(no error)");
  // Empty lists: nothing written, the denormaliser logs its count.
  LogCapture log("acoustic_norm");
  // The odd statistics loaded earlier are still in n, so matching ones are put back before the
  // calls on empty lists.
  n.m_minVector = vec({0, 0});
  n.m_maxVector = vec({1, 1});
  n.NormaliseData(none, none);
  n.DenormaliseData(none, none);
  EXPECT_TRUE(log.has(spdlog::level::info, "MinMaxNormalisation.denormaliseData for 0 files"));
}

TEST(MeanVariance, Denormalisation) {
  CMeanVarianceNorm n(2);
  std::vector<MatrixFile> list = {{"gen", rows({{0, 1}, {2, -1}})}};
  // Each value becomes value * deviation + mean: 2 * 2 + 10 = 14 and -1 * 0.5 + 20 = 19.5. These
  // are exact in binary, so the comparison needs no tolerance. Input and output are the same list.
  n.FeatureDenormalisation(list, list, vec({10, 20}), vec({2, 0.5f}));
  EXPECT_EQ(list[0].name, "gen");
  EXPECT_TRUE(list[0].data == rows({{10, 20.5f}, {14, 19.5f}}));
}

TEST(MeanVariance, DenormalisationFailures) {
  CMeanVarianceNorm n(2);
  std::vector<MatrixFile> two = {{"a", rows({{0, 1}})}, {"b", rows({{0, 1}})}};
  std::vector<MatrixFile> three(3);
  LogCapture log("feature_normalisation");
  // The mean is also too long here, yet the error is about the file counts, so that check comes
  // first.
  EXPECT_EQ(errorOf([&] { n.FeatureDenormalisation(two, three, vec({1, 2, 3}), vec({1, 1})); }),
            "Assertion failed: inFileList.size() == outFileList.size()");
  EXPECT_TRUE(log.has(spdlog::level::critical, "The input and output file numbers are not the same! 2 vs 3"));
  std::vector<MatrixFile> copy = two;
  EXPECT_EQ(errorOf([&] { n.FeatureDenormalisation(two, copy, vec({1, 2, 3}), vec({1, 1})); }),
            "Assertion failed: meanVector.size() == m_featureDimension && stdVector.size() == m_featureDimension");
  // The statistics are checked before the first file is written, which leaves the output as it
  // was.
  EXPECT_TRUE(copy[0].data == two[0].data);
  std::vector<MatrixFile> empty;
  n.FeatureDenormalisation(empty, empty, vec({1, 2}), vec({1, 1}));
  // The statistics are checked even when there are no files to process.
  EXPECT_NE(errorOf([&] { n.FeatureDenormalisation(empty, empty, vec({1}), vec({1, 1})); }), "(no error)");
  std::vector<MatrixFile> mixed = {{"a", rows({{1, 1}})}, {"b", rows({{1}})}, {"c", rows({{1, 1}})}};
  std::vector<MatrixFile> out(3);
  EXPECT_EQ(errorOf([&] { n.FeatureDenormalisation(mixed, out, vec({1, 1}), vec({1, 1})); }),
            "Assertion failed: features.cols() == m_featureDimension");
  // As with min-max, files before the failing one are already written and later ones stay empty.
  EXPECT_EQ(out[0].data.rows(), 1);
  EXPECT_EQ(out[2].data.size(), 0);
}

TEST(MeanVariance, StatisticsAndNormalisation) {
  CMeanVarianceNorm n(1);
  std::vector<MatrixFile> files = {{"a", rows({{1}, {3}})}, {"b", rows({{5}})}};
  std::vector<MatrixFile> out(2);
  // Mean (1 + 3 + 5) / 3 = 3 and variance (4 + 0 + 4) / 3 = 8/3, dividing by the frame count. The
  // frame 5 becomes 2 / sqrt(8/3), about 1.22.
  const auto [mean, deviation] = n.FeatureNormalisation(files, out);
  EXPECT_FLOAT_EQ(mean(0), 3.0f);
  EXPECT_NEAR(deviation(0), std::sqrt(8.0f / 3.0f), 1e-6f);
  EXPECT_NEAR(out[1].data(0, 0), 2.0f / std::sqrt(8.0f / 3.0f), 1e-6f);
  // The first list fixes the statistics.
  std::vector<MatrixFile> other = {{"c", rows({{100}})}};
  std::vector<MatrixFile> otherOut(1);
  // n still holds the mean 3 from the first call, so the value 100 does not move it.
  EXPECT_FLOAT_EQ(n.FeatureNormalisation(other, otherOut).first(0), 3.0f);

  CMeanVarianceNorm constant(1);
  std::vector<MatrixFile> twos = {{"a", rows({{2}, {2}})}};
  std::vector<MatrixFile> twosOut(1);
  const auto stats = constant.FeatureNormalisation(twos, twosOut);
  EXPECT_EQ(stats.second(0), 0.0f);
  // A constant column has deviation 0, so the division is (2 - 2) / 0, which is not finite.
  EXPECT_FALSE(std::isfinite(twosOut[0].data(0, 0)));

  VoiceFolder voice(Files{{"six.dat", floatBytes({1, 2, 3, 4, 5, 6})}, {"five.dat", floatBytes({1, 2, 3, 4, 5})}});
  CMeanVarianceNorm loaded(3);
  auto six = loaded.LoadMeanStdValues(voice.root(), "six.dat");
  // The file is a plain run of floats: the first half is the mean, the rest the deviation.
  EXPECT_TRUE(six.first == vec({1, 2, 3}) && six.second == vec({4, 5, 6}));
  auto five = loaded.LoadMeanStdValues(voice.root(), "five.dat");
  // 5 / 2 = 2 means and three deviations. The lengths are not compared with the dimension of 3
  // while loading.
  EXPECT_TRUE(five.first == vec({1, 2}) && five.second == vec({3, 4, 5}));
  // Loaded statistics are not marked: normalisation computes its own.
  std::vector<MatrixFile> three = {{"a", rows({{0, 0, 0}, {2, 2, 2}})}};
  EXPECT_TRUE(loaded.FeatureNormalisation(three, three).first == vec({1, 1, 1}));

  // Statistics of part of the columns do not cover the width.
  CMeanVarianceNorm partial(2);
  std::vector<MatrixFile> wide = {{"a", rows({{1, 2}})}};
  partial.ComputeMean(wide, 0, 1);
  EXPECT_NE(errorOf([&] { partial.FeatureNormalisation(wide, wide); }), "(no error)");
  // The column range ends at 3, past the width of 2.
  EXPECT_NE(errorOf([&] { partial.ComputeMean(wide, 1, 3); }), "(no error)");

  // The base operations over file names do nothing.
  EXPECT_EQ(n.CFeatureNormBase::FeatureNormalisation(std::vector<std::string>{"x"}, std::vector<std::string>{"y"}).first.size(), 0);
}

TEST(MeanVariance, MinMaxOverFilesAndStandardisedFiles) {
  VoiceFolder voice(Files{{"a.cmp", floatBytes({1, 9, 4, 2})}, {"b.cmp", floatBytes({-3, 5})}});
  CMeanVarianceNorm n(2);
  // With two floats per frame, a.cmp holds (1, 9) and (4, 2), and b.cmp holds (-3, 5). The
  // extremes are taken per column over both files.
  n.FindMinMaxValues(voice.root(), {"a.cmp", "b.cmp"}, 0, 2);
  EXPECT_TRUE(n.m_minVector == vec({-3, 2}));
  EXPECT_TRUE(n.m_maxVector == vec({4, 9}));
  std::vector<MatrixFile> files = {{"a", rows({{1, 2}, {3, 2}})}};
  // Column 0 has mean 2 and deviation 1, so 1 and 3 are written as -1 and 1. Column 1 is constant,
  // with deviation 0, and its written values are not compared.
  const auto [mean, deviation] = n.NormalStandardization(voice.root(), files, {voice.path("a.norm")}, 2);
  EXPECT_TRUE(mean == vec({2, 2}));
  const MatrixRXf written = Dnn::IOFuncs::CBinaryIOCollection::LoadBinaryFile(voice.root(), "a.norm", 2);
  EXPECT_EQ(written(0, 0), -1.0f);
  EXPECT_EQ(written(1, 0), 1.0f);
  // One matrix without an output name raises.
  EXPECT_NE(errorOf([&] { n.NormalStandardization(voice.root(), files, {}, 2); }), "(no error)");
}
