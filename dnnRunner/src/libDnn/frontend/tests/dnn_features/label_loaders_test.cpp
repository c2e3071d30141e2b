// Label lines to label matrices: the extraction driver, phone and state
// alignment in every subphone mode, the duration-model normaliser, and the
// refusal of lines outside the format.
#include "LabelNormalisation.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixFile;
using Dnn::MatrixRXf;
using Dnn::Frontend::CHTSDurationLabelNormalisation;
using Dnn::Frontend::CHTSLabelNormalisation;
using Dnn::Frontend::CLabelComposer;

namespace {

// Three answers per label: C-a, C-b, and the number after /N:.
const char* kQuestions = "QS \"C-a\" {*-a+*}\nQS \"C-b\" {*-b+*}\nCQS \"N\" {/N:(\\d+)}\n";

// Keeps the mounted folder alive together with the normaliser built from it; voice must be
// declared first because n is initialised from its root.
struct Loader {
  Loader(bool frames, const std::string& mode)
      : voice(Files{{"q.hed", kQuestions}}), n(voice.root(), "q.hed", frames, mode, true) {}
  VoiceFolder voice;
  CHTSLabelNormalisation n;
};

// Five state lines of one phone with the given frame counts, from start.
std::vector<std::string> phone(const std::string& label, std::vector<int> frames, int start = 0) {
  std::vector<std::string> lines;
  for (int s = 0; s < 5; ++s) {
    // frames needs five entries. A count of 0 gives a line whose start equals its end, which the
    // loaders accept as a state without frames.
    const int end = start + frames[static_cast<size_t>(s)] * 50000;
    lines.push_back(std::to_string(start) + " " + std::to_string(end) + " " + label + "[" + std::to_string(s + 2) + "]");
    start = end;
  }
  return lines;
}

// Reads cols() consecutive floats from the row's first element, which relies on the matrix being
// stored row by row.
std::vector<float> row(const MatrixRXf& m, Eigen::Index r) { return {m.row(r).data(), m.row(r).data() + m.cols()}; }

}  // namespace

TEST(ExtractionDriver, CountsTypesAndComposer) {
  Loader l(false, "none");
  std::vector<MatrixFile> none;
  {
    LogCapture perform("performNormalisation");
    // Empty lists are valid and still log the opening message.
    l.n.PerformNormalisation({}, none, "phone_align");
    EXPECT_TRUE(perform.has(spdlog::level::info, "Perform linguistic feature extraction"));
  }
  std::vector<MatrixFile> one(1);
  one[0].name = "utt";
  // The ones are a marker: if the length check came after extraction, this matrix would have been
  // replaced.
  one[0].data = MatrixRXf::Ones(2, 2);
  {
    LogCapture perform("performNormalisation");
    EXPECT_EQ(errorOf([&] { l.n.PerformNormalisation({{"x-a+y"}, {"x-b+y"}}, one, "phone_align"); }),
              "The number of input and output linguistic files should be the same!");
    EXPECT_TRUE(perform.has(spdlog::level::err, "The number of input and output linguistic files should be the same!"));
    EXPECT_EQ(one[0].data.rows(), 2);  // nothing extracted
  }
  std::vector<MatrixFile> two(2);
  two[0].name = "a";
  two[1].name = "b";
  {
    LogCapture labels("labels");
    l.n.PerformNormalisation({{"x-a+y"}, {"x-b+y"}}, two, "stateAlign");
    // An unsupported type does not raise here; it is logged once per utterance and leaves that
    // matrix empty.
    EXPECT_EQ(labels.count(spdlog::level::critical, "We don't support stateAlign labels as of now!!"), 2u);
    EXPECT_EQ(two[0].data.size(), 0);
    EXPECT_EQ(two[1].data.size(), 0);
  }
  // The matrices from the failed call are reused: data is filled in and the names stay. A label
  // without /N: answers the numeric question with -1.
  l.n.PerformNormalisation({{"x-a+y/N:3", "x-b+y"}, {"x-b+y"}}, two, "phone_align");
  EXPECT_EQ(two[0].name, "a");
  EXPECT_EQ(row(two[0].data, 0), (std::vector<float>{1, 0, 3}));
  EXPECT_EQ(row(two[0].data, 1), (std::vector<float>{0, 1, -1}));
  EXPECT_EQ(two[1].data.rows(), 1);

  // Constructing the composer is itself the error.
  EXPECT_EQ(errorOf([] { CLabelComposer composer; }), "LabelComposer is needed after all :(");
}

