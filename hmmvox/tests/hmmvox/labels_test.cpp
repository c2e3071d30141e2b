// Phoneme strings -> syllables, words, phrases (CPhones) and HTS label lines.
#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "CPhones.h"
#include "TTSEngine.h"

using hmmvox::CPhones;
using hmmvox::CTTSEngine;

namespace {

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

// Pairs the two lists by index, so there must be at least as many ends as starts. Both positions
// are inclusive: in "_ ab.cd ef _" the syllable "ab" is {2, 3}.
Ranges ranges(const std::vector<uint64_t>& starts, const std::vector<uint64_t>& ends) {
  Ranges r;
  for (size_t i = 0; i < starts.size(); ++i) r.emplace_back(starts[i], ends[i]);
  return r;
}

// The engine is never configured, as building labels needs no voice. The braces in the return copy
// the whole list: its iterators cannot become strings, so the vector's range constructor is
// chosen.
std::vector<std::string> labelsOf(const std::string& phonemes) {
  const CTTSEngine engine(48000, 1.0);
  const std::list<std::string> lines = engine.Convert2HTS(phonemes);
  return {lines.begin(), lines.end()};
}

// The two lines for an utterance without sounds. They differ only in the leading context: here the
// second pause is the next sound, in the other line the first pause is the previous one. The J
// field counts syllables, words and phrases.
const std::string kEmptyFirst =
    "x^x-pau+pau=x@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/G:x_x/"
    "H:x=x^x=x|0/I:x=x/J:0+0-1";
const std::string kEmptySecond =
    "x^pau-pau+x=x@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/G:x_x/"
    "H:x=x^x=x|0/I:x=x/J:0+0-1";

TEST(CPhones, FindsSyllablesWordsAndPhrases) {
  struct Case {
    std::string text;
    Ranges syllables, words, phrases;
  };
  // Positions count bytes from 0, including the framing "_ " and " _". A '.' or '#' splits
  // syllables but not words, while a comma between blanks forms a syllable outside any word and
  // parts two phrases.
  const Case cases[] = {
      {"_ ab.cd ef _", {{2, 3}, {5, 6}, {8, 9}}, {{2, 6}, {8, 9}}, {{2, 9}}},
      {"_ ab.cd ef , gh#ij _",
       {{2, 3}, {5, 6}, {8, 9}, {11, 11}, {13, 14}, {16, 17}},
       {{2, 6}, {8, 9}, {13, 17}},
       {{2, 9}, {13, 17}}},
      {"_ ab;cd _", {{2, 6}}, {{2, 6}}, {{2, 6}}},
      {"_ ab_cd _", {{2, 6}}, {{2, 6}}, {{2, 6}, {5, 6}}},
      {"_  _", {}, {}, {{1, 2}}},
      {"_ a _", {{2, 2}}, {{2, 2}}, {{1, 3}}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CPhones ph(c.text);
    EXPECT_EQ(ranges(ph.syllableStart, ph.syllableEnd), c.syllables);
    EXPECT_EQ(ranges(ph.wordStart, ph.wordEnd), c.words);
    EXPECT_EQ(ranges(ph.phraseStart, ph.phraseEnd), c.phrases);
    for (size_t i = 0; i < ph.syllableStart.size(); ++i)
      EXPECT_EQ(ph.syllableLength[i], ph.syllableEnd[i] - ph.syllableStart[i] + 1);
  }
}

TEST(CPhones, CountsAndNames) {
  const CPhones two("_ ab.cd ef , gh#ij _");
  EXPECT_EQ(two.GetSyllableCountInWord(0), 2);
  // Word 2 is "gh#ij": the comma is no word, so it takes no index.
  EXPECT_EQ(two.GetSyllableCountInWord(2), 2);
  EXPECT_EQ(two.GetSyllableCountInPhrase(0), 3);
  EXPECT_EQ(two.GetWordCountInPhrase(1), 1);
  EXPECT_EQ(two.SyllableAt(11), 3);  // the comma: a syllable of its own...
  EXPECT_EQ(two.WordAt(11), -1);     // ...in no word
  EXPECT_EQ(two.PhraseAt(11), -1);   // ...and no phrase
  EXPECT_EQ(two.GetPhonemeAt(11), "pau");
  EXPECT_EQ(two.GetPhonemeAt(0), "pau");
  EXPECT_EQ(two.GetPhonemeAt(2), "a");

  // A word made only of separators still counts one syllable.
  const CPhones dot("_ a . b _");
  // Fatal, since the next line asks for word 1, the lone '.'.
  ASSERT_EQ(dot.wordStart.size(), 3u);
  EXPECT_EQ(dot.GetSyllableCountInWord(1), 1);
  EXPECT_EQ(CPhones("_ ab;cd _").GetPhonemeAt(4), "pau");
}

TEST(Labels, WorkedLinesByteForByte) {
  const auto abcd = labelsOf("ab.cd ef");
  ASSERT_EQ(abcd.size(), 8u);
  EXPECT_EQ(abcd[3],
            "a^b-c+d=e@1_2/A:0_0_2/B:1-0-2@2-1&2-2#1-1$0-0!0-0;0-0|novowel/C:0+0+2/D:0_0/E:0+2@1+2&0+0#0+0/F:0_1/"
            "G:0_0/H:3=2^0=0|0/I:0=0/J:3+2-1");
  EXPECT_EQ(abcd[0],
            "x^x-pau+a=b@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/G:x_x/"
            "H:x=x^x=x|0/I:x=x/J:3+2-1");

  const auto salom = labelsOf("Sa.lom");
  ASSERT_EQ(salom.size(), 7u);
  EXPECT_EQ(salom[1],
            "x^pau-SS+a=l@1_2/A:0_0_0/B:0-0-2@1-2&1-2#1-2$0-0!0-1;0-0|a/C:1+0+3/D:0_0/E:0+2@1+1&0+0#0+0/F:0_0/G:0_0/"
            "H:2=1^0=0|0/I:0=0/J:2+1-1");

  // The plain sound gives a line between the two pauses, in contrast to "a." in the next test.
  const auto a = labelsOf("a");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NE(a[1].find("-a+"), std::string::npos);
  EXPECT_EQ(a[1].substr(a[1].find("/H:")), "/H:1=0^0=0|0/I:0=0/J:1+1-1");
}

TEST(Labels, EmptyOrTrimmedInputGivesTwoPauseLines) {
  for (const char* input : {"", "a.", "a!?.", "?!", "a!"}) {
    SCOPED_TRACE(input);
    const auto lines = labelsOf(input);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kEmptyFirst);
    EXPECT_EQ(lines[1], kEmptySecond);
  }
}

TEST(Labels, TrailingPunctuationAfterABlankIsCut) {
  struct Case {
    std::string input;
    std::string sameAs;
  };
  const Case cases[] = {
      {"ab cd .", "ab cd"},
      {"ab cd ?!.", "ab cd"},
      {"ab cd.", "ab cd."},  // kept: the '.' then separates
  };
  for (const Case& c : cases) EXPECT_EQ(labelsOf(c.input), labelsOf(c.sameAs)) << c.input;
  // Four sounds and two pauses: the '.' that was kept adds no line.
  EXPECT_EQ(labelsOf("ab cd.").size(), 6u);
}

TEST(Labels, PausesInsideAndBetweenWords) {
  // A comma between blanks: "pau", no word or phrase fields, real A and C fields.
  const auto comma = labelsOf("ef , gh");
  // Index 3 is the comma, after the opening pause, 'e' and 'f'. It counts as a syllable but not as
  // a word, hence J:3+2-2 for three syllables, two words and two phrases.
  ASSERT_EQ(comma.size(), 7u);
  EXPECT_EQ(comma[3],
            "e^f-pau+g=h@x_x/A:0_0_2/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+2/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/"
            "G:x_x/H:x=x^x=x|0/I:x=x/J:3+2-2");
  // A semicolon stays inside its word and phrase.
  const auto semi = labelsOf("ab;cd");
  // The same place in the line, but J:1+1-1 shows that the semicolon splits nothing.
  ASSERT_EQ(semi.size(), 7u);
  EXPECT_EQ(semi[3],
            "a^b-pau+c=d@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$0-0!x-x;x-x|x/C:0+0+0/D:0_0/E:0+x@1+1&0+x#0+0/F:0_0/G:0_0/"
            "H:1=1^0=0|0/I:0=0/J:1+1-1");
}

TEST(Labels, UpperCaseLettersAreDoubledButBlockNamesStay) {
  const auto lines = labelsOf("AJ");
  ASSERT_EQ(lines.size(), 4u);
  // Both letters appear doubled in the sound context, while the field names /A: and /J: further on
  // must keep their single letter because the voice's questions look for them in that form.
  EXPECT_EQ(lines[1].substr(0, lines[1].find('@')), "x^pau-AA+JJ=pau");
  EXPECT_NE(lines[1].find("/A:"), std::string::npos);
  EXPECT_NE(lines[1].find("/J:"), std::string::npos);
  EXPECT_EQ(lines[1].find("/AA:"), std::string::npos);
  EXPECT_EQ(lines[1].find("/JJ:"), std::string::npos);
}

TEST(Labels, NegativeWordCountIsWrittenAsUnsigned) {
  // The second phrase of "a,b" ends outside every word while it starts in one.
  const auto lines = labelsOf("a,b");
  ASSERT_EQ(lines.size(), 5u);
  // 4294967295 is -1 stored in 32 unsigned bits. The line of 'a' shows it in I, for the phrase
  // that follows; the line of 'b' shows it in H, for its own phrase.
  EXPECT_NE(lines[1].find("/I:1=4294967295/"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("/H:1=4294967295^1=0|0/"), std::string::npos) << lines[3];
}

// The search must go on after the inserted text. If it looked at that text again, replacing "a" by
// "aa" would find a new match each time and never end; here "aaa" becomes exactly six letters.
TEST(FindAndReplace, NeverSearchesInsertedText) {
  struct Case {
    std::string text, find, with, expected;
  };
  const Case cases[] = {
      {"A-A", "A", "AA", "AA-AA"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"/AA:x", "AA:", "A:", "/A:x"},
      {"none", "z", "y", "none"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    hmmvox::FindAndReplace(text, c.find.c_str(), c.with.c_str());
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

}  // namespace
