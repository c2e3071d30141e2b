// Predicted durations written back into label lines, and duration matrices
// and durational features made from aligned label files.
#include <fstream>
#include <sstream>

#include "BinaryIOCollection.h"
#include "LabelModification.h"
#include "LabelNormalisation.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixFile;
using Dnn::MatrixRXf;
using Dnn::Frontend::CHTSLabelModification;
using Dnn::Frontend::CHTSLabelNormalisation;

namespace {

// The name "dur" is what the error messages expected in the failure cases quote.
MatrixFile durations(const MatrixRXf& m) { return MatrixFile{"dur", m}; }

}  // namespace

// One frame is 50000 time units, so 3 frames give 0 to 150000. The silent phone takes no matrix
// row: its states get 600000 each, and row 1 goes to b-M+c. The fraction in 2.9 is cut off, giving
// 2 frames (3850000 to 3950000), and the empty line is dropped from the result.
TEST(DurationLabels, StateAlignmentFromLabelOnlyLines) {
  CHTSLabelModification modifier({"*-pau+*"}, "state_align");
  std::vector<std::vector<std::string>> labels = {{"a-L+b", "", "x-pau+y", "b-M+c"}};
  std::vector<MatrixFile> d = {durations(rows({{3, 4, 5, 2, 1}, {1, 1, 2.9f, 1, 1}}))};
  modifier.ModifyDurationLabels(labels, d, "");
  const std::vector<std::string> expected = {
      "0 150000 a-L+b[2]",       "150000 350000 a-L+b[3]",   "350000 600000 a-L+b[4]",   "600000 700000 a-L+b[5]",
      "700000 750000 a-L+b[6]",  "750000 1350000 x-pau+y[2]", "1350000 1950000 x-pau+y[3]",
      "1950000 2550000 x-pau+y[4]", "2550000 3150000 x-pau+y[5]", "3150000 3750000 x-pau+y[6]",
      "3750000 3800000 b-M+c[2]", "3800000 3850000 b-M+c[3]", "3850000 3950000 b-M+c[4]",
      "3950000 4000000 b-M+c[5]", "4000000 4050000 b-M+c[6]"};
  EXPECT_EQ(labels[0], expected);
}

// A timed silent line keeps its own length but is moved to the running time: 500000-550000 becomes
// 0-50000. The old times of the other lines are ignored; their lengths come from the matrix, so
// state [4] with 3 frames runs from 200000 to 350000.
TEST(DurationLabels, StateAlignmentFromTimedLines) {
  CHTSLabelModification modifier({"*-pau+*"}, "state_align");
  std::vector<std::string> lines = {"500000 550000 x-pau+y[2]", "900 1000 a-L+b[2]", "0 0 a-L+b[3]", "0 0 a-L+b[4]",
                                    "0 0 a-L+b[5]", "0 0 a-L+b[6]"};
  modifier.ModifyDurFromStateAlignmentLabels(lines, durations(rows({{1, 2, 3, 4, 5}})), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"0 50000 x-pau+y[2]", "50000 100000 a-L+b[2]", "100000 200000 a-L+b[3]",
                                             "200000 350000 a-L+b[4]", "350000 550000 a-L+b[5]",
                                             "550000 800000 a-L+b[6]"}));
}

// Here the matrix has one column and one row per non-silent phone. Silence without times gets
// 3000000 units, the sum of the five 600000-unit states used in state alignment, while timed
// silence keeps its length, even 2 units (7 to 9). The empty line stays in place, unlike in state
// alignment.
TEST(DurationLabels, PhoneAlignment) {
  CHTSLabelModification modifier({"*-pau+*"}, "phone_align");
  std::vector<std::vector<std::string>> labels = {{"x-pau+y", "a-L+b", "", "7 9 x-pau+y", "100 200 b-M+c"}};
  modifier.ModifyDurationLabels(labels, {durations(rows({{2}, {3}}))}, "");
  EXPECT_EQ(labels[0], (std::vector<std::string>{"0 3000000 x-pau+y", "3000000 3100000 a-L+b", "",
                                                 "3100000 3100002 x-pau+y", "3100002 3250002 b-M+c"}));
}

