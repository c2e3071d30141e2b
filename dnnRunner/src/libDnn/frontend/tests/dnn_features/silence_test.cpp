// Removal of silent rows from label matrices, and the training-side trim.
#include "BinaryIOCollection.h"
#include "LabelNormalisation.h"
#include "SilenceRemover.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixFile;
using Dnn::MatrixRXf;
using Dnn::Frontend::CHTSLabelNormalisation;
using Dnn::Frontend::CSilenceRemover;

namespace {

// Each row holds its own index, so the values left after removal tell directly which input rows
// survived.
MatrixRXf numbered(Eigen::Index rows) {
  MatrixRXf m(rows, 1);
  for (Eigen::Index r = 0; r < rows; ++r) m(r, 0) = static_cast<float>(r);
  return m;
}

// Only the exact text "phone_align" selects the phone loader. Any other type, including the
// spelling "stateAlign" in the table below, is read as state alignment.
std::vector<int32_t> kept(CSilenceRemover& remover, const std::vector<std::string>& lines) {
  return remover.m_labelType == "phone_align" ? remover.LoadPhoneAlignment(lines) : remover.LoadAlignment(lines, "");
}

}  // namespace

TEST(SilenceRemoval, KeptRowsPerSetting) {
  // The expected rows imply 50000 time units per frame: the pause takes rows 0 and 1, "a" lasts
  // 120000 units but counts as two whole frames (rows 2 and 3), "b" has no length and takes none,
  // and "c" takes rows 4 to 6. The blank line takes no row and must not shift the count.
  const std::vector<std::string> timedPhones = {"0 100000 x-pau+y", "", "100000 220000 x-a+y", "220000 220000 x-b+y",
                                                "220000 370000 x-c+y"};
  // Each line lasts one frame. In mode "none" without frame features the two lines of a phone
  // share one row, so only row 1 is kept. In "state_only" each line is its own row, which keeps
  // rows 2 and 3.
  const std::vector<std::string> states = {"0 50000 x-pau+y[2]", "0 50000 x-pau+y[6]", "0 50000 x-a+y[2]",
                                           "0 50000 x-a+y[6]"};
  // Without times no frame count can be derived, so the settings that need frames expect an empty
  // list. The others count one row per phone and skip the blank line, giving rows 1 and 2.
  const std::vector<std::string> labelOnly = {"x-pau+y", "x-a+y", "", "x-b+y"};
  struct Case {
    std::string type;
    bool frames;
    std::string mode;
    std::vector<std::string> lines;
    std::vector<int32_t> expected;
  } cases[] = {
      {"phone_align", true, "none", timedPhones, {2, 3, 4, 5, 6}},  // 2 + 2 + 0 + 3 frames
      {"phone_align", true, "none", labelOnly, {}},
      {"phone_align", false, "none", labelOnly, {1, 2}},
      {"phone_align", false, "full", labelOnly, {}},
      {"state_align", false, "none", states, {1}},
      {"state_align", false, "none", labelOnly, {1, 2}},
      {"state_align", false, "state_only", states, {2, 3}},
      // A label-only line is a whole phone: five state rows, as the loader writes them.
      {"state_align", false, "state_only", labelOnly, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"state_align", false, "full", labelOnly, {}},
      {"stateAlign", true, "full", states, {2, 3}},
  };
  for (const auto& c : cases) {
    CSilenceRemover remover(1, {"*-pau+*"}, c.type, c.frames, c.mode);
    EXPECT_EQ(kept(remover, c.lines), c.expected) << c.type << " " << c.frames << " " << c.mode;
  }
}

// The remover works out row numbers from the labels alone, so it must count exactly as the loader
// does, or it would cut the wrong rows. Four phones give 20 rows here; the pauses own rows 0 to 4
// and 15 to 19, which leaves 10.
TEST(SilenceRemoval, StateOnlyAgreesWithTheLoader) {
  VoiceFolder voice(Files{{"q.hed", "QS \"a\" {*-a+*}\n"}});
  CHTSLabelNormalisation loader(voice.root(), "q.hed", false, "state_only", true);
  const std::vector<std::vector<std::string>> labels = {{"x-pau+y", "x-a+y", "x-b+y", "x-pau+y"}};
  std::vector<MatrixFile> features(1), output(1);
  loader.PerformNormalisation(labels, features, "state_align");
  ASSERT_EQ(features[0].data.rows(), 20);
  // The width comes from the loader because RemoveSilence asserts that the matrix has as many
  // columns as the remover was built for.
  CSilenceRemover remover(loader.m_dimension, {"*-pau+*"}, "state_align", false, "state_only");
  remover.RemoveSilence(features, labels, output);
  ASSERT_EQ(output[0].data.rows(), 10);
  // Column 0 answers the single question and tells the two phones apart. Column 1 counts the
  // states 1 to 5, so a shift by even one row would show.
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(output[0].data(j, 0), 1.0f);      // x-a+y
    EXPECT_EQ(output[0].data(5 + j, 0), 0.0f);  // x-b+y
    EXPECT_EQ(output[0].data(j, 1), static_cast<float>(j + 1));
  }
}

