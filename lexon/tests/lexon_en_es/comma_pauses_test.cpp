// Runs of comma pauses collapse by a scan that gives what the expression
// "(\,\s)+" -> ", " gives, on random short texts (where the expression
// works) and on runs far longer than the expression's stack allows.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "StringUtils.h"
#include "engines/en/en_normalizer.h"
#include "engines/en/normalizer_shared.h"

namespace {

namespace ns = lexon::normalizer_shared;

std::u32string byExpression(const std::u32string& text) {
  return lexon::en::normalizer::traps_multi_pause.sub(std::u32string(U", "), text);
}

TEST(CommaPauses, Table) {
  struct Case {
    std::u32string input, expected;
  };
  const Case cases[] = {
      {U"", U""},
      {U"a, b", U"a, b"},
      {U"a, , , b", U"a, b"},
      {U"a,\t,\n, b", U"a, b"},
      {U"a,, b", U"a,, b"},
      {U"a ,", U"a ,"},
      {U"a,\u00A0, b", U"a, b"},     // no-break space
      {U"a,\u2028, b", U"a, b"},     // line separator
      {U"a,\u200B, b", U"a,\u200B, b"},  // zero width space: not white space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ns::collapseCommaPauses(c.input), c.expected) << StringUtils::u32_to_u8(c.input);
    EXPECT_EQ(byExpression(c.input), c.expected) << StringUtils::u32_to_u8(c.input);
  }
}

TEST(CommaPauses, SameAsTheExpressionOnRandomTexts) {
  const char32_t alphabet[] = {U',', U',', U' ', U' ', U'a', U'\t', U'\n', U'\u00A0', U'\u2003', U'\u200B', U'\u0085'};
  std::mt19937 random(17);
  std::uniform_int_distribution<size_t> length(0, 20);
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
  for (int round = 0; round < 20000; ++round) {
    std::u32string text;
    for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    ASSERT_EQ(ns::collapseCommaPauses(text), byExpression(text)) << StringUtils::u32_to_u8(text);
  }
}

TEST(CommaPauses, LongRuns) {
  std::u32string run = U"a";
  for (int i = 0; i < 300000; ++i) run += U", ";
  EXPECT_EQ(ns::collapseCommaPauses(run + U"b"), U"a, b");
}

}  // namespace
