// Normalisation of Hebrew fragments into new tokens, and the replacement
// primitive it is built on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSentence.h"

using namespace lexon::he_il;
using Tokens = std::vector<std::u16string>;

namespace {

// Two-letter Hebrew words (no lone letters, none that starts with bet).
const std::u16string A = u"\u05D0\u05D1", B = u"\u05D2\u05D3";

Tokens normalised(const std::u16string& text) {
  CSentenceFragment f(text, u'H');
  parser4(f);
  EXPECT_EQ(f.Type(), u'H');
  Tokens out;
  for (const auto& t : f.Tokens()) out.push_back(t.Text());
  return out;
}

}  // namespace

TEST(Parser4, NumbersSymbolsAndPunctuation) {
  struct Case {
    std::u16string input;
    Tokens expected;
  };
  const std::vector<Case> cases = {
      {u"3.5", {u"3", u"נקודה", u"5"}},
      {u"1,000", {u"1000"}},
      {u"10:30", {u"10:30"}},
      {u"1/2", {u"1/2"}},
      {A + u": " + B, {A, u",", B}},
      {u"5$", {u"5", u"דולרים"}},
      {u"$5", {u"5", u"דולרים"}},
      {u"50%", {u"50", u"אחוזים"}},
      {u"% 1 2", {u"1", u"2", u"אחוזים"}},
      {u"3\u20AA", {u"3", u"\u05E9\u0022\u05D7"}},
      {A + u" :) " + B, {A, u",", u"חיוך", u",", B}},
      {A + u"! " + B, {A, u",", B}},
      {A + u" (" + B + u")", {A, u",", B, u","}},
      {A + u" x@y", {A, u"x", u"שטרודל", u"y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalised(c.input), c.expected);
}

// A minus sign stays with its number, whose reading says it; a hyphen that
// joins is taken apart as before. Fraction characters become their words.
TEST(Parser4, SignsAndFractionCharacters) {
  struct Case {
    std::u16string input;
    Tokens expected;
  };
  const std::vector<Case> cases = {
      {u"-5", {u"-5"}},
      {A + u" -3.5 " + B, {A, u"-3", u"נקודה", u"5", B}},
      {u"(-7)", {u",", u"-7", u","}},
      {u"10-20", {u"10", u"20"}},
      {u"ב-5", {u"ב", u"5"}},
      {A + u" - 5", {A, u"5"}},
      {u"½", {u"חצי"}},
      {A + u" 1½ " + B, {A, u"1", u"וחצי", B}},
      {u"2⅔", {u"2", u"ושני", u"שלישים"}},
      {u"⅛", {u"שמינית"}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalised(c.input), c.expected);
}

TEST(Parser4, HebrewWordsLettersAndMarks) {
  struct Case {
    std::u16string input;
    Tokens expected;
  };
  const std::vector<Case> cases = {
      // the abbreviation joins the word before it
      {A + u" \u05D4\u05EA' " + B, {A + u"התקשר", B}},
      // a lone letter is spelled out; dalet with geresh keeps no empty token
      {A + u" \u05D2 " + B, {A, u"גימל", B}},
      {A + u" \u05D3' " + B, {A, u"\u05D3\u05DC\u05B5\u05D3", B}},
      {A + u" \u05D0 " + B, {A, u"\u05D0\u05B7\u05DC\u05B5\u05E3", B}},
      // ASCII hyphens become spaces; a maqaf becomes the prefix or the word
      {A + u"-" + B, {A, B}},
      {A + u" \u05D1\u05BE" + B, {A, u"\u05D1\u05B5" + B}},
      {A + u"\u05BE" + B, {A, u" ", B}},
      {u"3\u05BE4", {u"3", u"מקף", u"4"}},
      // an acronym mark before the last letter stays, other quotes go
      {u"\u05E6\u05D4\"\u05DC", {u"\u05E6\u05D4\"\u05DC"}},
      {u"\"" + A + u"\"", {A}},
      // vowel points: qamats becomes patah, segol becomes tsere
      {u"\u05D0\u05B8\u05D1\u05B6", {u"\u05D0\u05B7\u05D1\u05B5"}},
      // a final tsadi keeps its apostrophe, one inside a word goes
      {u"\u05E5' " + A + u"'" + B, {u"\u05E5'", A + B}},
      // Latin and Hebrew are set apart
      {u"ab" + A, {u"ab", A}},
      // characters later stages cannot handle disappear
      {u"\u00E9\u00E9 \u2603", {}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalised(c.input), c.expected);
}

TEST(FindAndReplace, ResumesBehindTheReplacement) {
  struct Case {
    std::u16string text;
    const char16_t* find;
    const char16_t* replacement;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"aXa", u"a", u"aa", u"aaXaa"},  // a replacement holding the find does not loop
      {u"aaa", u"aa", u"b", u"ba"},
      {u"abab", u"ab", u"", u""},
      {u"abc", u"", u"x", u"abc"},  // nothing to find, nothing changes
      {u"xyz", u"q", u"r", u"xyz"},
  };
  for (const Case& c : cases) {
    std::u16string t = c.text;
    FindAndReplace(t, c.find, c.replacement);
    EXPECT_EQ(t, c.expected);
  }
}