TEST(SilenceRemoval, PatternsAndMatrices) {
  // A pattern made of stars alone matches every label, so nothing is kept. The result is still a
  // valid matrix with no rows, and the output entry keeps its own name instead of taking the
  // input's.
  for (const std::string everything : {"", "*", "**"}) {
    CSilenceRemover remover(1, {everything}, "phone_align", false, "none");
    std::vector<MatrixFile> in = {{"a", numbered(2)}}, out = {{"o", MatrixRXf()}};
    remover.RemoveSilence(in, {{"x", "y"}}, out);
    EXPECT_EQ(out[0].data.rows(), 0);
    EXPECT_EQ(out[0].name, "o");
  }
  // Only the outer stars act as wildcards. The inner one must occur literally in the label, which
  // is why "ab" fails and "xa*by" matches.
  CSilenceRemover star(1, {"*a*b*"}, "phone_align", false, "none");
  EXPECT_FALSE(star.CheckSilencePattern("ab"));
  EXPECT_TRUE(star.CheckSilencePattern("xa*by"));
  EXPECT_FALSE(star.CheckSilencePattern(""));

  // More label rows than feature rows: the extra indices are dropped, and
  // the warning compares counts before that.
  CSilenceRemover remover(1, {"*-pau+*"}, "phone_align", false, "none");
  // Labels 0, 1 and 3 are speech, but the matrix ends at row 1, so index 3 is dropped and both
  // rows come through unchanged.
  std::vector<MatrixFile> in = {{"a", numbered(2)}}, out(1);
  LogCapture silence("silence");
  remover.RemoveSilence(in, {{"x-a+y", "x-b+y", "x-pau+y", "x-c+y"}}, out);
  EXPECT_TRUE(out[0].data == numbered(2));
  // Now indices 0, 2 and 3 are kept. Three kept indices equal three feature rows, so the warning
  // appears although row 1 is then removed as a pause.
  in[0].data = numbered(3);
  remover.RemoveSilence(in, {{"x-a+y", "x-pau+y", "x-c+y", "x-d+y"}}, out);
  EXPECT_TRUE(silence.has(spdlog::level::warn, "WARNING: no silence found!"));
  EXPECT_TRUE(out[0].data == rows({{0}, {2}}));
}

TEST(SilenceRemoval, FailuresRaise) {
  CSilenceRemover remover(2, {"*-pau+*"}, "phone_align", true, "none");
  std::vector<MatrixFile> in = {{"a", numbered(2)}}, out(1), two(2);
  LogCapture silence("silence");
  EXPECT_EQ(errorOf([&] { remover.RemoveSilence(in, {{"x"}}, two); }),
            "The number of input and output files does not equal!");
  EXPECT_TRUE(silence.has(spdlog::level::critical, "The number of input and output files does not equal!"));
  // The matrix has one column while the remover was built for two. The next line widens it so that
  // the later cases get past this check and reach the label parser.
  EXPECT_EQ(errorOf([&] { remover.RemoveSilence(in, {{"x"}}, out); }), "Assertion failed: oriCmpData.cols() == m_nCmp");
  in[0].data = MatrixRXf::Zero(2, 2);
  EXPECT_EQ(errorOf([&] { remover.RemoveSilence(in, {{"0 x x-a+y"}}, out); }), "stoi");
  EXPECT_EQ(errorOf([&] { remover.RemoveSilence(in, {{"0 5"}}, out); }), "label line without a label: |0 5|");
  EXPECT_EQ(errorOf([&] { remover.RemoveSilence(in, {{"9 5 x"}}, out); }), "label line ends before it starts: |9 5 x|");
  // At 50000 units per frame each line gives 40000 rows. Two lines stay under the limit and the
  // third brings the total to 120000, so the limit applies to the sum and not to a single line.
  EXPECT_EQ(errorOf([&] { remover.RemoveSilence(in, {{"0 2000000000 x", "0 2000000000 x", "0 2000000000 x"}}, out); }),
            "label lines describe more than 100000 rows");
  // A timed state line whose label carries no state number in brackets must raise. The wording is
  // left open; the test only asks for some error.
  CSilenceRemover state(2, {}, "state_align", false, "none");
  EXPECT_NE(errorOf([&] { state.LoadAlignment({"0 5 x"}, ""); }), "(no error)");
}