TEST(PhoneAlignment, LabelOnlyLines) {
  const std::vector<std::string> lines = {"x-a+y/N:7", "", "x-b+y", "x-c+y"};
  Loader off(false, "none");
  const MatrixRXf m = off.n.ExtractLinguisticFeatures(lines, "phone_align");
  ASSERT_EQ(m.rows(), 3);  // the empty line is skipped
  EXPECT_EQ(row(m, 0), (std::vector<float>{1, 0, 7}));
  EXPECT_EQ(row(m, 1), (std::vector<float>{0, 1, -1}));
  EXPECT_EQ(row(m, 2), (std::vector<float>{0, 0, -1}));

  // With frame features label-only lines have no frames, and an unsupported
  // mode goes unnoticed.
  Loader on(true, "full");
  LogCapture labels("labels");
  // Twelve columns are the three answers plus the nine frame features of full mode.
  const MatrixRXf none = on.n.LoadLabelsWithPhoneAlignment(lines);
  EXPECT_EQ(none.rows(), 0);
  EXPECT_EQ(none.cols(), 12);
  // The empty line is not counted here, whereas the state-aligned loader counts it.
  EXPECT_TRUE(labels.has(spdlog::level::info, "Loaded 3 labels"));
}

TEST(PhoneAlignment, FramePositionModes) {
  Loader minimal(true, "minimal_phoneme");
  // 250000 / 50000 gives 5 frames; the second line lasts 49999 units, which truncates to none.
  const MatrixRXf m = minimal.n.LoadLabelsWithPhoneAlignment({"0 250000 x-a+y/N:2", "250000 299999 x-b+y"});
  ASSERT_EQ(m.rows(), 5);  // the second line is shorter than a frame
  ASSERT_EQ(m.cols(), 6);
  // The expected values multiply by the reciprocal instead of dividing, because exact comparison
  // would notice a difference in the last bit. Frame 0 gets 1/5 from the start and 5/5 to the end;
  // frame 4 gets the reverse.
  const float r = 1.0f / 5.0f;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(row(m, i), (std::vector<float>{1, 0, 2, static_cast<float>(i + 1) * r, static_cast<float>(5 - i) * r, 5}))
        << i;
  }
  EXPECT_NEAR(m(0, 3), 0.2f, 1e-7f);
  EXPECT_NEAR(m(4, 4), 0.2f, 1e-7f);
  // A fourth field changes nothing.
  EXPECT_TRUE(minimal.n.LoadLabelsWithPhoneAlignment({"0 250000 x-a+y/N:2 extra"}) == m);

  Loader coarse(true, "coarse_coding");
  const MatrixRXf c = coarse.n.LoadLabelsWithPhoneAlignment({"0 200000 x-b+y"});
  // Four frames of seven columns: three answers, three coarse-coding values and the phone's length
  // in frames.
  ASSERT_EQ(c.rows(), 4);
  const MatrixRXf block = coarse.n.ExtractCoarseCodingFeaturesRelative(4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(row(c, i), (std::vector<float>{0, 1, -1, block(i, 0), block(i, 1), block(i, 2), 4})) << i;

  Loader none(true, "none");
  // Mode none adds no columns, but with frame features on there is still one row per frame, here
  // 150000 / 50000 = 3.
  EXPECT_EQ(none.n.LoadLabelsWithPhoneAlignment({"0 150000 x-a+y"}).rows(), 3);
}

