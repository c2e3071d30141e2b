// Answers of binary and continuous questions for single labels, on the
// runner's own label lines, with any number of OpenMP threads.
#include <omp.h>

#include <random>

#include "HtsConverter.h"
#include "LabelNormalisation.h"
#include "frontend_fixture.h"

using namespace frontendtest;
using Dnn::MatrixRXf;
using Dnn::Frontend::CHTSLabelNormalisation;

namespace {

// Checks what the label normaliser answers for one label at a time: 1 or 0 for a binary question,
// the captured number or -1 for a continuous one. The question text is read when the normaliser is
// constructed, and labels are then matched against it without touching the file again in these
// tests. Answers follow the order of the question lines, with the binary ones first, so the column
// numbers used below depend on the order of this text. Later tests change the OpenMP thread count
// and set it to the processor count before they end.
const char* kQuestions =
    "QS \"C-Vowel\" {*-e+*,*-o+*}\n"
    "QS \"C-Sil\" {*-pau+*}\n"
    "QS \"Utt-End\" {*/J:9+8-2}\n"
    "QS \"LL-Pau\" {*pau^*}\n"
    "QS \"Start-Pau\" {x^*-pau+*}\n"
    "QS \"Nothing\" {}\n"
    "QS \"Every\" {*}\n"
    "QS \"Third\" {*-q+*,*-r+*,*-l+*}\n"
    "QS \"Long-End\" {*0123456789/J:9+8-2}\n"
    "CQS \"Syl-Pos\" {/B:(\\d+)-}\n"
    "CQS \"Rate\" {@([\\d\\.]+)/}\n";

// voice_ must stay declared before n_: members are initialised in declaration order, and n_ reads
// the question file from voice_.root().
class QuestionMatching : public testing::Test {
protected:
  QuestionMatching() : voice_(Files{{"q.hed", kQuestions}}), n_(voice_.root(), "q.hed", false, "none", true) {}
  VoiceFolder voice_;
  CHTSLabelNormalisation n_;
};

}  // namespace

TEST_F(QuestionMatching, RunnerLabelsAnsweredPerQuestion) {
  const std::vector<std::string> labels = ReadPhonemesAsLabFromString("_ h.e l o, w o r l d _", true, {"e", "o"});
  // Each underscore gives a pau label, while the dot and the comma give no label of their own.
  ASSERT_EQ(labels.size(), 11u);  // pau h e l o w o r l d pau
  // Rows: label; columns: the nine binary questions, then the two continuous.
  const std::vector<std::vector<float>> expected = {
      {0, 1, 1, 0, 1, 0, 1, 0, 0, -1, -1}, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1}, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1, -1},
      {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, -1},  {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1},
      {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1},  {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, -1}, {0, 0, 1, 0, 0, 0, 1, 1, 0, 0, -1},
      {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1},  {0, 1, 1, 0, 0, 0, 1, 0, 0, -1, -1}};
  ASSERT_EQ(n_.m_dictSize, 11);
  std::vector<float> row(11);
  for (size_t i = 0; i < labels.size(); ++i) {
    // The caller supplies room for m_dictSize floats, here 9 + 2. The buffer is reused from label
    // to label, so zeros and -1 have to be written too, or an earlier answer would remain. The two
    // pauses differ in column 4 because the first one alone has x before it, and column 3 is set
    // for the first "e", whose label begins with pau.
    n_.FillLabelVector(labels[i], row.data());
    EXPECT_EQ(row, expected[i]) << labels[i];
    const MatrixRXf binary = n_.PatternMatchingBinary(labels[i]);
    ASSERT_EQ(binary.rows(), 1);
    ASSERT_EQ(binary.cols(), 9);
    EXPECT_EQ(std::vector<float>(binary.data(), binary.data() + 9),
              std::vector<float>(expected[i].begin(), expected[i].begin() + 9));
  }
}

TEST_F(QuestionMatching, ContinuousAnswers) {
  struct Case {
    std::string label;
    float syllable;
    float rate;
  } cases[] = {{"a/B:12-3@1.5/", 12, 1.5f}, {"nothing here", -1, -1}, {"/B:0-@7/", 0, 7}, {"/B:007-", 7, -1}};
  for (const auto& c : cases) {
    // The pattern is searched for anywhere in the label. -1 means no match, which keeps it apart
    // from a captured 0, and "007" is read as the number 7.
    const MatrixRXf m = n_.PatternMatchingContinousPosition(c.label);
    ASSERT_EQ(m.cols(), 2);
    EXPECT_EQ(m(0, 0), c.syllable) << c.label;
    EXPECT_EQ(m(0, 1), c.rate) << c.label;
  }
  // A decimal group that captures only a dot is not a number.
  EXPECT_EQ(errorOf([&] { n_.PatternMatchingContinousPosition("@./"); }), "stod");
}

