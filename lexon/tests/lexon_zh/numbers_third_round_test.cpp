// Numbers of ordinary Mandarin text through lexon_NormalizeUTF8: signs,
// fraction characters and decimals read with their value, and a seeded sweep
// over the common written forms of numbers, each read in Chinese numerals
// with its value, once, and alike whether grouped by thousands or not.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using lexon_ordinary_text::Session;

class ZhNumbers : public Session {
protected:
  static void SetUpTestSuite() { start("zh_cn", {"zh_cn"}); }
  static std::string read(const std::string& text) { return normalized(text.c_str(), "zh_cn"); }
};

const char* const kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// Digit by digit, as integers of four or more digits and the digits after a
// decimal point are read.
std::string oneByOne(const std::string& digits) {
  std::string out;
  for (char c : digits) out += kDigits[c - '0'];
  return out;
}

// The reading with place units of 0 <= n <= 9999: 两 for a 2 before 百 or 千
// that opens the number or follows another of them, one 零 for a gap, and
// 十 rather than 一十 at the start.
std::string withUnits(int n) {
  if (n < 10) return kDigits[n];
  const int parts[] = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10};
  const char* const units[] = {"千", "百", "十", ""};
  std::string out;
  bool gap = false;
  for (int k = 0; k < 4; ++k) {
    if (parts[k] == 0) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += "零";
    gap = false;
    const bool afterBigUnit = out.empty() || out.ends_with("千") || out.ends_with("百");
    out += parts[k] == 2 && k < 2 && afterBigUnit ? "两" : kDigits[parts[k]];
    out += units[k];
  }
  if (out.starts_with("一十")) out.erase(0, std::string("一").size());
  return out;
}

std::string grouped(long n) {
  std::string plain = std::to_string(n);
  for (int at = static_cast<int>(plain.size()) - 3; at > 0; at -= 3) plain.insert(static_cast<size_t>(at), ",");
  return plain;
}

bool holdsAsciiDigit(const std::string& text) { return text.find_first_of("0123456789") != std::string::npos; }