// Full mode needs state positions, which phone-aligned lines do not carry. The refusal is both
// logged and thrown, with the same text.
TEST(PhoneAlignment, StateModesAreRefusedWhenFramesAreWritten) {
  Loader full(true, "full");
  LogCapture labels("labels");
  EXPECT_EQ(errorOf([&] { full.n.LoadLabelsWithPhoneAlignment({"0 50000 x-a+y"}); }), "Unknown subphone_feats type");
  EXPECT_TRUE(labels.has(spdlog::level::critical, "Unknown subphone_feats type"));
}

// Both the time difference and the row total are limited: -2000000000 to 2000000000 spans
// 4000000000, beyond 32 bits, and the three long lines add up to 40000 + 40000 + 24000 = 104000
// rows. The text "stoi" is what the standard library's conversion throws, for a non-number and for
// an out-of-range number alike. In state files an empty line inside a phone breaks it, and states
// [3] to [6] must follow in order. Line numbers in the messages count from 1.
TEST(LabelLines, OutsideTheFormatRaises) {
  Loader phoneLoader(true, "minimal_phoneme");
  Loader stateLoader(true, "full");
  struct Case {
    std::vector<std::string> lines;
    bool state;
    std::string error;
  } cases[] = {
      {{"0 50000"}, false, "label line without a label: |0 50000|"},
      {{"100000 50000 x-a+y"}, false, "label line ends before it starts: |100000 50000 x-a+y|"},
      {{"-2000000000 2000000000 x-a+y"}, false, "label line too long for 32-bit times: |-2000000000 2000000000 x-a+y|"},
      {{"a 50000 x-a+y"}, false, "stoi"},
      {{"0 99999999999 x-a+y"}, false, "stoi"},
      {{"0 2000000000 x-a+y", "0 2000000000 x-a+y", "0 1200000000 x-a+y"}, false,
       "label matrix of 104000 rows exceeds the limit of 100000"},
      {{"0 50000 x-a+y"}, true, "state-aligned label without a state number [2] to [6]: |0 50000 x-a+y|"},
      {{"0 50000 x-a+y[7]"}, true, "state-aligned label without a state number [2] to [6]: |0 50000 x-a+y[7]|"},
      {{"0 50000 x-a+y[3]"}, true, "state-aligned labels: line 1 is a state line outside a phone"},
      {{"0 50000 x-a+y[2]", "50000 100000 x-a+y[3]"}, true,
       "state-aligned labels: the phone at line 1 is not followed by its states [3] to [6]"},
      {{"0 50000 x-a+y[2]", "50000 100000 x-a+y[3]", "", "1 2 x[5]", "1 2 x[6]"}, true,
       "state-aligned labels: the phone at line 1 is not followed by its states [3] to [6]"},
      {{"0 50000 x-a+y[2]", "0 1 x[4]", "0 1 x[3]", "0 1 x[5]", "0 1 x[6]"}, true,
       "state-aligned labels: the phone at line 1 is not followed by its states [3] to [6]"},
  };
  for (const auto& c : cases) {
    // Each loader uses a mode its alignment supports, so a refused mode cannot hide the error
    // under test.
    const auto& n = c.state ? stateLoader.n : phoneLoader.n;
    EXPECT_EQ(errorOf([&] { c.state ? n.LoadLabelsWithStateAlignment(c.lines) : n.LoadLabelsWithPhoneAlignment(c.lines); }),
              c.error)
        << c.lines[0];
  }
}

