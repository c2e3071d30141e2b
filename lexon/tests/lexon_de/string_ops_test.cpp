// Free operations on the engines' UTF-32 strings: counted replace,
// comparison and concatenation with UTF-8 text, truth and per-character mapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SuperStringU32.h"

namespace {

using lexon::SuperStringU32;

TEST(StringOps, CountedReplaceTakesTheEarliestOccurrences) {
  struct Case {
    std::u32string text;
    std::u32string old;
    std::u32string replacement;
    int count;
    std::u32string expected;
  };
  const Case cases[] = {
      {U"aaa", U"a", U"b", 0, U"aaa"},
      {U"aaa", U"a", U"b", 2, U"bba"},
      {U"aaa", U"a", U"b", -1, U"bbb"},
      {U"xya", U"a", U"b", -1, U"xyb"},       // a match at the very end
      {U"", U"a", U"b", -1, U""},
      {U"", U"a", U"b", 3, U""},
      {U"ab", U"abc", U"x", -1, U"ab"},       // old longer than the text
      {U"aaaa", U"aa", U"a", -1, U"aa"},      // no overlap, no rescan of the new text
      {U"abc", U"", U"x", -1, U"abc"},        // empty old: unchanged (and no endless loop)
      {U"abc", U"", U"x", 0, U"abc"},
      {U"Straße", U"ß", U"ss", -1, U"Strasse"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::replace(c.text, c.old, c.replacement, c.count), c.expected);

  const SuperStringU32 text(U"a-b-c");
  EXPECT_EQ(text.replace(std::string("-"), std::u32string(U"–"), -1), std::string("a–b–c"));
  EXPECT_EQ(text.replace(std::string("-"), std::string(""), 1), std::string("ab-c"));
  EXPECT_EQ(text.replace(std::string("-"), std::string("+"), 0), std::string("a-b-c"));
}

TEST(StringOps, ComparisonConcatenationTruthAndMapping) {
  EXPECT_TRUE(SuperStringU32(U"Müller") == std::string("Müller"));
  EXPECT_FALSE(SuperStringU32(U"Müll") == std::string("Müller"));   // prefix, shorter
  EXPECT_FALSE(SuperStringU32(U"Müllers") == std::string("Müller"));  // longer
  EXPECT_TRUE(SuperStringU32(U"Müll") != std::string("Müller"));
  EXPECT_TRUE(SuperStringU32(U"x") == 'x');
  EXPECT_FALSE(SuperStringU32(U"xy") == 'x');

  EXPECT_EQ(SuperStringU32(U"ä") + "ö", std::string("äö"));
  EXPECT_EQ(SuperStringU32(U"ä") + std::string("ü"), std::string("äü"));
  EXPECT_EQ("ß" + SuperStringU32(U"x"), std::string("ßx"));

  EXPECT_FALSE(lexon::py_bool(SuperStringU32()));
  EXPECT_TRUE(lexon::py_bool(SuperStringU32("0")));

  const std::vector<std::string> mapped =
      lexon::vector_select(std::u32string(U"aß"), [](char32_t c) { return std::to_string(static_cast<int>(c)); });
  EXPECT_EQ(mapped, (std::vector<std::string>{"97", "223"}));
  EXPECT_TRUE(lexon::vector_select(std::u32string(), [](char32_t) { return std::string("x"); }).empty());
}

}  // namespace
