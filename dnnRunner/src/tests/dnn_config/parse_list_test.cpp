/*
 * Checks ParseList, which turns a bracketed list from a configuration value into a vector, and the
 * empty state of a new CConfiguration. The first template argument is the element type of the
 * result, the second the JSON type that each element must have. Malformed input is reported
 * through exceptions, whose texts are compared here.
 */
#include <gtest/gtest.h>

#include "Configuration.h"

using Dnn::Configuration::ParseList;

namespace {

template <class T, class TJson>
std::string errorOf(const char* text) {
  try {
    ParseList<T, TJson>(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ParseList, TextListsAcceptSingleAndDoubleQuotes) {
  using L = std::vector<std::string>;
  struct Case { const char* text; L expected; };
  const Case cases[] = {
      {"['mgc','lf0', 'vuv', 'bap']", {"mgc", "lf0", "vuv", "bap"}},
      {"[]", {}},
      {"  [\"a\"] trailing words", {"a"}},
      {"['*-//+*']", {"*-//+*"}},
  };
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  for (const Case& c : cases) EXPECT_EQ((ParseList<std::string, std::string>(c.text)), c.expected) << c.text;
  // Every single quote becomes a double quote, so one inside an element breaks the list.
  EXPECT_EQ((errorOf<std::string, std::string>("['it's']")).rfind("JSON parse error: ", 0), 0u);
}

TEST(ParseList, NumberListsRoundOrTruncate) {
  // Integers drop their fraction towards zero, so 1.9 gives 1 and -1.9 gives -1.
  EXPECT_EQ((ParseList<int, double>("[1.9, -1.9, 0, 1024]")), (std::vector<int>{1, -1, 0, 1024}));
  EXPECT_EQ((ParseList<int, double>("[1, 2] and more")), (std::vector<int>{1, 2}));
  EXPECT_EQ((ParseList<float, double>("[0.1, -0.5]")), (std::vector<float>{0.1f, -0.5f}));
}

TEST(ParseList, MalformedListsFailWithTheirMessages) {
  struct Case { std::string error; std::string expected; };
  // The messages are collected while the table is built. 1e300 is valid JSON but does not fit an
  // int, so it must be refused before conversion. The text for the null pointer comes from
  // libstdc++'s string constructor.
  const Case cases[] = {
      {errorOf<std::string, std::string>("['mgc', 1]"), "Assertion failed: value.is<TJson>()"},
      {errorOf<int, double>("['1024']"), "Assertion failed: value.is<TJson>()"},
      {errorOf<int, double>("[[1]]"), "Assertion failed: value.is<TJson>()"},
      {errorOf<float, double>("[true]"), "Assertion failed: value.is<TJson>()"},
      {errorOf<std::string, std::string>("'mgc'"), "Assertion failed: dataValue.is<picojson::array>()"},
      {errorOf<std::string, std::string>("['mgc', 'lf0'"), "JSON parse error: syntax error at line 1 near: "},
      {errorOf<int, double>("[1e300]"), "list value out of the integer range"},
      {errorOf<int, double>(nullptr), "basic_string::_M_construct null not valid"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, c.expected);
}

TEST(ConfigurationRecord, NewRecordIsEmpty) {
  Dnn::Configuration::CConfiguration cfg;
  EXPECT_TRUE(cfg.work.empty());
  EXPECT_EQ(cfg.cmp, 0);
  EXPECT_FALSE(cfg.DNNGEN);
  // fw_alpha holds any JSON value, so its empty state is JSON null rather than zero.
  EXPECT_TRUE(cfg.fw_alpha.is<picojson::null>());
  EXPECT_EQ(cfg.label_normaliser, nullptr);
  EXPECT_EQ(cfg.label_norm_stats.second, 0);
  EXPECT_TRUE(cfg.output_features.empty());
}

}  // namespace