// Trimmed, each run of spaces one space, as a normalised text is.
std::string wordsSpaced(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(ZhNumbers, SignsFractionCharactersAndLongDecimalsAreRead) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"It was -5 °C there.", "It was 负五 C there,"},
      {"温度是−30度", "温度是负三十度"},
      {"温度是-3.5度", "温度是负三点五度"},
      {"(-7)", "负七,"},
      {"10-20", "十 二十"},              // a range: no sign
      {"010-12345678", "零一零一二三四五六七八"},
      {"型号A-5", "型号A 五"},           // a hyphen after a letter joins, it is no sign
      {"Add ½ cup.", "Add 二分之一 cup,"},
      {"Add 1½ cups.", "Add 一又二分之一 cups,"},
      {"¼和¾", "四分之一和四分之三"},
      {"⅔杯", "三分之二杯"},
      {"价格是3.1415。", "价格是三点一四一五,"},
      {"1234.5", "一二三四点五"},
      {"1,234.56元", "一千两百三十四点五六元"},
      {"2024/5/1", "二零二四 五 一"},   // a chain of slashes is no fraction
      {"3/4", "四分之三"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

struct Row {
  const char* text;
  const char* expected;
};

// A "-" right after a letter (a Han character included) joins a model name or
// two years, after a number and a space it is a range's dash, and "、" and
// "，" part the numbers of a list: none of them makes a sign or a thousands
// group. What stays: a sign after a word that puts a value after it, after a
// mark or a space; ASCII commas that group thousands.
TEST_F(ZhNumbers, HyphensDashesAndListCommasMakeNoSignNorGroup) {
  const Row rows[] = {
      {"歼-20战机和东风-41导弹。", "歼 二十战机和东风 四十一导弹,"},
      {"长征-5号", "长征 五号"},
      {"分别为100、200、300元。", "分别为一百,两百,三百元,"},
      {"第100，200，300名。", "第一百,两百,三百名,"},
      {"气温在10 -20度之间。", "气温在十 二十度之间,"},
      {"从2023年-2024年。", "从二零二三年 二零二四年,"},
      {"F-150", "F 一百五十"},
      {"型号A-5", "型号A 五"},
      {"10-20", "十 二十"},
      {"10 - 20", "十 二十"},
      {"10\u00A0-20", "十 二十"},
      {"10%-20%", "百分之十 百分之二十"},
      {"10℃-20℃", "十℃ 二十℃"},
      {"温度是-3.5度", "温度是负三点五度"},
      {"她说-8.63", "她说负八点六三"},
      {"增长率-3%", "增长率负百分之三"},
      {"气温从-5到-10度", "气温从负五到负十度"},
      {"结果为 -7", "结果为 负七"},
      {"(-7)", "负七,"},
      {"1,234,567元", "一百二十三万四千五百六十七元"},
      {"100,200,300元", "一亿零二十万零三百元"},
      {"1，234", "一,两百三十四"},
      // a group 000 is no item of a list: those commas group thousands
      {"１０，０００元", "一万元"},
      {"1，500，000元", "一百五十万元"},
      {"1，000，5", "一,零,五"},
  };
  for (const Row& row : rows) EXPECT_EQ(read(row.text), row.expected) << row.text;
}

// An ASCII comma that groups no thousands and points that chain three numbers
// part numbers read apart; a number grouped by thousands and a long run of
// digits stay whole. A number of zeros says 零, an ordinal's 2 is 二 before
// any word, and a mobile number written in groups or a fixed-line number with
// its area code in brackets is read digit by digit.
TEST_F(ZhNumbers, CommasAndPointsThatGroupNothingPartNumbers) {
  const Row rows[] = {
      {"我有100,你有200", "我有一百,你有两百"},
      {"1,2,3", "一,二,三"},
      {"第1,2,3名", "第一,二,三名"},
      {"2024,5", "二零二四,五"},
      {"12,34", "十二,三十四"},
      {"2024,", "二零二四"},
      {"1,234,567", "一二三四五六七"},
      {"12,345,", "一二三四五"},
      {"2023.10.01", "二零二三,十,零一"},
      {"版本1.2.3", "版本一,二,三"},
      {"192.168.0.1", "一百九十二,一百六十八,零,一"},
      {"3.14", "三点一四"},
      {"1,234.56", "一二三四点五六"},
      {"00:21", "零:二十一"},
      {"电话：138-1234-5678。", "电话:一三八一二三四五六七八,"},
      {"+86 138 1234 5678", "八六一三八一二三四五六七八"},
      {"138-1234 5678", "一百三十八 一二三四 五六七八"},  // groups joined unlike: no phone number
      {"电话（010）12345678。", "电话零一零一二三四五六七八,"},
      {"(0755) 12345678", "零七五五一二三四五六七八"},
      {"第2次", "第二次"},
      {"第2个", "第二个"},
      {"2次", "两次"},
  };
  for (const Row& row : rows) EXPECT_EQ(read(row.text), row.expected) << row.text;
}

// One written form of a number in a sentence, and how it must read.
struct Form {
  std::string written;
  std::string reading;
};

// Written forms of numbers and their readings, `rounds` of each, drawn from `random`.
std::vector<Form> commonForms(std::mt19937& random, int rounds) {
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::vector<std::pair<std::string, std::string>> fractionCharacters = {
      {"½", "二分之一"}, {"¼", "四分之一"}, {"¾", "四分之三"}, {"⅓", "三分之一"}, {"⅛", "八分之一"}};

  std::vector<Form> forms;
  for (int round = 0; round < rounds; ++round) {
    const int small = pick(0, 999);
    const int four = pick(1000, 9999);
    const long large = pick(1000, 999999);
    const int decimals = pick(1, 9999);
    const std::string fraction = std::to_string(decimals);
    const std::string smallText = std::to_string(small);
    const std::string largeText = std::to_string(large);
    const auto& character = fractionCharacters[static_cast<size_t>(pick(0, 4))];
    const int month = pick(1, 12), day = pick(1, 28), year = pick(1900, 2099);
    const int hour = pick(0, 23), minute = pick(10, 59), second = pick(10, 59);
    const int numerator = pick(1, 99), denominator = pick(2, 99);
    forms.push_back({smallText, withUnits(small)});
    forms.push_back({largeText, oneByOne(largeText)});
    forms.push_back({grouped(large), oneByOne(largeText)});
    forms.push_back({smallText + "." + fraction, withUnits(small) + "点" + oneByOne(fraction)});
    forms.push_back({largeText + "." + fraction, oneByOne(largeText) + "点" + oneByOne(fraction)});
    forms.push_back({grouped(large) + "." + fraction, oneByOne(largeText) + "点" + oneByOne(fraction)});
    forms.push_back({std::to_string(four) + "元", withUnits(four) + "元"});
    forms.push_back({grouped(four) + "元", withUnits(four) + "元"});
    forms.push_back({smallText + "." + fraction + "元", withUnits(small) + "点" + oneByOne(fraction) + "元"});
    forms.push_back({"¥" + smallText, " " + withUnits(small)});
    forms.push_back({smallText + "%", "百分之" + withUnits(small)});
    forms.push_back({grouped(four) + "%", "百分之" + withUnits(four)});
    forms.push_back({smallText + "." + fraction + "%", "百分之" + withUnits(small) + "点" + oneByOne(fraction)});
    forms.push_back({"-" + smallText, "负" + withUnits(small)});
    forms.push_back({"-" + smallText + "." + fraction, "负" + withUnits(small) + "点" + oneByOne(fraction)});
    forms.push_back({std::to_string(numerator) + "/" + std::to_string(denominator),
                     withUnits(denominator) + "分之" + withUnits(numerator)});
    forms.push_back({character.first, character.second});
    forms.push_back({smallText + character.first, withUnits(small) + "又" + character.second});
    forms.push_back({std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) + "日",
                     oneByOne(std::to_string(year)) + "年" + withUnits(month) + "月" + withUnits(day) + "日"});
    forms.push_back({std::to_string(month) + "月" + std::to_string(day) + "日",
                     withUnits(month) + "月" + withUnits(day) + "日"});
    forms.push_back({std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day),
                     oneByOne(std::to_string(year)) + " " + withUnits(month) + " " + withUnits(day)});
    forms.push_back({std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day),
                     oneByOne(std::to_string(year)) + " " + withUnits(month) + " " + withUnits(day)});
    forms.push_back({std::to_string(hour) + ":" + std::to_string(minute),
                     withUnits(hour) + ":" + withUnits(minute)});
    forms.push_back({std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second),
                     withUnits(hour) + ":" + withUnits(minute) + ":" + withUnits(second)});
    forms.push_back({smallText + "公斤", withUnits(small) + "公斤"});
    forms.push_back({smallText + "." + fraction + "km", withUnits(small) + "点" + oneByOne(fraction) + "km"});
    forms.push_back({std::to_string(year) + "年代", oneByOne(std::to_string(year)) + "年代"});
  }
  return forms;
}

