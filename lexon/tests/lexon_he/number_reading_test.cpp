// Reading numbers, dates, times and ranges with the numbers dictionaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HebrewPhonemes.h"
#include "he_test_support.h"

using namespace lexon::he_il;
using he_il_fixture::numberReading;
using he_test::joined;
using he_test::words;

namespace {

// The reading of n from the feminine (F) or masculine (M) dictionary, as
// items joined by "|".
std::string F(unsigned n) { return joined(words(numberReading(n, false))); }
std::string M(unsigned n) { return joined(words(numberReading(n, true))); }
std::string cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts)
    if (!p.empty()) out += (out.empty() ? "" : "|") + p;
  return out;
}

class NumberReading : public ::testing::Test {
protected:
  NumberReading() {
    mImage = he_il_fixture::numbers(31, true);
    fImage = he_il_fixture::numbers(9999, false);
    masculine = {reinterpret_cast<const uint8_t*>(mImage.data()), mImage.size()};
    feminine = {reinterpret_cast<const uint8_t*>(fImage.data()), fImage.size()};
  }
  std::string read(const std::vector<std::u16string>& items) const {
    std::vector<std::u16string> out = items;
    ReadNumbers(out, masculine, feminine);
    return joined(out);
  }
  std::string mImage, fImage;
  NumbersDict masculine, feminine;
};

}  // namespace

TEST_F(NumberReading, ReadsTheEdgeCases) {
  struct Case {
    std::u16string item;
    std::string expected;
  };
  const Case cases[] = {
      {u"25", F(25)},
      {u"0", F(0)},
      {u"007", cat({F(0), F(0), F(7)})},
      {u"10500", cat({"Aa.se#ret", "Aa#la.fim", F(500)})},
      {u"10050", cat({"Aa.se#ret", "Aa#la.fim", "ve", F(50)})},
      {u"10000", cat({"Aa.se#ret", "Aa#la.fim"})},
      {u"25000", cat({F(25), ".Ae#lef"})},
      {u"123456", cat({F(123), ".Ae#lef", F(456)})},
      {u"25007", cat({F(25), ".Ae#lef", "ve", F(7)})},
      {u"1234567", cat({F(1), F(2), F(3), F(4), F(5), F(6), F(7)})},
      {u"12/05/2023", cat({M(12), "le.may", F(2023)})},
      {u"5/12/23", cat({M(5), "le#de.Mem#ber", F(2023)})},
      {u"13/05/2023", cat({M(13), "le.may", F(2023)})},
      {u"05/13/2023", cat({M(13), "le.may", F(2023)})},
      {u"40/40/2023", cat({F(40), " kav na.tuy ", F(40), " kav na.tuy ", F(2023)})},
      {u"3/4", cat({M(3), "le#Aap.ril"})},
      {u"20/3", cat({M(20), "'le.merM"})},
      {u"3/40", cat({F(3), "kav", "na.tuy", F(40)})},
      {u"14:30", cat({F(14), "ve#" + F(30), "da.kot"})},
      {u"14:00", cat({F(14), ".Ae#fes", ".Ae#fes"})},
      {u"25:10", cat({F(25), "ne#ku#do.ta#yim", F(10)})},
      {u"12:30:15", cat({F(12), F(30), F(15)})},
      {u"10:00-12:30", cat({F(10), ".Ae#fes", ".Ae#fes", "Aad", F(12), "ve#" + F(30), "da.kot"})},
      {u"050-1234567", cat({F(0), F(5), F(0), F(1), F(2), F(3), F(4), F(5), F(6), F(7)})},
      {u"1-2-3", cat({F(1), F(2), F(3)})},
      {u"5-7", cat({F(5), "ma.kaf", F(7)})},
      // The point between digits is read (it once went, leaving "3" and "5"),
      // and so is a sign before a number (once the hyphen's name).
      {u"3.5", cat({F(3), "ne#ku.da", F(5)})},
      {u"1.2.3", cat({F(1), "ne#ku.da", F(2), "ne#ku.da", F(3)})},
      {u"-5", cat({".mi#nus", F(5)})},
      {u"-3.5", cat({".mi#nus", F(3), "ne#ku.da", F(5)})},
      {u"1,5", cat({F(1), F(5)})},
      // A comma before the last three digits groups thousands: the number keeps
      // its value (it once read one, then zero three times).
      {u"1,000", cat({F(1000)})},
      {u"12,345", cat({F(12), ".Ae#lef", F(345)})},
      {u"1:2-3", cat({F(1), "ne#ku#do.tay#im", F(2), "ma.kaf", F(3)})},
      {u"1:2:3:4", cat({F(1), F(2), F(3)})},
      {u"1;2", "1;2"},
      {u"1/2/65536", cat({M(1), "le.feb#ru#ar"})},  // a year outside the dictionaries has no reading
      {u"1;2;3", cat({F(1), "ne#ku.da", "psik", F(2), "ne#ku.da", "psik", F(3)})},
      {u"1\\2/", cat({F(1), "kav", "na.tuy", F(2), "kav", "na.tuy"})},
      // A point or a colon is read only between two digits, a minus sign only
      // before a number, and a part that holds more than digits by its runs of
      // digits: nothing is read that was not written ("20." was "twenty
      // point", "72:" a time of zero minutes, "-999x" zero thousand, "x" zero).
      {u"20.", F(20)},
      {u"72:", F(72)},
      {u"-999x/0/0", cat({".mi#nus", F(999), " kav na.tuy ", F(0), " kav na.tuy ", F(0)})},
      {u"1.5/40/3", cat({F(1), "ne#ku.da", F(5), " kav na.tuy ", F(40), " kav na.tuy ", F(3)})},
      {u"1-2-x", cat({F(1), F(2)})},
      {u"-x5", cat({"ma.kaf", F(5)})},
      // A mark before or after a number leaves it to be read (it once stayed
      // in digits); between two numbers it still keeps the item as it is.
      {u"17?", F(17)},
      {u"(5", F(5)},
      {u"25!", F(25)},
      {u"1;2", "1;2"},
      {u"5x", "5x"},
  };
  for (const Case& c : cases) EXPECT_EQ(read({c.item}), c.expected) << StringUtils::wstring_to_stringUTF8(c.item);
}

