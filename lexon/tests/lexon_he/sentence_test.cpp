// Splitting text into sentences, tokens and typed fragments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTTSEngine.h"

using namespace lexon::he_il;

namespace {

// Two-letter Hebrew words (no lone letters, none that starts with bet).
const std::u16string A = u"\u05D0\u05D1", B = u"\u05D2\u05D3", C = u"\u05D4\u05D5";
const std::u16string kPoint = u"נקודה";

struct Frag {
  char16_t type;
  std::vector<std::u16string> tokens;
  bool operator==(const Frag& o) const { return type == o.type && tokens == o.tokens; }
};

std::vector<Frag> parse(const std::u16string& text) {
  const CTTSEngine engine(48000, 1.0);
  std::vector<CSentenceFragment> out{CSentenceFragment(u"stale", u'E')};
  EXPECT_EQ(engine.ParseText(text, out), 1);
  std::vector<Frag> frags;
  for (const auto& f : out) {
    Frag g{f.Type(), {}};
    for (const auto& t : f.Tokens()) g.tokens.push_back(t.Text());
    frags.push_back(g);
  }
  return frags;
}

}  // namespace

TEST(ParseText, SentencesTokensAndTypes) {
  struct Case {
    std::u16string text;
    std::vector<Frag> expected;
  };
  const std::vector<Case> cases = {
      {u"", {}},
      {u" \t \t", {}},
      // a full stop between digits stays inside the sentence
      {A + u" 3.5 " + B, {{u'H', {A, u"3", kPoint, u"5", B}}}},
      // a full stop before a space ends it
      {A + u". " + B, {{u'H', {A, u"."}}, {u'H', {B}}}},
      // a run of three full stops is one sentence end
      {A + u"... " + B, {{u'H', {A, u".", u".", u"."}}, {u'H', {B}}}},
      // runs of two delimiters end the sentence even before a letter
      {A + u"?!" + B, {{u'H', {A, u"?", u","}}, {u'H', {B}}}},
      {A + u".." + B, {{u'H', {A, u".", u"."}}, {u'H', {B}}}},
      // a leading line feed makes an empty first sentence
      {u"\n" + A, {{0, {}}, {u'H', {A}}}},
      {A + u"\r\n" + B, {{u'H', {A}}, {u'H', {B}}}},
      // only digits and symbols: Hebrew
      {u"12 34", {{u'H', {u"12", u"34"}}}},
      // one Latin word among Hebrew words merges into one Hebrew fragment
      {A + u" hello " + B, {{u'H', {A, u"hello", B}}}},
      // not merged when Latin tokens are as many as Hebrew ones
      {u"ab cd " + A, {{u'E', {u"ab", u"cd"}}, {u'H', {A}}}},
      // number tokens take a neighbour's type, left to right only in part
      {u"1 2 " + A, {{u'N', {u"1"}}, {u'H', {u"2", A}}}},
      {A + u" 7", {{u'H', {A, u"7"}}}},
      // Hebrew-typed text of Latin letters and digits only becomes Latin
      {u"1a2", {{u'E', {u"1a2"}}}},
      // tabs stay inside tokens
      {u"ab\tcd ef", {{u'E', {u"ab\tcd", u"ef"}}}},
      {u"hello world", {{u'E', {u"hello", u"world"}}}},
      // ties between scripts go to Hebrew first
      {u"ab" + A, {{u'H', {u"ab", A}}}},
      {u"\u0416\u0416 \u0628\u0628", {{u'R', {u"\u0416\u0416"}}, {u'A', {u"\u0628\u0628"}}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(parse(cases[i].text), cases[i].expected) << "case " << i;
}

TEST(Fragment, FullTextMergeAndClear) {
  CSentenceFragment f(u"a", u'H');
  f.Tokens().push_back(CToken(u""));
  f.Tokens().push_back(CToken(u"b"));
  EXPECT_EQ(f.GetFullText(), u"a b");
  CSentenceFragment g(u"c", u'E');
  f.Merge(g);
  f.Merge(f);
  EXPECT_EQ(f.Type(), u'H');
  EXPECT_EQ(f.GetFullText(), u"a b c a b c");
  f.Clear();
  EXPECT_EQ(f.Type(), 0);
  EXPECT_TRUE(f.Tokens().empty());
}