TEST(StateAlignment, LabelOnlyLines) {
  const std::vector<std::string> lines = {"x-a+y/N:1", "x-b+y"};
  Loader none(false, "none");
  const MatrixRXf m = none.n.LoadLabelsWithStateAlignment(lines);
  ASSERT_EQ(m.rows(), 2);
  EXPECT_EQ(row(m, 0), (std::vector<float>{1, 0, 1}));
  EXPECT_EQ(row(m, 1), (std::vector<float>{0, 1, -1}));

  // Without frame features, state_only turns each label into five rows that differ in the last
  // column, the state index 1 to 5. Mode none keeps one row per label.
  Loader stateOnly(false, "state_only");
  const MatrixRXf s = stateOnly.n.LoadLabelsWithStateAlignment(lines);
  ASSERT_EQ(s.rows(), 10);
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(row(s, j), (std::vector<float>{1, 0, 1, static_cast<float>(j + 1)}));
    EXPECT_EQ(row(s, 5 + j), (std::vector<float>{0, 1, -1, static_cast<float>(j + 1)}));
  }

  // Lines without times have no frames, so nothing is written, and even minimal_phoneme, refused
  // for state lines that have frames, passes.
  for (const std::string mode : {"full", "minimal_phoneme", "state_only"}) {
    Loader on(true, mode);
    EXPECT_EQ(on.n.LoadLabelsWithStateAlignment(lines).rows(), 0) << mode;
  }
}

// The nine frame columns are, in order: position in the state from the start and from the end,
// state length, state index from the start and from the end, phone length, the state's share of
// the phone, and position in the phone from the end and from the start. Row 7 is frame 2 of 4 in
// state 4, and frame 8 of 12 in the phone, giving 2/4, 3/4, 4, 4, 2, 12, 4/12, 5/12 and 8/12.
TEST(StateAlignment, FullModeColumns) {
  Loader full(true, "full");
  const MatrixRXf m = full.n.LoadLabelsWithStateAlignment(phone("x-a+y/N:5", {2, 3, 1, 4, 2}));
  ASSERT_EQ(m.rows(), 12);
  ASSERT_EQ(m.cols(), 12);
  const float rp = 1.0f / 12.0f;
  // First frame of the third state: the sixth frame of the phone.
  EXPECT_EQ(row(m, 5), (std::vector<float>{1, 0, 5, 1.0f, 1.0f, 1, 3, 3, 12, 1.0f * rp, 7.0f * rp, 6.0f * rp}));
  // Second frame of the fourth state.
  const float rs = 1.0f / 4.0f;
  EXPECT_EQ(row(m, 7), (std::vector<float>{1, 0, 5, 2.0f * rs, 3.0f * rs, 4, 4, 2, 12, 4.0f * rp, 5.0f * rp, 8.0f * rp}));
}

