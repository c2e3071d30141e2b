// Mandarin normalisation: number readings, non-standard words and the
// normalisation pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/zh_cn/zh_cn_text.h"

namespace {

using namespace lexon::zh_cn;

// The tables hold UTF-8 literals while the readers take and return UTF-16, so the input is
// converted on the way in and the result on the way out. Comparing in UTF-8 also lets a failed
// check print readable text.
std::u16string U16(const std::string& utf8) { return StringUtils::stringUTF8_to_wstring(utf8); }
std::string U8(const std::u16string& utf16) { return StringUtils::wstring_to_stringUTF8(utf16); }

struct Case {
  std::string input;
  std::string expected;
};

TEST(ZhNumbers, CardinalReadingUsesUnitsAndLiang) {
  // The rows pin where zeros and twos change the reading. A lone "0" is 零, but "00" and "000" give
  // nothing, and "007" collapses its zeros to one 零. A two before a place unit is 两 in 22000, yet
  // stays 二 after a 零, as in 10200, and before 十, as in 220. A leading ten drops its 一 (10, 15)
  // while an inner one keeps it (110, 10010).
  const Case cases[] = {
      {"2", "二"},          {"20", "二十"},           {"200", "两百"},       {"2000", "两千"},
      {"20000", "两万"},    {"22000", "两万两千"},    {"220", "两百二十"},   {"1200", "一千两百"},
      {"12", "十二"},       {"10200", "一万零二百"},  {"10", "十"},          {"15", "十五"},
      {"110", "一百一十"},  {"0", "零"},              {"00", ""},            {"000", ""},
      {"0.5", "零点五"},    {"3.14", "三点一四"},     {"3.0", "三点零"},     {"10.05", "十点零五"},
      {".5", "零点五"},     {"007", "零七"},          {"100000000", "一亿"}, {"1000000000000", "一兆"},
      {"101", "一百零一"},  {"1050", "一千零五十"},   {"10010", "一万零一十"},
      {"1001000", "一百万一千"},                      {"123", "一百二十三"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(cardinal2chntext(U16(c.input))), c.expected) << c.input;
}

TEST(ZhNumbers, PlaceUnitsOfGetValue) {
  std::u16string joined;
  for (const Symbol& symbol : get_value(u"10010")) joined += symbol.text;
  EXPECT_EQ(U8(joined), "一万零一十");
  // A one with twelve zeros must come back as two symbols, the digit and a single place unit. The
  // value of the unit is its power of ten, 12, and not a count of characters.
  const std::vector<Symbol> symbols = get_value(u"1000000000000");
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[1].kind, 1);
  EXPECT_EQ(symbols[1].value, 12);
  EXPECT_TRUE(get_value(u"000").empty());
}

TEST(ZhNumbers, DigitByDigitAndOptionsApart) {
  // Commas are dropped before the digits are read, so "1,234" gives four digits and a text of
  // commas alone gives an empty string.
  const Case digits[] = {{"2024", "二零二四"}, {"1,234", "一二三四"}, {"10", "一零"}, {",,,,", ""}};
  for (const Case& c : digits) EXPECT_EQ(U8(digit2chntext(U16(c.input))), c.expected) << c.input;
  // 两 only with use_liang; units only with with_units.
  EXPECT_EQ(U8(num2chn(u"200", false, true)), "二百");
  EXPECT_EQ(U8(num2chn(u"200", true, false)), "二零零");
}

TEST(ZhNumbers, ReadersOfDatesPhonesFractionsPercentagesMoney) {
  struct ReaderCase {
    std::u16string (*reader)(const std::u16string&);
    std::string input;
    std::string expected;
  };
  // telephone2chntext takes a second flag, so it can't be put in the table directly. These lambdas
  // fix the flag and capture nothing, which is what lets them convert to the plain function
  // pointer in ReaderCase.
  auto mobile = [](const std::u16string& s) { return telephone2chntext(s, false); };
  auto landline = [](const std::u16string& s) { return telephone2chntext(s, true); };
  // A year is read digit by digit while month and day are cardinals, hence 98年 as 九八年 but 12月 as
  // 十二月. Money keeps 二 (2元), whereas the denominator 200 becomes 两百. A fraction without a slash
  // falls back to the cardinal, so "12" gives 十二.
  const ReaderCase cases[] = {
      {date2chntext, "2024年5月1日", "二零二四年五月一日"},
      {date2chntext, "12月", "十二月"},
      {date2chntext, "15号", "十五号"},
      {date2chntext, "98年", "九八年"},
      {date2chntext, " 2019年 12月31日 ", "二零一九年十二月三十一日"},
      {date2chntext, "2019年 31日", "二零一九年三十一日"},
      {mobile, "+86 13812345678", "八六一三八一二三四五六七八"},
      {mobile, "13812345678", "一三八一二三四五六七八"},
      {landline, "010-12345678", "零一零一二三四五六七八"},
      {fraction2chntext, "3/4", "四分之三"},
      {fraction2chntext, "1/2", "二分之一"},
      {fraction2chntext, "1/200", "两百分之一"},
      {fraction2chntext, "12", "十二"},
      {percentage2chntext, "50%", "百分之五十"},
      {percentage2chntext, "12.5%", "百分之十二点五"},
      {percentage2chntext, "2%", "百分之二"},
      {money2chntext, "3.5元", "三点五元"},
      {money2chntext, "2块5", "二块五"},
      {money2chntext, "100万", "一百万"},
      {money2chntext, "2元", "二元"},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(U8(c.reader(U16(c.input))), c.expected) << c.input;
}

TEST(ZhNumbers, NonDigitWhereADigitIsReadRaisesInvalidArgument) {
  // "-5" belongs here because the number reader itself knows no sign. Only the full normalize_nsw
  // pass turns it into 负五. The loop tries both option settings so that neither path skips the
  // digit check.
  const std::u16string cases[] = {u"1a", u"a", u"1.2.3", u"1x3", u"-5"};
  for (const std::u16string& c : cases) {
    EXPECT_THROW(num2chn(c, true, true), std::invalid_argument) << U8(c);
    EXPECT_THROW(num2chn(c, false, false), std::invalid_argument) << U8(c);
  }
  // The date reader must let the digit reader's exception through, since the caller relies on it
  // to leave a span unread.
  EXPECT_THROW(date2chntext(u"x年"), std::invalid_argument);
}

TEST(ZhNumbers, TrimTextRemovesEveryUnitAtBothEnds) {
  EXPECT_EQ(trim_text(u"  a b  ", u' '), u"a b");
  EXPECT_EQ(trim_text(u"%%%", u'%'), u"");
  EXPECT_EQ(trim_text(u"", u' '), u"");
}

TEST(ZhNonStandardWords, RulesInTheirOrder) {
  // The length of a bare number decides its reading: 123 is a cardinal, 2024 and 12345 are read
  // digit by digit. A measure word overrides this, so 200个 is 两百个, and it also picks 两 for a lone
  // two, while 2年 keeps 二. A 二 between Latin letters ends as the digit 2, which is how B2B
  // survives the number rules.
  const Case cases[] = {
      {"今天是2024年5月1日", "今天是二零二四年五月一日"},
      {"98年", "九八年"},
      {"5月1日", "五月一日"},
      {"15号", "十五号"},
      {"2019年12月31日", "二零一九年十二月三十一日"},
      {"3.5元", "三点五元"},
      {"100万", "一百万"},
      {"3万人", "三万人"},
      {"5多00元", "五多元"},  // a reading that lets an earlier number become money
      {"1234多00元", "一千两百三十四多元"},
      {"3块5和2.5元", "三块五和二点五元"},
      {"2块5", "二块五"},
      {"2元", "二元"},
      {"13812345678", "一三八一二三四五六七八"},
      {"+86 13812345678", "八六一三八一二三四五六七八"},
      {"电话13812345678。", "电话一三八一二三四五六七八。"},
      {"010-12345678", "零一零一二三四五六七八"},
      {"3/4", "四分之三"},
      {"50%", "百分之五十"},
      {"12.5%", "百分之十二点五"},
      {"2个", "两个"},
      {"2本书", "两本书"},
      {"12个", "十二个"},
      {"0.2个", "零点二个"},
      {"2年", "二年"},
      {"200个", "两百个"},
      {"10多个", "十多个"},
      {"2024", "二零二四"},
      {"12345", "一二三四五"},
      {"1,234,567", "一二三四五六七"},
      {",,,,", ""},
      {"a,,,,b", "ab"},
      {"2024,", "二零二四"},
      {"123", "一百二十三"},
      {"10", "十"},
      {"0.5", "零点五"},
      {"3.14", "三点一四"},
      {"007", "零七"},
      {"B2B", "B2B"},
      {"P2P", "P2P"},
      {"B二B", "B2B"},
      // A minus sign before a number is read (it was once left as "-").
      {"-5", "负五"},
      // A decimal is read whole whatever the length of its integer part (its
      // point once became a pause, "一二三四.五").
      {"1234.5", "一二三四点五"},
      {"你好，世界", "你好，世界"},
      {"", ""},
      {"^$", "^$"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(normalize_nsw(U16(c.input))), c.expected) << c.input;
}

TEST(ZhNonStandardWords, LongDigitRunsAreTakenThirtyTwoAtATime) {
  // Of the 35 ones, the first 32 are taken as one run and read digit by digit. The three left over
  // are too short for that rule and become the cardinal 111, 一百一十一.
  const std::string digits(35, '1');
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "一";
  EXPECT_EQ(U8(normalize_nsw(U16(digits))), expected + "一百一十一");
}

TEST(ZhNonStandardWords, ReadingsThatAnEarlierNumberTakesAsItsMeasure) {
  // In "3多2000个" the 多 closes the first number like a measure word, so 3 and 2000 are read apart,
  // each as a quantity. The long rows check that place units keep stacking above 兆 and that a long
  // run of leading zeros still shrinks to one 零.
  const Case cases[] = {
      {"3多2000个", "三多两千个"},
      {"3多2多2000个", "三多二多两千个"},
      {"1.5多2000个", "一点五多两千个"},
      {"ab二cd二ef", "ab2cd2ef"},
      {"1元2元3块5", "一元二元三块五"},
      {"12345678901234567890123456789012345678901234567890个",
       "十二万三千四百五十六载七千八百九十正一千两百三十四涧五千六百七十八沟九千零一十二穰三千四百五十六秭七千八百九十垓一"
       "千两百三十四京五千六百七十八兆九千零一十二亿三千四百五十六万七千八百九十个"},
      {"0000000000000000000000000000000000000000000000000001个", "零一个"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(normalize_nsw(U16(c.input))), c.expected) << c.input;
}

// Runs far longer than a recursive matcher's stack allows (it failed near
// 26,000 units), and numbers whose place-unit reading once recursed per 44
// digits.
TEST(ZhNonStandardWords, LongRunsWithoutBlanksAreRead) {
  // 60,000 is 1,875 times 32, so the digit run divides evenly and leaves no short rest to be read
  // as a cardinal. With another length the expected text of plain 一 might not hold.
  constexpr size_t kRun = 60000;
  const std::u16string digits(kRun, u'1');
  std::u16string ones;
  for (size_t i = 0; i < kRun; ++i) ones += u'一';
  EXPECT_EQ(normalize_nsw(digits), ones);

  const std::u16string letters(kRun, u'a');
  EXPECT_EQ(normalize_nsw(letters), letters);
  // The 二 must turn back into 2 even when the letters on either side run to the full length.
  EXPECT_EQ(normalize_nsw(letters + u"二" + letters), letters + u"2" + letters);

  // Two units per round for half of kRun rounds give 30,000 amounts in a text of 60,000 units,
  // which tests many short matches instead of one long one.
  std::u16string money;
  std::u16string moneyRead;
  for (size_t i = 0; i < kRun / 2; ++i) money += u"1元", moneyRead += u"一元";
  EXPECT_EQ(normalize_nsw(money), moneyRead);

  // One number of 60,000 digits before a measure word, read with place units:
  // 10^59999 is 10^27 (一千秭) followed by 1,363 units of 10^44 (载).
  std::u16string quantityRead = u"一千秭";
  for (int i = 0; i < 1363; ++i) quantityRead += u'载';
  EXPECT_EQ(normalize_nsw(u"1" + std::u16string(kRun - 1, u'0') + u"个"), quantityRead + u"个");
  EXPECT_EQ(cardinal2chntext(std::u16string(kRun, u'0')), u"");
}

// Numbers joined by points, more of them and longer than a chain of points
// (a date, a version) holds: once too many saved states for the matcher.
TEST(ZhNonStandardWords, LongNumbersJoinedByPointsAreRead) {
  // Forty numbers of 20,000 digits make 800,000 digits in all.
  constexpr size_t kLinks = 40, kDigits = 20000;
  std::u16string text;
  for (size_t i = 0; i < kLinks; ++i) text += (i ? u"." : u"") + std::u16string(kDigits, u'1');
  const std::u16string read = normalize_nsw(text);
  // Each digit 1 must yield exactly one 一 and no ASCII digit may remain. How the points themselves
  // are read is left open by these two checks.
  EXPECT_EQ(static_cast<size_t>(std::count(read.begin(), read.end(), u'一')), kLinks * kDigits);
  EXPECT_EQ(read.find_first_of(u"0123456789"), std::u16string::npos);
}

TEST(ZhNonStandardWords, RefusedSpanStaysAndTheRestIsRead) {
  // A reader that meets a non-digit fails for its span only.
  const boost::wregex expression(L"([0-9a]+)");
  // The expression matches wide strings, so the text is widened before the rule and narrowed after
  // it. The class admits "a" on purpose, so that 1a2 reaches the reader and makes it throw.
  const std::wstring text = widen_units(u"7 1a2 35");
  EXPECT_EQ(U8(narrow_units(apply_rule(text, expression, 1, cardinal2chntext))), "七 1a2 三十五");
}

TEST(ZhNormalize, EngineSetting) {
  // These rows run the whole pipeline, so its later steps show. B2B, which normalize_nsw keeps,
  // loses its digit here to the character filter and becomes "B B". Leading punctuation and outer
  // blanks vanish, repeated marks shrink to one, and text left with nothing readable gives an
  // empty string.
  const Case cases[] = {
      {"１２３", "一百二十三"},
      {"你好，世界！", "你好,世界"},
      {"。。。开始", "开始"},
      {"好。。。好", "好,好"},
      {"好 。 好", "好 , 好"},
      {"a,,b", "a,b"},
      {"a=b+c", "a等号b加号c"},
      {"……", ""},
      {"…", ""},
      {"   多  个   空格  ", "多 个 空格"},
      {"aéb", "a b"},
      {"é", ""},
      {"жЖ汉", "жЖ汉"},
      {"你\xF0\x9F\x98\x80好", "你 好"},
      {"B2B", "B B"},
      {"(你)", "你,"},
      {"《书》", "书》"},
      {"你\u3000好", "你 好"},
      {"你、好︰", "你,好:"},
      {"你\uFF5F好", "你\uFF5F好"},
      {"今天是２０２４年５月１日。", "今天是二零二四年五月一日,"},
      {"\t你好\n", "你好"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringUtils::u32_to_u8(normalize(nullptr, lexon::SuperStringU32(c.input.c_str()))), c.expected)
        << c.input;
  }
}

TEST(ZhNormalize, OtherSettingsOfTheRecord) {
  struct SettingCase {
    TextNorm norm;
    std::string input;
    std::string expected;
  };
  // The flags are set by position, so reordering the fields of TextNorm would silently change each
  // row. The second uppercases, the third lowercases, and with both set the text ends in lower
  // case. The fourth drops fillers such as 呃, the fifth a suffixed 儿, though not in words like 女儿
  // or 儿子.
  const SettingCase cases[] = {
      {{false, false, false, false, true, true}, "花儿", "花"},
      {{false, false, false, false, true, true}, "女儿", "女儿"},
      {{false, false, false, false, true, true}, "孤儿们的花儿", "孤儿们的花"},
      {{false, false, false, false, true, true}, "儿童的小儿子", "儿童的小儿子"},
      {{false, false, false, true, false, true}, "呃我啊", "我"},
      {{false, false, false, false, false, true}, "呃我啊", "呃我啊"},
      {{true, false, false, false, false, false}, "  2024年 ", "  二零二四年 "},
      {{false, false, false, false, false, false}, "a！", "a！"},
      {{true, false, false, false, false, false}, " a！", " a "},
      {{false, true, false, false, false, true}, "abc ж", "ABC Ж"},
      {{false, false, true, false, false, true}, "ABC Ж", "abc ж"},
      {{false, true, true, false, false, true}, "aB", "ab"},
  };
  for (const SettingCase& c : cases) EXPECT_EQ(U8(c.norm.normalize(U16(c.input))), c.expected) << c.input;
}

TEST(ZhNormalize, HalfwidthTableHoldsExactlyItsPairs) {
  EXPECT_EQ(QJ2BJ_TRANSFORM.size(), 97u);
  // The first two units and the last have a pair in the table and become "!", "~" and "0". U+3002
  // has none and must pass unchanged.
  std::u16string text = u"\uFF01\uFF5E\u3002\uFF10";
  translate_text(text, QJ2BJ_TRANSFORM);
  EXPECT_EQ(text, u"!~\u30020");
}

TEST(ZhNormalize, IllegalCharactersWorkOnCodePoints) {
  struct U32Case {
    std::u32string input;
    std::u32string expected;
  };
  // Digits count as illegal here, so numbers have to be read before this step or they are lost as
  // blanks. Since the function sees code points, the emoji is one character and leaves one blank,
  // not the two its UTF-16 surrogates would give.
  const U32Case cases[] = {
      {U"\U0001F600", U" "}, {U",a", U"a"}, {U"a. .b", U"a, b"}, {U"1", U" "}, {U"ā", U"ā"}, {U"\u00FF", U" "},
  };
  for (const U32Case& c : cases) EXPECT_EQ(remove_illegal_chars(c.input), c.expected);
  // Runs of blanks shrink to one and the ends are trimmed, but the tab is not treated as a blank
  // and stays.
  EXPECT_EQ(remove_spaces(u"  a\t  b  "), u"a\t b");
}

}  // namespace