TEST(DurationLabels, SilencePatternsAndWrittenFile) {
  VoiceFolder folder(Files{});
  // These three patterns match any label, so a-L+b counts as silent.
  for (const std::string everything : {"", "*", "**"}) {
    CHTSLabelModification modifier({"*-sil+*", everything}, "state_align");
    std::vector<std::vector<std::string>> labels = {{"a-L+b"}};
    // The matrix has the right width but no rows; a phone taken for non-silent would raise for
    // want of a row.
    modifier.ModifyDurationLabels(labels, {durations(MatrixRXf(0, 5))}, folder.path("out.lab"));
    ASSERT_EQ(labels[0].size(), 5u);
    EXPECT_EQ(labels[0][4], "2400000 3000000 a-L+b[6]");
    EXPECT_EQ(modifier.m_silencePattern[0], "-sil+");  // stored patterns lose their stars
  }
  std::ifstream written(folder.path("out.lab"));
  std::stringstream text;
  text << written.rdbuf();
  // 26 characters cover the first line with its newline (18) and the start of the second, which
  // shows both the line ending and the running time.
  EXPECT_EQ(text.str().substr(0, 26), "0 600000 a-L+b[2]\n600000 1");
  CHTSLabelModification phone({"*"}, "phone_align");
  std::vector<std::vector<std::string>> labels = {{"a-L+b"}};
  phone.ModifyDurationLabels(labels, {durations(MatrixRXf(0, 1))}, "");
  EXPECT_EQ(labels[0][0], "0 3000000 a-L+b");
  // An empty pattern list makes nothing silent, whereas a list holding an empty pattern makes
  // everything silent.
  CHTSLabelModification noPatterns({}, "phone_align");
  EXPECT_EQ(noPatterns.CheckSilencePattern("x-pau+y"), 0);
}

// Several cases fail at the second phone, after the first could already have been converted; the
// lines must still be unchanged, so results may be stored only once the whole utterance has
// succeeded. The time overflow comes from 45000 * 50000 = 2250000000, above the 32-bit limit of
// 2147483647, and 3e9 frames do not fit in 32 bits even before scaling.
TEST(DurationLabels, FailuresRaiseAndKeepTheLines) {
  const std::vector<std::string> original = {"a-L+b", "b-M+c"};
  struct Case {
    std::string type;
    std::vector<MatrixFile> durations;
    std::string error;
  } cases[] = {
      {"state_align", {durations(rows({{1, 1, 1, 1, 1}}))}, "duration matrix dur has 1 rows, fewer than the non-silent phones"},
      {"state_align", {durations(rows({{1, 1, 1, 1}}))}, "Assertion failed: durFeatures.cols() == durDim"},
      {"phone_align", {durations(rows({{1, 1}, {1, 1}}))}, "Assertion failed: durFeatures.cols() == durDim"},
      {"state_align", {durations(rows({{1, 1, 1, 1, 1}, {45000, 1, 1, 1, 1}}))}, "utterance too long for 32-bit label times"},
      {"phone_align", {durations(rows({{1}, {3e9f}}))}, "duration matrix dur holds a duration outside 32 bits"},
      {"phone_align", {durations(rows({{1}, {1}})), durations(rows({{1}}))}, "The number of input and output files should be the same!"},
      {"stateAlign", {durations(rows({{1}, {1}}))}, "We don't support stateAlign labels as of now!!"},
  };
  for (const auto& c : cases) {
    CHTSLabelModification modifier({"*-pau+*"}, c.type);
    std::vector<std::vector<std::string>> labels = {original};
    LogCapture dur("dur");
    EXPECT_EQ(errorOf([&] { modifier.ModifyDurationLabels(labels, c.durations, ""); }), c.error);
    EXPECT_EQ(labels[0], original) << c.error;
  }
  // With no utterance even an unsupported type passes.
  CHTSLabelModification modifier({}, "stateAlign");
  std::vector<std::vector<std::string>> none;
  modifier.ModifyDurationLabels(none, {}, "");
}

// ---------------------------------------------------------------------------
// Duration matrices from aligned label files

