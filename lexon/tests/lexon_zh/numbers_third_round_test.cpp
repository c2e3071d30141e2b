// Numbers of ordinary Mandarin text through lexon_NormalizeUTF8: signs,
// fraction characters and decimals read with their value, and a seeded sweep
// over the common written forms of numbers, each read in Chinese numerals
// with its value, once, and alike whether grouped by thousands or not.
#include <gtest/gtest.h>

#include <random>
#include <string>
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

// One written form of a number in a sentence, and how it must read.
struct Form {
  std::string written;
  std::string reading;
};

TEST_F(ZhNumbers, SweepOfWrittenFormsReadsEveryNumberOnceWithItsValue) {
  std::mt19937 random(20240517u);
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::vector<std::pair<std::string, std::string>> fractionCharacters = {
      {"½", "二分之一"}, {"¼", "四分之一"}, {"¾", "四分之三"}, {"⅓", "三分之一"}, {"⅛", "八分之一"}};

  std::vector<Form> forms;
  for (int round = 0; round < 30; ++round) {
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

}  // namespace