TEST_F(QuestionMatching, LiteralEdgeCases) {
  // A suffix literal longer than the label does not match; an empty
  // pattern matches everything.
  const MatrixRXf shortLabel = n_.PatternMatchingBinary("/J:9+8-2");
  // The label is exactly the eight-character suffix, so equal lengths still match.
  EXPECT_EQ(shortLabel(0, 2), 1.0f);
  // This suffix has 18 characters against a label of eight, so the length has to be compared
  // before the tail is.
  EXPECT_EQ(shortLabel(0, 8), 0.0f);
  EXPECT_EQ(shortLabel(0, 6), 1.0f);
  EXPECT_EQ(n_.PatternMatchingBinary("")(0, 6), 1.0f);
  // A question without patterns answers 0 even for an empty label, unlike the empty pattern, which
  // answers 1.
  EXPECT_EQ(n_.PatternMatchingBinary("")(0, 5), 0.0f);
  // One matching pattern is enough: -q+ and -r+ fail, -l+ is found.
  EXPECT_EQ(n_.PatternMatchingBinary("a-l+b")(0, 7), 1.0f);  // third pattern
  // A prefix literal longer than the label does not match either.
  EXPECT_EQ(n_.PatternMatchingBinary("pau")(0, 3), 0.0f);
}

TEST(QuestionMatchingEmpty, NoQuestionsGiveEmptyRows) {
  VoiceFolder voice(Files{{"q.hed", "\n"}});
  CHTSLabelNormalisation n(voice.root(), "q.hed", false, "none", true);
  // Even without questions there is one row, with zero columns.
  EXPECT_EQ(n.PatternMatchingBinary("a").rows(), 1);
  EXPECT_EQ(n.PatternMatchingBinary("a").cols(), 0);
  EXPECT_EQ(n.PatternMatchingContinousPosition("a").rows(), 1);
  EXPECT_EQ(n.PatternMatchingContinousPosition("a").cols(), 0);
}

TEST(QuestionMatchingThreads, AnswersDoNotDependOnTheThreadCount) {
  // A fixed seed makes the generator repeat the same sequence on each run.
  std::mt19937 random(7);
  const std::string phones[] = {"a", "e", "i", "o", "u", "p", "t", "k", "s", "pau"};
  auto phone = [&] { return phones[random() % 10]; };
  std::string questions;
  // The four shapes cover the kinds of match: two substrings, a prefix, an inner star that needs a
  // regex, and a suffix. Mixing them gives the threads work of uneven cost.
  for (int i = 0; i < 500; ++i) {
    switch (i % 4) {
      case 0: questions += "QS \"q\" {*-" + phone() + "+*,*^" + phone() + "-*}\n"; break;
      case 1: questions += "QS \"q\" {" + phone() + "^*}\n"; break;
      case 2: questions += "QS \"q\" {*-" + phone() + "+*/A:" + std::to_string(i % 3) + "*}\n"; break;
      default: questions += "QS \"q\" {*/B:" + std::to_string(i % 5) + "}\n"; break;
    }
  }
  VoiceFolder voice(Files{{"q.hed", questions}});
  CHTSLabelNormalisation n(voice.root(), "q.hed", false, "none", true);
  std::vector<std::string> labels;
  for (int i = 0; i < 64; ++i)
    labels.push_back(phone() + "^" + phone() + "-" + phone() + "+" + phone() + "/A:" + std::to_string(random() % 3) +
                     "/B:" + std::to_string(random() % 5));

  auto answers = [&](int threads) {
    omp_set_num_threads(threads);
    MatrixRXf all(static_cast<Eigen::Index>(labels.size()), 500);
    // The assignment needs a result of 1 x 500, one answer per question.
    for (size_t i = 0; i < labels.size(); ++i) all.row(static_cast<Eigen::Index>(i)) = n.PatternMatchingBinary(labels[i]);
    return all;
  };
  const MatrixRXf one = answers(1);
  const MatrixRXf eight = answers(8);
  const MatrixRXf three = answers(3);
  // The thread count outlives the test, so without this later parallel regions would run with
  // three threads.
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_TRUE(one == eight);
  EXPECT_TRUE(one == three);
  // Three all-zero matrices would also agree, so the 64 * 500 answers must contain a fair number
  // of ones.
  EXPECT_GT(one.sum(), 200.0f);  // the set answers more than a handful of ones
}

TEST(QuestionMatchingThreads, PatternTooComplexIsAnErrorNotACrash) {
  // Inner stars become ".*": on a long run of 'a' the backtracking grows
  // beyond what Boost allows for one search.
  std::string questions = "QS \"fine\" {*-a+*}\n";
  questions += "QS \"slow\" {*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b}\n";
  questions += "QS \"fine\" {*-b+*}\n";
  VoiceFolder voice(Files{{"q.hed", questions}});
  CHTSLabelNormalisation n(voice.root(), "q.hed", false, "none", true);
  // Type 3 is the regex match. If the slow question were matched as a literal, the error below
  // could not occur.
  ASSERT_EQ(n.m_binaryQuestions[1][0].matchType, 3);
  // Without a "b" the search cannot succeed, so the engine keeps trying ways to divide the run
  // among the stars.
  const std::string label(2000, 'a');
  // An exception may not leave an OpenMP parallel region, or the program ends. The matcher
  // therefore has to carry the error out of its loop and raise it afterwards, with one thread as
  // with eight.
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    const std::string error = errorOf([&] { n.PatternMatchingBinary(label); });
    // Just the start of the message is compared. The question number counts from 0, so 1 is the
    // slow one.
    EXPECT_EQ(error.rfind("HTS question 1 cannot be matched against label", 0), 0u) << error;
  }
  omp_set_num_threads(omp_get_num_procs());
}