TEST_F(ZhNumbers, SweepOfWrittenFormsReadsEveryNumberOnceWithItsValue) {
  std::mt19937 random(20240517u);
  const std::vector<Form> forms = commonForms(random, 30);
  const std::string before = "我们看到", after = "了";
  const std::string without = read(before + after);
  for (const Form& form : forms) {
    const std::string text = before + form.written + after;
    const std::string result = read(text);
    // The number is read (not dropped), with its value, once; every frame
    // word is said once; no digit is left.
    EXPECT_EQ(result, before + form.reading + after) << text;
    EXPECT_NE(result, without) << text;
    EXPECT_FALSE(holdsAsciiDigit(result)) << text << " -> " << result;
  }
}

// The same digits written full width (１２３).
std::string fullWidth(const std::string& digits) {
  std::string out;
  for (char c : digits) out += std::string("\xEF\xBC") + static_cast<char>(0x90 + (c - '0'));
  return out;
}

// A month or a day written with two digits (05) reads its leading zero.
std::string padded(int n) { return n < 10 ? std::string("零") + kDigits[n] : withUnits(n); }

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Forms the list above leaves out: full-width digits, dates in ISO order and
// with points, numbers joined to letters and units, ordinals, model names,
// ranges, lists and signs.
std::vector<Form> moreForms(std::mt19937& random, int rounds) {
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const char* const letterUnits[] = {"kg", "km", "cm", "GB", "K", "mm"};
  const char* const rangeDashes[] = {"-", " - ", " -", "- ", "~", "～"};
  std::vector<Form> forms;
  for (int round = 0; round < rounds; ++round) {
    const int small = pick(0, 999), a = pick(0, 99), b = pick(0, 99), c = pick(0, 99);
    const std::string largeText = std::to_string(pick(1000, 999999));
    const int month = pick(1, 12), day = pick(1, 28), year = pick(1900, 2099), later = pick(1900, 2099);
    const std::string smallText = std::to_string(small), yearText = std::to_string(year);
    const std::string at = std::to_string(a), bt = std::to_string(b), ct = std::to_string(c);
    const std::string unit = letterUnits[pick(0, 5)];
    forms.push_back({fullWidth(smallText), withUnits(small)});
    forms.push_back({fullWidth(largeText), oneByOne(largeText)});
    forms.push_back({fullWidth(yearText) + "年" + fullWidth(std::to_string(month)) + "月" +
                         fullWidth(std::to_string(day)) + "日",
                     oneByOne(yearText) + "年" + withUnits(month) + "月" + withUnits(day) + "日"});
    forms.push_back({yearText + "-" + twoDigits(month) + "-" + twoDigits(day),
                     oneByOne(yearText) + " " + padded(month) + " " + padded(day)});
    forms.push_back({yearText + "/" + twoDigits(month) + "/" + twoDigits(day),
                     oneByOne(yearText) + " " + padded(month) + " " + padded(day)});
    // the points of a date become pauses
    forms.push_back({yearText + "." + twoDigits(month) + "." + twoDigits(day),
                     oneByOne(yearText) + "," + padded(month) + "," + padded(day)});
    forms.push_back({yearText + "." + std::to_string(month) + "." + std::to_string(day),
                     oneByOne(yearText) + "," + withUnits(month) + "," + withUnits(day)});
    forms.push_back({"v" + at + "." + bt + "." + ct, "v" + withUnits(a) + "," + withUnits(b) + "," + withUnits(c)});
    forms.push_back({yearText + "年-" + std::to_string(later) + "年",
                     oneByOne(yearText) + "年 " + oneByOne(std::to_string(later)) + "年"});
    forms.push_back({smallText + unit, withUnits(small) + unit});
    forms.push_back({"A" + smallText, "A" + withUnits(small)});
    forms.push_back({"F-" + smallText, "F " + withUnits(small)});
    forms.push_back({"歼-" + at, "歼 " + withUnits(a)});
    forms.push_back({"东风-" + at + "导弹", "东风 " + withUnits(a) + "导弹"});
    forms.push_back({"第" + smallText, "第" + withUnits(small)});
    forms.push_back({"第" + at + "次", "第" + withUnits(a) + "次"});
    forms.push_back({"第" + smallText + "名", "第" + withUnits(small) + "名"});
    forms.push_back({at + rangeDashes[pick(0, 5)] + bt, withUnits(a) + " " + withUnits(b)});
    forms.push_back({at + "至" + bt + "度", withUnits(a) + "至" + withUnits(b) + "度"});
    forms.push_back({at + "%-" + bt + "%", "百分之" + withUnits(a) + " 百分之" + withUnits(b)});
    forms.push_back({at + "公里-" + bt + "公里", withUnits(a) + "公里 " + withUnits(b) + "公里"});
    forms.push_back({at + "、" + bt + "、" + smallText + "元", withUnits(a) + "," + withUnits(b) + "," + withUnits(small) + "元"});
    forms.push_back({at + "，" + smallText, withUnits(a) + "," + withUnits(small)});
    forms.push_back({"\u2212" + smallText, "负" + withUnits(small)});
    forms.push_back({"-" + smallText + "元", "负" + withUnits(small) + "元"});
    forms.push_back({smallText + "％", "百分之" + withUnits(small)});
    const std::string later4 = std::to_string(later);
    forms.push_back({"139-" + yearText + "-" + later4, oneByOne("139" + yearText + later4)});
    forms.push_back({"186 " + yearText + " " + later4, oneByOne("186" + yearText + later4)});
    forms.push_back({"(021)" + yearText + later4, oneByOne("021" + yearText + later4)});
  }
  return forms;
}

