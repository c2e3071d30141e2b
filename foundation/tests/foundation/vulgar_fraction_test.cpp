// The one table of fraction characters that every language reader uses.
#include <gtest/gtest.h>

#include "VulgarFraction.h"

namespace {

using talvex_text::vulgarFraction;

TEST(VulgarFraction, EveryFractionCharacterGivesItsNumeratorAndDenominator) {
  struct Case {
    char32_t character;
    int numerator;
    int denominator;
  };
  const Case cases[] = {
      {U'\u00BC', 1, 4}, {U'\u00BD', 1, 2}, {U'\u00BE', 3, 4}, {U'\u2150', 1, 7}, {U'\u2151', 1, 9},
      {U'\u2152', 1, 10}, {U'\u2153', 1, 3}, {U'\u2154', 2, 3}, {U'\u2155', 1, 5}, {U'\u2156', 2, 5},
      {U'\u2157', 3, 5}, {U'\u2158', 4, 5}, {U'\u2159', 1, 6}, {U'\u215A', 5, 6}, {U'\u215B', 1, 8},
      {U'\u215C', 3, 8}, {U'\u215D', 5, 8}, {U'\u215E', 7, 8}, {U'\u2189', 0, 3},
  };
  for (const Case& c : cases) {
    const auto fraction = vulgarFraction(c.character);
    ASSERT_TRUE(fraction.has_value()) << std::hex << static_cast<uint32_t>(c.character);
    EXPECT_EQ(fraction->numerator, c.numerator) << std::hex << static_cast<uint32_t>(c.character);
    EXPECT_EQ(fraction->denominator, c.denominator) << std::hex << static_cast<uint32_t>(c.character);
  }
}

TEST(VulgarFraction, OtherCharactersAreNoFraction) {
  // "⅟" is a numerator alone; the Roman numerals and superscripts share the
  // number forms' neighbourhood; the fraction slash itself is no fraction.
  for (char32_t c : {U'\u215F', U'\u2160', U'\u00B9', U'\u00B2', U'\u2044', U'1', U'/', U'a', U'\u00BB', U'\u0000',
                     U'\U0010FFFF'})
    EXPECT_FALSE(vulgarFraction(c).has_value()) << std::hex << static_cast<uint32_t>(c);
}

}  // namespace
