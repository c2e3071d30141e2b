// The predicates the tagger builds for one word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G2P/CPosContextFeatures.h"

using lexon::he_il::CPosContextFeatures;
using Strings = std::vector<std::u16string>;

namespace {

// Checks the exact list of strings getContext gives for one word, from the sentence, the word's
// index and the tags of the words before it. wordFeatures builds the part that depends on the word
// alone, and plus appends the part taken from its neighbours. Results are compared as vectors, so
// order and repeats count as much as content.
Strings wordFeatures(const std::u16string& w, const Strings& pieces, const Strings& marks) {
  Strings f{u"default", u"w=" + w};
  for (const std::u16string& p : pieces) f.push_back(p);
  for (const std::u16string& m : marks) f.push_back(m);
  return f;
}

// Takes the first list by value, so the append works on its own copy.
Strings plus(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(PosContext, FeaturesInOrder) {
  const CPosContextFeatures generator;
  // A one-unit word is shorter than lengths 2 to 4, so the longer pieces are cut to the whole word
  // and repeated, not dropped.
  const Strings abcdPieces = {u"suf=A", u"suf=A", u"suf=A", u"suf=A", u"pre=A", u"pre=A", u"pre=A", u"pre=A"};
  struct Case {
    const char* what;
    int index;
    Strings words, tags, expected;
  };
  // Neighbour features stop at the sentence edge: index 0 gives p=*SB* and no pp=. For index 2 of
  // four, tags X and Y give t=Y, then t2=X,Y in sentence order. An empty tag adds no t= entry.
  const Case cases[] = {
      {"one word", 0, {u"ab"}, {},
       plus(wordFeatures(u"ab", {u"suf=b", u"suf=ab", u"suf=ab", u"suf=ab", u"pre=a", u"pre=ab", u"pre=ab", u"pre=ab"}, {}),
            {u"p=*SB*", u"n=*SE*"})},
      {"index 1 of three", 1, {u"A", u"B", u"C"}, {u"X"},
       plus(wordFeatures(u"B", {u"suf=B", u"suf=B", u"suf=B", u"suf=B", u"pre=B", u"pre=B", u"pre=B", u"pre=B"}, {u"c"}),
            {u"p=A", u"t=X", u"pp=*SB*", u"n=C", u"nn=*SE*"})},
      {"index 2 of four", 2, {u"A", u"B", u"C", u"D"}, {u"X", u"Y"},
       plus(wordFeatures(u"C", {u"suf=C", u"suf=C", u"suf=C", u"suf=C", u"pre=C", u"pre=C", u"pre=C", u"pre=C"}, {u"c"}),
            {u"p=B", u"t=Y", u"pp=A", u"t2=X,Y", u"n=D", u"nn=*SE*"})},
      {"first of two", 0, {u"A", u"B"}, {}, plus(wordFeatures(u"A", abcdPieces, {u"c"}), {u"p=*SB*", u"n=B", u"nn=*SE*"})},
      {"empty word and empty tag", 1, {u"x", u""}, {u""},
       plus(wordFeatures(u"", {u"suf=", u"suf=", u"suf=", u"suf=", u"pre=", u"pre=", u"pre=", u"pre="}, {}),
            {u"p=x", u"pp=*SB*", u"n=*SE*"})},
      {"hyphens, capitals and digits", 0, {u"a-B-9cdef"}, {},
       plus(wordFeatures(u"a-B-9cdef",
                         {u"suf=f", u"suf=ef", u"suf=def", u"suf=cdef", u"pre=a", u"pre=a-", u"pre=a-B", u"pre=a-B-"},
                         {u"h", u"c", u"d"}),
            {u"p=*SB*", u"n=*SE*"})},
      {"other scripts never count as capitals", 0, {u"\u05D0\u00C9\uFF21"}, {},
       plus(wordFeatures(u"\u05D0\u00C9\uFF21",
                         {u"suf=\uFF21", u"suf=\u00C9\uFF21", u"suf=\u05D0\u00C9\uFF21", u"suf=\u05D0\u00C9\uFF21",
                          u"pre=\u05D0", u"pre=\u05D0\u00C9", u"pre=\u05D0\u00C9\uFF21", u"pre=\u05D0\u00C9\uFF21"},
                         {}),
            {u"p=*SB*", u"n=*SE*"})},
      // Outside the Basic Multilingual Plane a character is two units.
      {"surrogate pairs", 0, {u"\U0001F600b"}, {},
       plus(wordFeatures(u"\U0001F600b",
                         {u"suf=b", std::u16string(u"suf=") + u"\xDE00" + u"b", u"suf=\U0001F600b", u"suf=\U0001F600b",
                          std::u16string(u"pre=") + u"\xD83D", u"pre=\U0001F600", u"pre=\U0001F600b", u"pre=\U0001F600b"},
                         {}),
            {u"p=*SB*", u"n=*SE*"})},
  };
  for (const Case& c : cases) EXPECT_EQ(generator.getContext(c.index, c.words, c.tags), c.expected) << c.what;
  // Index 1 is past the only word, although a tag for the word before it is given.
  EXPECT_THROW(generator.getContext(1, {u"a"}, {u"X"}), std::out_of_range);
  // The word exists here, but index 2 also needs the tag of word 1, and only word 0 has one.
  EXPECT_THROW(generator.getContext(2, {u"a", u"b", u"c"}, {u"X"}), std::out_of_range);
}
