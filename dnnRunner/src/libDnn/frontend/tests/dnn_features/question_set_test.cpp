// Question files: reading, pattern translation and classification, the
// normaliser's dimensions, and the failures of bad question files.
#include "LabelNormalisation.h"
#include "frontend_fixture.h"
#include "talvex_vfs_loader.h"

using namespace frontendtest;
using Dnn::Frontend::CHTSDurationLabelNormalisation;
using Dnn::Frontend::CHTSLabelNormalisation;
using Dnn::Frontend::FastRegex;

namespace {

// One question of each kind the classification tells apart.
const char* kQuestions =
    "QS \"C-Vowel\" {*-a+*,*-e+*}\n"       // 0: substring literals
    "QS \"L-Pau\" {pau^*}\n"               // 1: starts with
    "CQS \"C-Syl-Num\" {/A:(\\d+)_}\n"     // continuous 0: digits
    "QS \"Utt-End\" {*/J:1}\n"             // 2: ends with
    "QS \"Inner\" {x^*-a+*}\n"             // 3: inner star -> anchored regex
    "QS \"LL-Pau\" {*pau^*}\n"             // 4: LL- anchors at the start
    "QS \"Paren\" {*(a)*}\n"               // 5: a parenthesis -> regex
    "QS \"None\" {}\n"                     // 6: no patterns
    "QS \"All\" {*}\n"                     // 7: empty literal
    "CQS \"Pos\" {@([\\d\\.]+)/}\n"        // continuous 1: decimal
    "QS \"Plus\" {*a-b+c*}\n"              // 8: literal with - and +
    "QS \"Third\" {*-q+*,*-r+*,*-s+*}\n";  // 9: several patterns

// One expected matcher, addressed by question index and by pattern index within the question. The
// types are 0 substring, 1 prefix, 2 suffix and 3 regex. The literal is empty for a regex, but
// also for the match-all pattern of type 0, so both fields must be compared.
struct MatcherCase {
  size_t question;
  size_t pattern;
  int32_t type;
  std::string literal;
};

}  // namespace

