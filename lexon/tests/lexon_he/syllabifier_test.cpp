// Syllable boundaries and stress from predicted phone runs.
#include <gtest/gtest.h>

#include <string>

#include "G2P/CSyllabifier.h"
#include "he_fixtures.h"

using namespace lexon::he_il;
using he_fixtures::view;

namespace {

const std::string kSet =
    "<allophones name='test' features='vlng ctype'>"
    "<consonant ph='t' ctype='s'/><consonant ph='s' ctype='f'/>"
    "<consonant ph='l' ctype='l'/><consonant ph='N' ctype='n'/>"
    "<vowel ph='a' vlng='s'/><vowel ph='i' vlng='l'/><vowel ph='6' vlng='s'/><vowel ph='e' vlng='a'/>"
    "<consonant ph='tsh' ctype='f'/><silence ph='_' ctype='p'/>"
    "</allophones>";

}  // namespace

TEST(Syllabifier, PlacesBoundariesAndStress) {
  const CAllophoneSet set{view(kSet)};
  const CSyllabifier syllabifier(set);
  struct Case {
    std::string phones;
    std::string expected;
  };
  const Case cases[] = {
      {"ta1ta", "' t a - t a"},
      {"tata1", "t a - ' t a"},
      {"asta", "' a s - t a"},
      {"atla", "' a t - l a"},
      {"itla", "' i - t l a"},
      {"ai", "' a - i"},
      {"aNa", "' a N - a"},
      {"sta", "s - ' t a"},
      {"xa", "' a"},
      {"", ""},
      {"tst", "t s t"},
      {"a6", "' a 6"},                // "6" joins the vowel before it
      {"tsha1", "' tsh a"},           // three-byte symbols are matched first
      {"_ta1", "_ ' t a"},          // a pause bounds the stressed syllable
      {"ta1ti1", "' t a - t i"},      // only the first "1" places the stress
      {"te", "t e"},                  // no full vowel, no stress
  };
  for (const Case& c : cases) EXPECT_EQ(syllabifier.Syllabify(c.phones), c.expected) << c.phones;

  EXPECT_EQ(syllabifier.SplitIntoAllophones("ta1xtsh"), (std::vector<std::string>{"t", "a1", "tsh"}));
  ASSERT_NE(syllabifier.GetAllophone("a1"), nullptr);
  EXPECT_EQ(syllabifier.GetAllophone("a1")->GetSymbol(), "a");
  EXPECT_EQ(syllabifier.GetAllophone("1"), nullptr);

  // Markers at the very ends of a list never read outside it.
  std::vector<std::string> edges{"-", "N"};
  syllabifier.Syllabify(edges);
  EXPECT_EQ(edges, (std::vector<std::string>{"-", "N"}));
}