class DurationData : public testing::Test {
protected:
  // state.lab holds one phone whose states last 1, 2, 1, 4 and 1 frames, 9 in all. phone.lab holds
  // phones of 2 frames and 1 frame with an empty line between them. The coarse_coding mode is
  // needed by the durational feature test, which reads the table.
  DurationData()
      : voice_(Files{{"q.hed", "QS \"a\" {*-a+*}\n"},
                {"state.lab",
                 "0 50000 a[2]\n50000 150000 a[3]\n150000 200000 a[4]\n200000 400000 a[5]\n400000 450000 a[6]\n"},
                {"phone.lab", "0 100000 a\n\n100000 150000 b\n"}}),
        n_(voice_.root(), "q.hed", true, "coarse_coding", true) {}
  MatrixRXf read(const std::string& labelType, const std::string& featureType, const std::string& unit,
                 const std::string& feat) {
    // Any type other than state_align reads the phone file, including the unsupported one in the
    // failure test.
    const std::string file = labelType == "state_align" ? "state.lab" : "phone.lab";
    return n_.ExtractDurFeatures(voice_.root(), voice_.path(file), "", labelType, featureType, unit, feat);
  }
  VoiceFolder voice_;
  CHTSLabelNormalisation n_;
};

// Numerical features are frame counts: one row of five for state units, or their sum 9 for the
// phoneme unit. Binary features have one row per frame and put a 1 on the last frame of each unit,
// so the state lengths 1, 2, 1, 4, 1 become 1, 01, 1, 0001, 1.
TEST_F(DurationData, OptionSetsOfPreparation) {
  EXPECT_TRUE(read("state_align", "numerical", "state", "phoneme") == rows({{1, 2, 1, 4, 1}}));
  EXPECT_TRUE(read("state_align", "binary", "state", "frame") == rows({{1}, {0}, {1}, {1}, {0}, {0}, {0}, {1}, {1}}));
  EXPECT_TRUE(read("phone_align", "binary", "phoneme", "frame") == rows({{0}, {1}, {1}}));
  EXPECT_TRUE(read("phone_align", "numerical", "phoneme", "phoneme") == rows({{2}, {1}}));
  EXPECT_TRUE(read("state_align", "numerical", "phoneme", "phoneme") == rows({{9}}));
  EXPECT_TRUE(read("state_align", "binary", "phoneme", "frame") == rows({{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {1}}));
}

TEST_F(DurationData, PreparationWritesFiles) {
  std::string featureType;
  // featureType is passed by reference: it goes in empty and comes back as the type chosen for
  // state_align. The absent label file must not stop the batch.
  n_.PrepareDurData(voice_.root(), {voice_.path("state.lab"), voice_.path("missing.lab")},
                    {voice_.path("state.dur"), voice_.path("missing.dur")}, "state_align", featureType);
  EXPECT_EQ(featureType, "numerical");
  // Preparation was given disk paths; reading back uses names relative to the mounted folder.
  EXPECT_TRUE(Dnn::IOFuncs::CBinaryIOCollection::LoadBinaryFile(voice_.root(), "state.dur", 5) ==
              rows({{1, 2, 1, 4, 1}}));
  EXPECT_EQ(Dnn::IOFuncs::CBinaryIOCollection::LoadBinaryFile(voice_.root(), "missing.dur", 5).rows(), 0);

  std::string unknown = "ordinal";
  LogCapture dur("dur");
  // An unknown type is logged as critical here and does not raise; an exception would fail the
  // test at this call.
  n_.PrepareDurData(voice_.root(), {voice_.path("phone.lab")}, {""}, "phone_align", unknown);
  EXPECT_TRUE(dur.has(spdlog::level::critical,
                      "Unknown feature type: ordinal\n Please use one of the following: binary, numerical"));
}

TEST_F(DurationData, FailuresRaise) {
  std::string numerical = "numerical";
  EXPECT_EQ(errorOf([&] { n_.PrepareDurData(voice_.root(), {"a", "b"}, {"a"}, "state_align", numerical); }),
            "The number of input and output files should be the same!");
  EXPECT_EQ(errorOf([&] { read("stateAlign", "numerical", "state", "phoneme"); }),
            "We don't support stateAlign labels as of now!!");
  EXPECT_EQ(errorOf([&] { read("state_align", "binary", "frame", "frame"); }),
            "Unknown unit size: frame\n Please use one of the following: state, phoneme");
  EXPECT_EQ(errorOf([&] { read("phone_align", "binary", "state", "frame"); }),
            "Unknown unit size: state \n Please use one of the following: phoneme");
  EXPECT_NE(errorOf([&] { read("phone_align", "numerical", "phoneme", "frame"); }), "(no error)");
  EXPECT_NE(errorOf([&] { read("phone_align", "ordinal", "phoneme", "frame"); }), "(no error)");
  // Only states [2] and [3] are present, too few for a row of five counts.
  voice_.write("short.lab", "0 50000 a[2]\n50000 100000 a[3]\n");
  EXPECT_NE(errorOf([&] {
              n_.ExtractDurFeatures(voice_.root(), voice_.path("short.lab"), "", "state_align", "numerical", "state",
                                    "phoneme");
            }),
            "(no error)");
  // A phone of zero frames has no last frame on which to put the 1.
  voice_.write("zero.lab", "0 0 a\n");
  EXPECT_NE(errorOf([&] {
              n_.ExtractDurFeatures(voice_.root(), voice_.path("zero.lab"), "", "phone_align", "binary", "phoneme",
                                    "frame");
            }),
            "(no error)");
}

TEST_F(DurationData, FrameCountsFromTimes) {
  voice_.write("times.lab", "0 49999 a\n0 50000 a\n0 99999 a\n0 268450000 a\n");
  EXPECT_TRUE(n_.ExtractDurFeatures(voice_.root(), voice_.path("times.lab"), "", "phone_align", "numerical",
                                    "phoneme", "phoneme") == rows({{0}, {1}, {1}, {5368}}));
}

// Durations of 4 and 2 frames give 4 + 2 rows, each holding the three coarse-coding values of its
// position followed by the frame count of its phone.
TEST_F(DurationData, DurationalFeatures) {
  MatrixRXf d = rows({{4}, {2}});
  const MatrixRXf f = n_.ExtractDurationalFeatures(voice_.root(), "", d);
  ASSERT_EQ(f.rows(), 6);
  ASSERT_EQ(f.cols(), 4);
  const MatrixRXf four = n_.ExtractCoarseCodingFeaturesRelative(4);
  const MatrixRXf two = n_.ExtractCoarseCodingFeaturesRelative(2);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.row(i) == (Eigen::RowVector4f(four(i, 0), four(i, 1), four(i, 2), 4)));
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(f.row(4 + i) == (Eigen::RowVector4f(two(i, 0), two(i, 1), two(i, 2), 2)));

  // The row total is truncated after summing, 2.7 + 2.7 = 5.4 to 5, but each phone is truncated
  // first and fills 2 rows. The fifth row therefore stays zero.
  MatrixRXf fractional = rows({{2.7f}, {2.7f}});
  const MatrixRXf g = n_.ExtractDurationalFeatures(voice_.root(), "", fractional);
  ASSERT_EQ(g.rows(), 5);
  EXPECT_TRUE(g.row(4).isZero());
  EXPECT_EQ(g(3, 3), 2.0f);

  voice_.write("d.dur", floatBytes({3, 1}));
  MatrixRXf loaded;
  // When a file is named, the matrix argument is an output: it receives the file's values as one
  // column.
  EXPECT_EQ(n_.ExtractDurationalFeatures(voice_.root(), "d.dur", loaded).rows(), 4);
  EXPECT_TRUE(loaded == rows({{3}, {1}}));

  VoiceFolder other(Files{{"q.hed", "QS \"a\" {*-a+*}\n"}});
  CHTSLabelNormalisation full(other.root(), "q.hed", true, "full", true);
  MatrixRXf plain = rows({{2}, {1}});
  // In full mode the result has the right shape, 2 + 1 rows by the nine frame columns of that
  // mode, but is left at zero.
  const MatrixRXf z = full.ExtractDurationalFeatures(other.root(), "", plain);
  EXPECT_EQ(z.rows(), 3);
  EXPECT_EQ(z.cols(), 9);
  EXPECT_TRUE(z.isZero());
  MatrixRXf negative = rows({{-1}});
  EXPECT_NE(errorOf([&] { n_.ExtractDurationalFeatures(voice_.root(), "", negative); }), "(no error)");
}