TEST(SilenceRemoval, TrimSilence) {
  // The files hold one float per frame, equal to the frame number, so the expected lists below can
  // be read as frame numbers.
  VoiceFolder voice(Files{{"short.cmp", floatBytes({0, 1, 2, 3})},
                     {"long.cmp", floatBytes({0, 1, 2, 3, 4, 5, 6, 7})},
                     {"far.cmp", floatBytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})}});
  // Silence flags in column 1 of a two-column label matrix.
  const MatrixRXf label = rows({{0, 1}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 1}});
  struct Case {
    std::string file;
    int32_t percent;
    std::vector<float> expected;
  } cases[] = {
      {"short.cmp", 0, {1, 3}},           // padded with its last row
      {"long.cmp", 0, {1, 4}},            // trimmed to six rows
      {"long.cmp", 30, {1, 4, 0, 5}},     // every third silent frame restored
      {"long.cmp", 60, {1, 4, 0, 2, 3, 5}},
      {"long.cmp", 100, {1, 4, 0, 2, 3, 5}},
  };
  // The label has six rows with speech at 1 and 4. The short file becomes 0, 1, 2, 3, 3, 3, so its
  // speech is 1 and 3. Restored silent frames are appended after the speech and not put back in
  // time order: at 30 percent, frames 0 and 5 out of 0, 2, 3 and 5.
  for (const auto& c : cases) {
    std::vector<MatrixFile> out(1);
    CSilenceRemover::TrimSilence(voice.root(), {c.file}, out, 1, {{"lab", label}}, 2, 1, c.percent);
    ASSERT_EQ(out[0].data.rows(), static_cast<Eigen::Index>(c.expected.size())) << c.file << c.percent;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(out[0].data(static_cast<Eigen::Index>(i), 0), c.expected[i]) << c.file << c.percent;
  }
  std::vector<MatrixFile> out(1);
  const MatrixRXf speech = rows({{0}, {0}, {0}, {0}});
  CSilenceRemover::TrimSilence(voice.root(), {"short.cmp"}, out, 1, {{"lab", speech}}, 1, 0, 50);
  EXPECT_TRUE(out[0].data == rows({{0}, {1}, {2}, {3}, {0}}));

  LogCapture silence("silence");
  // Ten frames against six labels is refused, whereas the cases above were off by two in either
  // direction and were adjusted.
  EXPECT_EQ(errorOf([&] { CSilenceRemover::TrimSilence(voice.root(), {"far.cmp"}, out, 1, {{"lab", label}}, 2, 1, 0); }),
            "far.cmp and lab contain different numbers of frames: 10 6");
  EXPECT_EQ(errorOf([&] {
              CSilenceRemover::TrimSilence(voice.root(), {"long.cmp"}, out, 1, {{"lab", rows({{0}, {2}, {1}, {1}, {1}, {1}})}},
                                           1, 0, 0);
            }),
            "Dimension 0 of long.cmp contains values other than 0 and 1");
  EXPECT_EQ(errorOf([&] { CSilenceRemover::TrimSilence(voice.root(), {"long.cmp"}, out, 1, {{"lab", label}}, 3, 1, 0); }),
            "Assertion failed: label.cols() == labelDimension");
  // The last two calls go just past the valid ranges: silence column 2 of a matrix with columns 0
  // and 1, and a percentage of 101.
  EXPECT_NE(errorOf([&] { CSilenceRemover::TrimSilence(voice.root(), {"long.cmp"}, out, 1, {{"lab", label}}, 2, 2, 0); }),
            "(no error)");
  EXPECT_NE(errorOf([&] { CSilenceRemover::TrimSilence(voice.root(), {"long.cmp"}, out, 1, {{"lab", label}}, 2, 1, 101); }),
            "(no error)");
}