// Every form beside every mark, full width and ASCII, mid-sentence and at the
// sentence's end, and between every pair of quote marks and brackets, reads as
// the sentence with a plain word in its place does, the word replaced by the
// form's reading: no digit lost, the value kept, no word said twice. (An ASCII
// comma right after a long run of digits goes with the run, as "2024," reads
// 二零二四; the table above holds the ASCII comma.)
TEST_F(ZhNumbers, NumbersBesideEveryMarkAndQuoteReadAsAlone) {
  std::mt19937 random(20261218u);
  std::vector<Form> forms = commonForms(random, 3);
  for (Form& form : moreForms(random, 4)) forms.push_back(std::move(form));

  const std::string before = "我们看到", placeholder = "某";
  std::vector<std::pair<std::string, std::string>> frames;  // the text before and after the form
  for (const char* mark : {"，", "、", "；", "：", "。", "？", "！", "…", "……", "——", "～", "·", ";", ":", ".", "?", "!",
                           "...", "~", " "}) {
    frames.push_back({before, std::string(mark) + "大家都知道"});
    frames.push_back({before, mark});
  }
  for (const auto& [opening, closing] : std::vector<std::pair<std::string, std::string>>{
           {"“", "”"}, {"‘", "’"}, {"「", "」"}, {"『", "』"}, {"《", "》"}, {"〈", "〉"}, {"（", "）"}, {"【", "】"},
           {"〔", "〕"}, {"\"", "\""}, {"'", "'"}, {"(", ")"}, {"[", "]"}, {"{", "}"}}) {
    frames.push_back({before + opening, closing + "了"});
  }

  for (const auto& [head, tail] : frames) {
    const std::string plain = read(head + placeholder + tail);
    const size_t at = plain.find(placeholder);
    ASSERT_NE(at, std::string::npos) << head << placeholder << tail << " -> " << plain;
    for (const Form& form : forms) {
      const std::string text = head + form.written + tail;
      std::string expected = plain;
      expected.replace(at, placeholder.size(), form.reading);
      EXPECT_EQ(read(text), wordsSpaced(expected)) << text;
    }
  }
}

}  // namespace
