#include <gtest/gtest.h>

#include "CPhones.h"

namespace {

using Symbols = std::vector<std::string>;
using Index = std::vector<uint64_t>;

struct Spans {
  Index starts, ends, lengths;
};
Spans syllables(const CPhones& p) { return {p.syllableStarts, p.syllableEnds, p.syllableLengths}; }
Spans words(const CPhones& p) { return {p.wordStarts, p.wordEnds, p.wordLengths}; }
Spans phrases(const CPhones& p) { return {p.phraseStarts, p.phraseEnds, p.phraseLengths}; }
bool operator==(const Spans& a, const Spans& b) {
  return a.starts == b.starts && a.ends == b.ends && a.lengths == b.lengths;
}
void PrintTo(const Spans& s, std::ostream* os) {
  for (size_t i = 0; i < s.starts.size(); ++i)
    *os << "(" << s.starts[i] << "," << (i < s.ends.size() ? s.ends[i] : 999) << ","
        << (i < s.lengths.size() ? s.lengths[i] : 999) << ") ";
}

TEST(PhonemeString, WorkedExampleTables) {
  CPhones p("_ .hhaa#llow , .wwih#tt _", 2);
  EXPECT_EQ(p.phonemeString, "_ .hhaa#llow , .wwih#tt _");
  EXPECT_EQ(p.symbols, (Symbols{"_", " ", ".", "hh", "aa", "#", "ll", "ow", " ", ",", " ", ".", "ww", "ih", "#",
                                "tt", " ", "_"}));
  EXPECT_EQ(syllables(p), (Spans{{3, 6, 12, 15}, {4, 7, 13, 15}, {2, 2, 2, 1}}));
  EXPECT_EQ(words(p), (Spans{{2, 11}, {7, 15}, {6, 5}}));
  EXPECT_EQ(phrases(p), (Spans{{2, 11}, {7, 15}, {6, 5}}));
  EXPECT_TRUE(p.IsSyllableStressed(0));
  EXPECT_FALSE(p.IsSyllableStressed(1));
  EXPECT_TRUE(p.IsSyllableStressed(2));
  EXPECT_FALSE(p.IsSyllableStressed(3));
}

TEST(PhonemeString, SymbolCutting) {
  struct Case { std::string input; int width; Symbols expected; };
  const Case cases[] = {
      {"_  _", 1, {"_", " ", " ", "_"}},
      {"low ", 2, {"lo", "w", " "}},
      {"_ aab", 2, {"_", " ", "aa"}},  // a trailing part symbol is lost
      {"aa,bb", 2, {"aa", ",b"}},      // "b" remains pending and is dropped
      {"aa , bb", 2, {"aa", " ", ",", " ", "bb"}},
      {"aa,bb", 1, {"a", "a", ",", "b", "b"}},
      {"a;b_", 1, {"a", ";", "b", "_"}},
      {"", 3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CPhones(c.input, c.width).symbols, c.expected) << "'" << c.input << "'";
}

TEST(PhonemeString, EdgeTables) {
  {
    CPhones p("_  _", 1);  // the wrapped empty string
    EXPECT_TRUE(p.syllableStarts.empty());
    EXPECT_TRUE(p.wordStarts.empty());
    EXPECT_EQ(phrases(p), (Spans{{0}, {3}, {4}}));
  }
  {
    CPhones p(" .aa", 2);  // the word starts at ".", the syllable at "aa"
    // raw tables: word (1,2), syllable (2,2); each holds one entry, so the
    // drop step leaves them empty.
    EXPECT_TRUE(p.wordStarts.empty());
    CPhones q("_ .aa _", 2);
    EXPECT_EQ(words(q), (Spans{{2}, {3}, {2}}));
    EXPECT_EQ(syllables(q), (Spans{{3}, {3}, {1}}));
  }
  {
    CPhones p("_ b , a , c _", 1);  // one-symbol words: no phrase is fitted
    EXPECT_EQ(phrases(p), (Spans{{0, 5, 9}, {3, 7, 12}, {4, 3, 4}}));
    EXPECT_EQ(words(p), (Spans{{2, 6, 10}, {2, 6, 10}, {1, 1, 1}}));
  }
  {
    CPhones p("_ a . b _", 1);  // consecutive separators make no empty spans
    EXPECT_EQ(syllables(p), (Spans{{2, 6}, {2, 6}, {1, 1}}));
    EXPECT_EQ(words(p), (Spans{{2, 4, 6}, {2, 4, 6}, {1, 1, 1}}));
  }
}

TEST(PhonemeString, TooFewSpansGiveEmptyTables) {
  // Strings without the surrounding pauses: no out-of-range access, empty tables.
  for (const char* s : {"", "a", "aa", "...", ",", " , ", "a b"}) {
    CPhones p(s, 1);
    EXPECT_LE(p.syllableStarts.size(), 1u) << s;
    EXPECT_EQ(p.syllableStarts.size(), p.syllableEnds.size()) << s;
    EXPECT_EQ(p.wordStarts.size(), p.wordEnds.size()) << s;
  }
  CPhones one("abc", 1);
  EXPECT_TRUE(one.syllableStarts.empty());
  EXPECT_TRUE(one.wordStarts.empty());
  EXPECT_EQ(phrases(one), (Spans{{0}, {2}, {3}}));
  EXPECT_THROW(CPhones("a", 0), std::invalid_argument);
}

TEST(PhonemeQueries, NeighbourPhonemes) {
  CPhones p("a b.c", 1);  // tokens a, " ", b, ".", c
  ASSERT_EQ(p.symbols, (Symbols{"a", " ", "b", ".", "c"}));
  struct Case { uint64_t i; int offset; std::string expected; };
  const Case cases[] = {
      {0, 1, "b"}, {0, 2, "c"}, {4, -1, "b"}, {0, -1, "x"}, {4, 1, "x"}, {0, 3, "x"}, {4, -2, "a"}, {9, 1, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(p.GetPhoneme(c.i, c.offset), c.expected) << c.i << " " << c.offset;
  EXPECT_THROW(p.GetPhoneme(0, 0), std::invalid_argument);

  CPhones q("_ a", 1);
  EXPECT_EQ(q.GetPhonemeAt(0), "pau");
  EXPECT_EQ(q.GetPhoneme(2, -1), "pau");
  CPhones r("a ; b", 1);
  EXPECT_EQ(r.GetPhoneme(0, 1), "pau");
  EXPECT_EQ(r.GetPhonemeAt(4), "b");
}

TEST(PhonemeQueries, Classifiers) {
  struct Case { std::string token; bool pause; bool phoneme; };
  const Case cases[] = {
      {"", false, true},  {"_", true, true},  {";", true, true},   {",", true, false},
      {"#", false, false}, {".", false, false}, {" ", false, false}, {"aa", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPause(c.token), c.pause) << "'" << c.token << "'";
    EXPECT_EQ(IsPhoneme(c.token), c.phoneme) << "'" << c.token << "'";
  }
}

TEST(PhonemeQueries, SyllableVowels) {
  // Syllables: "ban" (one syllable of three symbols), "dd", "ae".
  CPhones p("_ ban#dd#ae _", 1);
  const std::vector<std::string> vowels{"a", "e"};
  struct Case { uint64_t i; std::string expected; };
  const Case cases[] = {{2, "a"}, {3, "a"}, {6, "novowel"}, {9, "ae"}, {0, "x"}, {1, "x"}, {5, "x"}};
  for (const Case& c : cases) EXPECT_EQ(p.GetCurrSyllableVowels(c.i, vowels), c.expected) << c.i;
  EXPECT_EQ(p.GetCurrSyllableVowels(2, {}), "novowel");
}

TEST(PhonemeQueries, CountsInWordsAndPhrases) {
  // Words: "a#b#c" (syllables 0-2), "d" (3), "e.f" (4-5), "g" (6)
  CPhones p("_ a#b#c d , e.f g _", 1);
  ASSERT_EQ(p.wordStarts.size(), 4u);
  ASSERT_EQ(p.phraseStarts.size(), 2u);
  EXPECT_EQ(p.GetSyllableCountInWord(0), 3);
  EXPECT_EQ(p.GetSyllableCountInWord(1), 1);
  EXPECT_EQ(p.GetSyllableCountInWord(2), 2);
  EXPECT_EQ(p.GetSyllableCountInPhrase(0), 4);
  EXPECT_EQ(p.GetSyllableCountInPhrase(1), 3);
  EXPECT_EQ(p.GetWordCountInPhrase(0), 2);
  EXPECT_EQ(p.GetWordCountInPhrase(1), 2);

  // A word made of boundaries only overlaps no syllable: counted as 1.
  CPhones dots("_ a .# b _", 1);
  ASSERT_EQ(dots.wordStarts.size(), 3u);
  EXPECT_EQ(dots.GetSyllableCountInWord(1), 1);

  // No words at all.
  EXPECT_EQ(CPhones("_  _", 1).GetWordCountInPhrase(0), 0);

  // An unfitted phrase whose start lies in a later word than the first and
  // whose end lies in no word would count negatively; it is clamped to 0.
  CPhones neg("_ aa ,_ , bb _", 1);
  ASSERT_EQ(neg.phraseStarts.size(), 3u);
  ASSERT_EQ(neg.phraseStarts[1], 6u);  // starts in word 1, the lone "_"
  ASSERT_EQ(neg.WordAt(neg.phraseEnds[1]), -1);
  EXPECT_EQ(neg.GetWordCountInPhrase(1), 0);
}

}  // namespace
