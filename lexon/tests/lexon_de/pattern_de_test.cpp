// German adjective endings: stripping an inflected word to its bare form and
// choosing the strong, mixed or weak ending by article, gender and case.
#include <gtest/gtest.h>

#include <string>

#include "StringUtils.h"
#include "engines/de/pattern_de.h"

namespace {

using lexon::SuperStringU32;
namespace pd = lexon::pattern_de;

// Each row pairs a word with its bare form. The result is lower case, also beyond ASCII ("ÜBLE"
// gives "übel"), and a stem left ending in "bl" gets its "e" back: "noble" loses "e", and "nobl"
// becomes "nobel".
TEST(PatternDe, PredicativeStripsOneEndingAndKeepsThreeLetters) {
  struct Case {
    const char* word;
    const char* expected;
  };
  // The short words mark the limit: "alle" may lose its "e" because "all" has three letters, while
  // "der" stays whole because "d" would be too short.
  const Case cases[] = {
      {"Dritte", "dritt"}, {"dritten", "dritt"}, {"drittem", "dritt"}, {"dritter", "dritt"},
      {"drittes", "dritt"}, {"erste", "erst"},   {"ende", "end"},       {"alle", "all"},
      {"der", "der"},       {"Schnell", "schnell"}, {"noble", "nobel"}, {"ÜBLE", "übel"},
      {"", ""},             {"Ee", "ee"},        {"Eine", "ein"},       {"denen", "den"},
  };
  for (const Case& c : cases) EXPECT_EQ(pd::predicative(c.word), c.expected) << c.word;
}

// The article picks the declension, then gender and case pick the ending within it. For "dritt",
// masculine dative, no article gives strong "drittem", while "dem" gives weak "dritten".
TEST(PatternDe, AttributiveChoosesTheDeclensionByArticle) {
  struct Case {
    const char* word;
    // Gender and case come in long and short forms: "male" and "M" count as "m", "Dat" as
    // "dative".
    const char* gender;
    const char* caseName;
    const char* article;
    const char* expected;
  };
  // Masculine dative tells strong ("-em") from the other two ("-en"); masculine nominative tells
  // weak ("-e") from the other two ("-er"). A new article needs the row that separates its
  // declension.
  const Case cases[] = {
      {"dritt", "m", "nominative", "der", "dritte"},
      {"dritt", "m", "dative", "dem", "dritten"},
      {"dritt", "m", "dative", "", "drittem"},
      {"dritt", "m", "nominative", "ein", "dritter"},
      {"dritt", "m", "accusative", "einen", "dritten"},
      {"dritt", "m", "nominative", "Dieser", "dritte"},   // weak: "dies..."
      {"dritt", "m", "dative", "vielen", "drittem"},      // strong: "viel..."
      {"dritt", "m", "dative", "unserem", "dritten"},     // mixed: "unser..."
      {"dritt", "n", "nominative", "keines", "drittes"},  // mixed
      {"dritt", "p", "nominative", "", "dritte"},
      {"dritt", "p", "nominative", "meine", "dritten"},
      {"dritt", "f", "genitive", "mir", "dritter"},
      {"dritt", "f", "genitive", "arm", "dritten"},
      {"dritt", "n", "accusative", "irgendwas", "drittes"},  // no rule: strong
      {"Dritt", "M", "Dat", "DEM", "dritten"},               // letters and case folded
      {"dritt", "male", "dative", "dem", "dritten"},
      {"dritt", "x", "dative", "dem", "dritt"},              // unknown gender: no ending
      {"dritt", "m", "vocative", "dem", "dritt"},            // unknown case: no ending
      {"dritt", "", "", "", "dritt"},
  };
  for (const Case& c : cases) {
    const SuperStringU32 got = pd::attributive(SuperStringU32(c.word), SuperStringU32(c.gender),
                                               SuperStringU32(c.caseName), SuperStringU32(c.article));
    // The word is nearly the same in every row, so the message prints all four inputs to identify
    // the failing one.
    EXPECT_EQ(got, std::string(c.expected)) << c.word << " " << c.gender << " " << c.caseName << " " << c.article;
  }
}

// Sixteen is four genders, plural counted as one, times four cases.
TEST(PatternDe, TablesHoldAllSixteenKeysAndTheNamedConstants) {
  for (const auto* table : {&pd::adjectives_strong, &pd::adjectives_mixed, &pd::adjectives_weak})
    EXPECT_EQ(table->size(), 16u);
  EXPECT_STREQ(pd::MALE, "m");
  EXPECT_STREQ(pd::_, "p");
  EXPECT_STREQ(pd::PL, "p");
  EXPECT_STREQ(pd::INDIRECT, "dative");
  EXPECT_STREQ(pd::PROPERTY, "genitive");
  // No gender is called "z", so the lookup must return the fallback passed in.
  EXPECT_EQ(lexon::map_get_default(pd::adjectives_weak, std::make_pair(std::u32string(U"z"), std::u32string(U"nom")),
                                   std::u32string(U"?")),
            U"?");
}

}  // namespace