TEST_F(NumberReading, ReplacesItemsInPlaceAndKeepsTheRest) {
  // After a date the next item is read too; items without digits stay; an
  // item whose reading is empty goes.
  EXPECT_EQ(read({u"Sa.lom", u"12/05/2023", u"14:30", u","}),
            cat({"Sa.lom", M(12), "le.may", F(2023), F(14), "ve#" + F(30), "da.kot", ","}));
  EXPECT_EQ(read({}), "");
  const std::string none = he_dict_fixtures::numbersImage({});
  const NumbersDict empty{reinterpret_cast<const uint8_t*>(none.data()), none.size()};
  std::vector<std::u16string> items{u"a", u"25", u"3/4", u"b"};
  ReadNumbers(items, empty, empty);
  EXPECT_EQ(joined(items), "a|le#Aap.ril|b");
}

TEST(HebrewStringTools, SplitAndAppendAndFindAndErase) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {u"", {u""}},
      {u" a  b ", {u"a", u"b"}},
      {u"a\tb", {u"a\tb"}},
      {u"ab", {u"ab"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> items{u"x"};
    SplitAndAppend(items, c.text);
    std::vector<std::u16string> expected{u"x"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(items, expected);
  }
  std::u16string text = u"a\"b\"\"c";
  FindAndErase(text, u'"');
  EXPECT_EQ(text, u"abc");
  std::u16string grows = u"aXbX";
  FindAndReplace(grows, u"X", u"XX");
  EXPECT_EQ(grows, u"aXXbXX");
}
