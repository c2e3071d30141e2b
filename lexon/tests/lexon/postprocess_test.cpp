// The clean-up of every engine's phoneme string: a table of cases, a
// randomized comparison with the regular-expression form of the same rules
// (on short texts, where that form works), and long runs, which must cost no
// stack.
#include <gtest/gtest.h>

#include <exception>
#include <random>
#include <stdexcept>
#include <string>

#include "StringUtils.h"
#include "entrypoint.h"
#include "re.h"

namespace {

constexpr const char* kRefused = "<refused>";

// The same rules written as regular-expression substitutions (which refuse
// text that is not UTF-8).
std::string byExpressions(const std::string& phonemes) try {
  std::string result = StringUtils::trim(phonemes);
  result = StringUtils::replaceAll(result, "\u200D", "");
  result = lexon::re.compile(std::string(" +"), 0).sub(std::string(" "), result);
  result = lexon::re.compile(std::string("( _)+ "), 0).sub(std::string(" _ "), result);
  return StringUtils::trim(result, "_ ");
} catch (const std::exception&) {
  return kRefused;
}

std::string byScan(const std::string& phonemes) try {
  return lexon::postprocessPhonemes(phonemes);
} catch (const std::invalid_argument&) {
  return kRefused;
}

TEST(PostprocessPhonemes, Table) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" _ _ _ ", ""},
      {"a  b", "a b"},
      {"a _ _ _ b", "a _ b"},
      {"a  _   _ b", "a _ b"},
      {"a _ _", "a"},
      {"a _ _x b", "a _ _x b"},
      {"a __ b", "a __ b"},
      {"a_ _ b", "a_ _ b"},
      {"a _ b _ _ c", "a _ b _ c"},
      {"\t a \u200D_ \u200D_ b\n", "a _ b"},
      {"h\u00E9 _ _ \u05E9", "h\u00E9 _ \u05E9"},
      {"_a_", "a"},
      {"a _ \xCC", kRefused},
      {"\xFF _ _ b", kRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(byScan(c.input), c.expected) << '"' << c.input << '"';
    EXPECT_EQ(byExpressions(c.input), c.expected) << '"' << c.input << '"';
  }
}

TEST(PostprocessPhonemes, SameAsTheExpressionsOnRandomTexts) {
  // Texts of the bytes the rules look at, plus a letter, a line break, a tab,
  // the joiner they remove and, now and then, a byte that is not UTF-8.
  const std::string alphabet[] = {" ", " ", "_", "_", "a", "\n", "\t", "\u200D", "\u00E9", " ", "_", "\xC3"};
  std::mt19937 random(20261217);
  std::uniform_int_distribution<size_t> length(0, 24);
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
  std::bernoulli_distribution withBrokenByte(0.05);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (size_t n = length(random); n > 0; --n) {
      const size_t at = pick(random);
      if (at + 1 == std::size(alphabet) && !withBrokenByte(random)) continue;
      text += alphabet[at];
    }
    ASSERT_EQ(byScan(text), byExpressions(text)) << '"' << text << '"';
  }
}

TEST(PostprocessPhonemes, LongRunsOfPausesAndSpaces) {
  constexpr size_t kPairs = 500000;
  std::string pauses = "a";
  for (size_t i = 0; i < kPairs; ++i) pauses += " _";
  EXPECT_EQ(lexon::postprocessPhonemes(pauses + " b"), "a _ b");
  EXPECT_EQ(lexon::postprocessPhonemes(pauses), "a");
  EXPECT_EQ(lexon::postprocessPhonemes("a" + std::string(kPairs, ' ') + "b"), "a b");
  std::string spaced = "a";
  for (size_t i = 0; i < kPairs; ++i) spaced += "  _";
  EXPECT_EQ(lexon::postprocessPhonemes(spaced + "  b"), "a _ b");
}

}  // namespace
