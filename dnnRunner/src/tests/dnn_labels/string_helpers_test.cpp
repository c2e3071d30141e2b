/*
 * Pins the exact results of the string helpers, above all at their edges: empty text, separators
 * at either end and patterns that match nothing. The narrow and wide forms of Split differ on
 * purpose in these tests, so neither can stand in for the other.
 */
#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include "DnnStringUtils.h"

namespace {

using Pieces = std::vector<std::string>;

// Without a second argument white space goes from both ends, and inner spaces stay. The byte A0 is
// not counted as white space; its literal is split so that the a after it isn't read as another
// hex digit.
TEST(RunnerStrings, TrimRemovesWhiteSpaceOrOneCharacter) {
  struct Case { std::string input; std::string expected; };
  for (const Case& c : {Case{" a b \n", "a b"}, Case{" \t\r\n\v\f", ""}, Case{"", ""},
                        Case{"x\r", "x"}, Case{"\xA0" "a", "\xA0" "a"}}) {
    std::string s = c.input;
    Trim(s);
    EXPECT_EQ(s, c.expected) << "input '" << c.input << "'";
  }
  std::string hashes = "##a#";
  Trim(hashes, '#');
  EXPECT_EQ(hashes, "a");
  // Naming a character replaces the white space rule, so the inner spaces stay once the hashes are
  // gone.
  std::string keepSpace = "# a #";
  Trim(keepSpace, '#');
  EXPECT_EQ(keepSpace, " a ");
  std::u16string wide = u"\t wide \r\n";
  Trim(wide);
  EXPECT_EQ(wide, u"wide");
}

// In aaa the first two letters become b and the scan goes on behind them, giving ba. Inserted text
// is not searched again, so ab can be replaced by abab without looping. An empty search text
// changes nothing.
TEST(RunnerStrings, ReplaceScansLeftToRightWithoutOverlap) {
  struct Case { std::string text, from, to, expected; };
  for (const Case& c : {Case{"aaa", "aa", "b", "ba"}, Case{"aaa", "", "b", "aaa"}, Case{"", "a", "b", ""},
                        Case{"a.b.c", ".", "::", "a::b::c"}, Case{"abab", "ab", "abab", "abababab"},
                        Case{"xyz", "q", "r", "xyz"}}) {
    EXPECT_EQ(Replace(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
  }
}

// A separator at the end adds an empty piece. One at the start with more text behind it adds an
// extra one, so ,a gives two empty pieces before a. Callers that index into the pieces depend on
// these counts.
TEST(RunnerStrings, SplitKeepsEmptyPiecesAsTheLineReaderDoes) {
  struct Case { std::string text; Pieces expected; };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {",a", {"", "", "a"}},
      {",,", {"", "", "", ""}},
      {"a,b,", {"a", "b", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text, ','), c.expected) << "text '" << c.text << "'";
}

// Here a leading separator gives one empty piece and a trailing one gives none.
TEST(RunnerStrings, WideSplitAddsNoExtraPieces) {
  using W = std::vector<std::u16string>;
  EXPECT_EQ(Split(std::u16string(u",a"), u','), (W{u"", u"a"}));
  EXPECT_EQ(Split(std::u16string(u"a,"), u','), (W{u"a"}));
  EXPECT_EQ(Split(std::u16string(u","), u','), (W{u""}));
  EXPECT_EQ(Split(std::u16string(u""), u','), (W{}));
}

// Empty pieces at the start and in the middle are kept, so positions still line up with the
// columns of the text.
TEST(RunnerStrings, ReSplitDropsOnlyTheFinalEmptyPiece) {
  struct Case { std::string text, pattern; Pieces expected; };
  const Case cases[] = {
      {",a,,b,", ",", {"", "a", "", "b"}},
      {"abc", ",", {"abc"}},
      {"", ",", {}},
      {"0 50000  x^y-z", "\\s+", {"0", "50000", "x^y-z"}},
      {"  lead", "\\s+", {"", "lead"}},
      {"ab", "x*", {"", "a", "b"}},  // an empty match cannot repeat at the same position
  };
  for (const Case& c : cases) EXPECT_EQ(ReSplit(c.text, c.pattern), c.expected) << "text '" << c.text << "'";
  // A malformed pattern is reported by the regex library's own exception, which the helper lets
  // through.
  EXPECT_THROW(ReSplit("a", "("), boost::regex_error);
}

TEST(RunnerStrings, ReEscapeBackslashesEveryMetacharacter) {
  struct Case { std::string input, expected; };
  const Case cases[] = {
      {"a.b*c-d", "a\\.b\\*c\\-d"},
      {"a*b", "a\\*b"},
      {"(x|y)", "\\(x\\|y\\)"},
      {"plain text", "plain text"},
      {".^$*+?()[]{}\\|-", "\\.\\^\\$\\*\\+\\?\\(\\)\\[\\]\\{\\}\\\\\\|\\-"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReEscape(c.input), c.expected) << c.input;
  // The escaped text matches itself literally.
  std::string tricky = "*-sil+*[2]";
  EXPECT_TRUE(boost::regex_match(tricky, boost::regex(ReEscape(tricky), boost::regex::perl)));
}

TEST(RunnerStrings, CaseAndAffixHelpers) {
  // Case changes touch ASCII letters alone, so the two bytes of a UTF-8 letter pass through
  // unchanged.
  EXPECT_EQ(ToLower("MiXeD-123 \xC3\x84"), "mixed-123 \xC3\x84");
  // The brace comes directly after z in ASCII, so it catches a range check that reaches one too
  // far.
  std::u16string up = u"abz{Aa\u00e9";
  ToUpperInternal(up);
  EXPECT_EQ(up, u"ABZ{AA\u00e9");
  EXPECT_TRUE(EndsWith(std::string("voice.conf"), std::string(".conf")));
  EXPECT_TRUE(EndsWith(std::string("x"), std::string()));
  // The suffix is longer than the text, which must give false and not a read before its start.
  EXPECT_FALSE(EndsWith(std::string("f"), std::string(".conf")));
  EXPECT_TRUE(EndsWith(std::u16string(u"ab"), std::u16string(u"b")));
  EXPECT_TRUE(StartsWith(std::u16string(u"ab"), std::u16string(u"a")));
  EXPECT_FALSE(StartsWith(std::u16string(u"a"), std::u16string(u"ab")));
}

}  // namespace