// The second uniform_state case separates that mode from the real alignment: frame 7 of 12 lies in
// the fourth state by its times, yet 7 * 5 / 12 truncates to 2 and gives index 3. state_only and
// minimal_frame follow the real state lengths. In frame_only the last state has no frames, so the
// four remaining frames are at 1/4 to 4/4.
TEST(StateAlignment, OtherFrameModes) {
  struct Case {
    std::string mode;
    std::vector<int> frames;
    int column;                   // frame-position column checked
    std::vector<float> expected;  // per frame of the phone
  } cases[] = {
      {"uniform_state", {2, 2, 2, 2, 2}, 4, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      {"uniform_state", {3, 2, 2, 2, 3}, 4, {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5}},
      {"state_only", {1, 2, 1, 1, 1}, 3, {1, 2, 2, 3, 4, 5}},
      {"minimal_frame", {1, 2, 1, 1, 1}, 4, {1, 2, 2, 3, 4, 5}},
      {"frame_only", {1, 1, 1, 1, 0}, 3, {0.25f, 0.5f, 0.75f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Loader l(true, c.mode);
    const MatrixRXf m = l.n.LoadLabelsWithStateAlignment(phone("x-b+y", c.frames));
    ASSERT_EQ(m.rows(), static_cast<Eigen::Index>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(m(static_cast<Eigen::Index>(i), c.column), c.expected[i]) << i;
  }
  Loader coarse(true, "coarse_coding");
  // The third state is empty; the position keeps running across states, so the rows match the
  // read-out for a phone of 5 frames.
  const MatrixRXf m = coarse.n.LoadLabelsWithStateAlignment(phone("x-b+y", {1, 2, 0, 1, 1}));
  const MatrixRXf block = coarse.n.ExtractCoarseCodingFeaturesRelative(5);
  ASSERT_EQ(m.rows(), 5);
  for (int p = 0; p < 5; ++p)
    EXPECT_EQ(row(m, p), (std::vector<float>{0, 1, -1, block(p, 0), block(p, 1), block(p, 2), 5})) << p;
}

TEST(StateAlignment, OnlyTheFirstStateIsAsked) {
  Loader full(true, "full");
  std::vector<std::string> lines = phone("x-a+y/N:1", {1, 1, 1, 1, 1});
  const std::vector<std::string> more = phone("x-b+y", {2, 1, 1, 1, 1}, 250000);
  lines.insert(lines.end(), more.begin(), more.end());
  std::vector<std::string> changed = lines;
  // If this line were asked, it would answer C-b and 9. Its times and state number are unchanged,
  // since those do shape the rows.
  changed[1] = "50000 100000 q-b+q/N:9[3]";
  changed[4] = "200000 250000 z[6]";
  lines.push_back("");
  changed.push_back("");
  LogCapture labels("labels");
  const MatrixRXf a = full.n.LoadLabelsWithStateAlignment(lines);
  // The two elevens differ in origin: the log counts 5 + 5 state lines and one empty element,
  // while the matrix has 5 + 6 frames.
  EXPECT_TRUE(labels.has(spdlog::level::info, "Loaded 11 labels"));  // the empty element counts
  EXPECT_TRUE(a == full.n.LoadLabelsWithStateAlignment(changed));
  EXPECT_EQ(a.rows(), 11);
  EXPECT_EQ(a(5, 1), 1.0f);  // the second phone answers C-b
}

TEST(StateAlignment, MinimalPhonemeIsRefusedOnTheFirstFrame) {
  Loader l(true, "minimal_phoneme");
  // The mode is checked when a frame is written, so the phone of zero frames below gets through
  // with no rows.
  EXPECT_EQ(errorOf([&] { l.n.LoadLabelsWithStateAlignment(phone("x-a+y", {1, 1, 1, 1, 1})); }),
            "Unknown subphone_feats type");
  EXPECT_EQ(l.n.LoadLabelsWithStateAlignment(phone("x-a+y", {0, 0, 0, 0, 0})).rows(), 0);
}

// Times are ignored and surrounding spaces are stripped, so the first and third lines give equal
// rows. The empty line yields no row but is included in the logged count of 4.
TEST(DurationNormaliser, OneRowPerLabelLine) {
  VoiceFolder voice(Files{{"q.hed", kQuestions}, {"utt.lab", "0 50000 x-a+y/N:4\n\n  x-a+y/N:4  \nx-b+y[2]\n"}});
  CHTSDurationLabelNormalisation n(voice.root(), "q.hed", "full", true);
  // Three answers and no frame columns, although the mode passed is full.
  EXPECT_EQ(n.m_dimension, 3);
  LogCapture labels("labels");
  const MatrixRXf m = n.LoadLabelsWithStateAlignment(voice.root(), voice.path("utt.lab"), true);
  EXPECT_TRUE(labels.has(spdlog::level::info, "Loaded " + voice.path("utt.lab") + ", 4 labels"));
  ASSERT_EQ(m.rows(), 3);
  EXPECT_EQ(row(m, 0), (std::vector<float>{1, 0, 4}));
  EXPECT_EQ(row(m, 1), row(m, 0));
  EXPECT_EQ(row(m, 2), (std::vector<float>{0, 1, -1}));  // a state suffix stays part of the label
  // A file that cannot be found gives an empty matrix and does not raise.
  EXPECT_EQ(n.LoadLabelsWithStateAlignment(voice.root(), voice.path("missing.lab"), true).rows(), 0);
  // A line of spaces is an error, unlike the fully empty line above, which is skipped.
  voice.write("blank.lab", "x-a+y\n   \n");
  EXPECT_EQ(errorOf([&] { n.LoadLabelsWithStateAlignment(voice.root(), voice.path("blank.lab"), true); }),
            "label file " + voice.path("blank.lab") + ": line 2 holds no label");
}