TEST(QuestionSet, PatternsAreClassifiedByShape) {
  VoiceFolder voice(Files{{"q.hed", kQuestions}});
  CHTSLabelNormalisation n(voice.root(), "q.hed", true, "none", true);
  // The twelve lines are split into two sets, each numbered from 0 by itself; CQS lines take no
  // binary index.
  ASSERT_EQ(n.m_binaryQuestions.size(), 10u);
  ASSERT_EQ(n.m_continuousQuestions.size(), 2u);
  const MatcherCase cases[] = {
      {0, 0, 0, "-a+"}, {0, 1, 0, "-e+"}, {1, 0, 1, "pau^"}, {2, 0, 2, "/J:1"}, {3, 0, 3, ""},
      {4, 0, 1, "pau^"}, {5, 0, 3, ""},   {7, 0, 0, ""},     {8, 0, 0, "a-b+c"}, {9, 2, 0, "-s+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("question " + std::to_string(c.question));
    // at() turns a missing pattern into an exception instead of an invalid read.
    const FastRegex& m = n.m_binaryQuestions[c.question].at(c.pattern);
    EXPECT_EQ(m.matchType, c.type);
    EXPECT_EQ(m.literal, c.literal);
  }
  // The pattern x^*-a+* starts without a star, hence the leading ^. It ends with one, so that star
  // is dropped and no $ is added. The inner star becomes ".*".
  EXPECT_EQ(n.m_binaryQuestions[3][0].regex.str(), "^x\\^.*-a\\+");
  EXPECT_TRUE(n.m_binaryQuestions[6].empty());
  // Continuous questions are keyed by their running number as text.
  EXPECT_EQ(n.m_continuousQuestions.at("0").str(), "/A:(\\d+)_");
  EXPECT_EQ(n.m_continuousQuestions.at("1").str(), "@([\\d\\.]+)/");
}

TEST(QuestionSet, WildcardTranslation) {
  VoiceFolder voice(Files{{"q.hed", ""}});
  CHTSLabelNormalisation n(voice.root(), "q.hed", false, "none", true);
  struct Case {
    std::string pattern;
    bool numbers;
    std::string expected;
  } cases[] = {
      {"*-a+*", false, "\\-a\\+"},        {"a*", false, "^a"},          {"*a", false, "a$"},
      {"a*b", false, "^a.*b$"},           {"ab", false, "ab"},          {"a?b", false, "a\\?b"},
      {"", false, ""},                    {"*", false, ""},             {"(x)", false, "\\(x\\)"},
      {"*/A:(\\d+)_*", true, "/A:(\\d+)_"}, {"*/A:(\\d+)_*", false, "/A:\\(\\\\d\\+\\)_"},
      {"@([\\d\\.]+)/", true, "@([\\d\\.]+)/"},
  };
  // A pattern with a star is anchored at each end that has none: a* gives ^a, *a gives a$ and a*b
  // gives ^a.*b$. Without a star there is no anchor, so "ab" may match anywhere. With the numbers
  // flag the digit and decimal groups stay capturing groups; without it they are escaped like
  // other text.
  for (auto& c : cases) {
    // The translation overwrites its argument, so the table entry is copied to keep the original
    // for the failure message.
    std::string pattern = c.pattern;
    EXPECT_EQ(n.Wildcards2regex(pattern, c.numbers), c.expected) << c.pattern;
    EXPECT_EQ(pattern, c.expected) << "the argument holds the result";
  }
}

TEST(QuestionSet, RegexTextHelpers) {
  using namespace Dnn::Frontend;
  // Just the backslash in front of a hyphen is removed.
  EXPECT_EQ(regex_fix("a\\-b\\-"), "a-b-");
  EXPECT_EQ(regex_escape("a.b(c)#-"), "a\\.b\\(c\\)#-");
  // The leading pair of backslashes is kept as a pair, while the single one before each
  // punctuation character is dropped.
  EXPECT_EQ(regex_unescape("\\\\\\(\\-\\#\\+"), "\\\\(-#+");
  struct Case {
    std::string text;
    bool hasRegexChar;
  } cases[] = {{"abc", false}, {"a\\+b\\.c", false}, {"a+b", true}, {"\\(x\\)", true}, {"a\\#", true},
               {"a\\-b", true}, {"^a", true},       {"", false}};
  // An escaped plus or dot counts as plain text, but an escaped parenthesis, hash or hyphen still
  // counts as a regex character.
  for (const auto& c : cases) EXPECT_EQ(regex_has_regex_char(c.text), c.hasRegexChar) << c.text;
}

TEST(QuestionSet, ShortLinesAndCarriageReturnsAreHarmless) {
  // The longest of these lines has five characters. Such short lines are skipped before their form
  // is checked, so "12345" raises nothing although it is no question.
  VoiceFolder voice(Files{{"short.hed", "\n  \nQS a\n\r\n12345\n"},
                     {"crlf.hed", "QS \"C-a\" {*-a+*}\r\nCQS \"n\" {/A:(\\d+)_}\r\n"}});
  CHTSLabelNormalisation empty(voice.root(), "short.hed", true, "full", true);
  EXPECT_EQ(empty.m_dictSize, 0);
  // The "full" mode would add nine frame features, but an empty set keeps the dimension at 0.
  EXPECT_EQ(empty.m_dimension, 0);
  CHTSLabelNormalisation crlf(voice.root(), "crlf.hed", true, "none", true);
  ASSERT_EQ(crlf.m_binaryQuestions.size(), 1u);
  // The carriage return after the closing brace must not reach the pattern, or the trailing star
  // would no longer be last.
  EXPECT_EQ(crlf.m_binaryQuestions[0][0].literal, "-a+");
  EXPECT_EQ(crlf.PatternMatchingContinousPosition("x/A:12_y")(0, 0), 12.0f);
}

TEST(QuestionSet, DimensionsFollowTheSubphoneMode) {
  // 400 binary questions plus a continuous one at every twentieth index, 0 to 380, make 400 + 20 =
  // 420.
  std::string big;
  for (int i = 0; i < 400; ++i) {
    big += "QS \"q" + std::to_string(i) + "\" {*-p" + std::to_string(i) + "+*}\n";
    if (i % 20 == 0) big += "CQS \"c" + std::to_string(i) + "\" {/X" + std::to_string(i) + ":(\\d+)/}\n";
  }
  VoiceFolder voice(Files{{"big.hed", big}, {"empty.hed", ""}});
  struct Case {
    std::string mode;
    int32_t frameSize;
  } cases[] = {{"full", 9},          {"minimal_frame", 2},   {"state_only", 1},      {"none", 0},
               {"frame_only", 1},    {"uniform_state", 2},   {"minimal_phoneme", 3}, {"coarse_coding", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CHTSLabelNormalisation n(voice.root(), "big.hed", true, c.mode, true);
    EXPECT_EQ(n.m_dictSize, 420);
    EXPECT_EQ(n.m_frameFeatureSize, c.frameSize);
    // With frame features switched on, their size is added to the question count: "full" gives 420
    // + 9 = 429.
    EXPECT_EQ(n.m_dimension, 420 + c.frameSize);
    // The coarse coding table is filled in that one mode.
    EXPECT_EQ(n.m_coarseCodingFeatures.size() > 0, c.mode == "coarse_coding");
    CHTSLabelNormalisation none(voice.root(), "empty.hed", true, c.mode, true);
    EXPECT_EQ(none.m_dimension, 0);
    CHTSDurationLabelNormalisation duration(voice.root(), "big.hed", c.mode, true);
    EXPECT_EQ(duration.m_dictSize, 420);
    EXPECT_EQ(duration.m_frameFeatureSize, c.frameSize);
    // The duration normaliser records the frame feature size but leaves it out of its dimension,
    // so "full" gives 420 here against 429 above.
    EXPECT_EQ(duration.m_dimension, 420);
  }
  // Binary questions keep the order of their lines around interleaved CQS lines.
  CHTSLabelNormalisation n(voice.root(), "big.hed", false, "none", true);
  // Two CQS lines, c0 and c20, come before q21 in the file without shifting its index. The second
  // of them has the key "1".
  EXPECT_EQ(n.m_binaryQuestions[21][0].literal, "-p21+");
  EXPECT_EQ(n.m_continuousQuestions.at("1").str(), "/X20:(\\d+)/");
}

TEST(QuestionSet, BadQuestionFilesRaise) {
  struct Case {
    std::string file;
    std::string error;
  } cases[] = {
      {"# comment line\n", "The question set is not defined correctly: # comment line"},
      {" QS \"a\" {*a*}\n", "The question set is not defined correctly:  QS \"a\" {*a*}"},
      {"qs \"a\" {*a*}\n", "The question set is not defined correctly: qs \"a\" {*a*}"},
      {"QS \"no braces\"\n", "The question set is not defined correctly: QS \"no braces\""},
      {"CQS \"two\" {a(\\d+),b(\\d+)}\n", "The question set is not defined correctly: CQS \"two\" {a(\\d+),b(\\d+)}"},
  };
  // Each bad line follows a good one, so a single bad line rejects the whole file. The QS or CQS
  // prefix is case-sensitive and must start the line, and a continuous question may hold just one
  // pattern.
  for (const auto& c : cases) {
    VoiceFolder voice(Files{{"q.hed", "QS \"ok\" {*-a+*}\n" + c.file}});
    LogCapture labels("labels");
    EXPECT_EQ(errorOf([&] { CHTSLabelNormalisation(voice.root(), "q.hed", true, "full", true); }), c.error);
    // The failure is logged twice as critical: the bare message, then the same text with the
    // loading prefix.
    EXPECT_TRUE(labels.has(spdlog::level::critical, c.error));
    EXPECT_TRUE(labels.has(spdlog::level::critical, "Error whilst loading HTS question set: " + c.error));
  }
}

// A question file that is absent or cannot be read is no error: the set is
// empty and the dimension 0 in every mode. A file past the size limit of a
// table counts as unreadable.
TEST(QuestionSet, MissingOrUnreadableQuestionFileGivesAnEmptySet) {
  const std::string questions = "QS \"C-Vowel\" {*-a+*,*-e+*}\nQS \"C-Pau\" {*-pau+*}\n";
  VoiceFolder voice(Files{{"big.hed", questions}, {"folder.hed/inside", "x"}});
  // The read limits are shared by the whole process, so they are saved here and put back in each
  // round.
  const talvex_vfs_loader::ReadLimits saved = talvex_vfs_loader::currentReadLimits();
  talvex_vfs_loader::ReadLimits tiny = saved;
  // One byte below the file size is the tightest limit that still refuses the file.
  tiny.tableBytes = questions.size() - 1;
  struct Case {
    const char* what;
    std::string file;
    bool pastLimit;
  };
  const Case cases[] = {
      {"absent", "data/questions.hed", false},
      {"a folder, not a file", "folder.hed", false},
      {"past the size limit of a table", "big.hed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pastLimit) talvex_vfs_loader::setReadLimits(tiny);
    LogCapture labels("labels");
    // Both constructors run inside errorOf, so an exception becomes text and the line that
    // restores the limits is still reached.
    std::string error = errorOf([&] {
      CHTSLabelNormalisation full(voice.root(), c.file, true, "full", true);
      EXPECT_EQ(full.m_dictSize, 0);
      // The frame feature size follows the mode even when the set is empty; just the dimension
      // drops to 0.
      EXPECT_EQ(full.m_frameFeatureSize, 9);
      EXPECT_EQ(full.m_dimension, 0);
      EXPECT_TRUE(full.m_binaryQuestions.empty());
      EXPECT_TRUE(full.m_continuousQuestions.empty());
      CHTSDurationLabelNormalisation duration(voice.root(), c.file, "none", true);
      EXPECT_EQ(duration.m_dimension, 0);
    });
    talvex_vfs_loader::setReadLimits(saved);
    EXPECT_EQ(error, "(no error)");
    // The sum is logged as 0 because an empty set cancels the nine frame features.
    EXPECT_TRUE(labels.has(spdlog::level::debug, "HTS-derived input feature dimension is 0 + 9 = 0"));
    // Captured lines begin with their level and a bar, so this finds critical entries from any of
    // the constructors.
    for (const std::string& line : labels.lines()) EXPECT_EQ(line.rfind("critical|", 0), std::string::npos) << line;
  }
  // Within the limit the same file gives its two questions.
  CHTSLabelNormalisation read(voice.root(), "big.hed", true, "full", true);
  // This also shows that the limits were restored, since big.hed was refused in the last round.
  EXPECT_EQ(read.m_dictSize, 2);
}

TEST(QuestionSet, UnknownSubphoneModeRaises) {
  VoiceFolder voice(Files{{"q.hed", "QS \"a\" {*-a+*}\n"}});
  // The mode must match exactly: another case, an empty string or the beginning of "minimal_frame"
  // is refused rather than replaced by a default.
  for (const std::string mode : {"Full", "", "minimal"}) {
    LogCapture labels("labels");
    EXPECT_EQ(errorOf([&] { CHTSLabelNormalisation(voice.root(), "q.hed", true, mode, true); }),
              "Unknown value for subphoneFeats: " + mode);
    EXPECT_TRUE(labels.has(spdlog::level::critical, "Unknown value for subphoneFeats: " + mode));
  }
}

TEST(QuestionSet, OlderLoaderKeepsRawPatterns) {
  VoiceFolder voice(Files{{"q.hed", "QS \"a\" {*-a+*,x}\nshort\n# anything {p,q}\n"}, {"ok.hed", ""}});
  // The normaliser is built on the empty file because its constructor would reject the "#
  // anything" line that the older loader accepts.
  CHTSLabelNormalisation n(voice.root(), "ok.hed", false, "none", true);
  // This loader splits the text between the braces at commas and neither translates stars nor
  // checks the line prefix. The skipped line "short" uses up no number, so the hash line gets key
  // "1".
  auto [patterns, lines] = n.LoadQuestionSet(voice.root(), voice.path("q.hed"));
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns.at("0"), (std::vector<std::string>{"*-a+*", "x"}));
  EXPECT_EQ(patterns.at("1"), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(lines.at("1"), "# anything {p,q}");
}
