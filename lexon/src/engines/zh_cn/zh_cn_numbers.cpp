// Digit strings read as Mandarin characters.
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/zh_cn/zh_cn_text.h"

namespace lexon::zh_cn {

namespace {

// Turns strings of ASCII digits, alone or inside dates, phone numbers, fractions, percentages and
// amounts of money, into Mandarin characters. The readers for written forms separate the digits
// from the marks around them and hand them to num2chn, which builds a list of symbols, digit by
// digit or with place units through get_value, and joins their text. Working on symbols rather
// than characters lets it tell a digit from a place unit when it chooses 两. Where a digit is read,
// any other character ends the reading with an exception.
const std::vector<Symbol> all_digits = {
    {0, 2, u"零"}, {1, 2, u"一"}, {2, 2, u"二"}, {3, 2, u"三"}, {4, 2, u"四"},
    {5, 2, u"五"}, {6, 2, u"六"}, {7, 2, u"七"}, {8, 2, u"八"}, {9, 2, u"九"},
};

// Ascending powers of ten.
const std::vector<Symbol> all_units = {
    {1, 1, u"十"},  {2, 1, u"百"},  {3, 1, u"千"},  {4, 1, u"万"},  {8, 1, u"亿"},
    {12, 1, u"兆"}, {16, 1, u"京"}, {20, 1, u"垓"}, {24, 1, u"秭"}, {28, 1, u"穰"},
    {32, 1, u"沟"}, {36, 1, u"涧"}, {40, 1, u"正"}, {44, 1, u"载"},
};

const Symbol point_symbol = {0, 3, u"点"};
// Same value and kind as 二, so swapping it in changes only the written character.
const Symbol liang_symbol = {2, 2, u"两"};

// The symbol of one ASCII digit; anything else is refused the way the
// standard integer conversion refuses it.
const Symbol& digitSymbol(char16_t unit) {
  if (unit < u'0' || unit > u'9') throw std::invalid_argument("stoi");
  // Indexing by value relies on all_digits listing 0 to 9 in order.
  return all_digits[unit - u'0'];
}

// The value is a power of ten, so 1 is 十 itself.
bool isUnitAbove10(const Symbol& symbol) { return symbol.kind == 1 && symbol.value != 1; }

// Splits at the first separator only; later ones stay in after. Without a separator the whole text
// is returned and after is emptied. after must not point at text, because it is written before the
// head is read.
std::u16string cutBefore(const std::u16string& text, char16_t separator, std::u16string* after) {
  size_t at = text.find(separator);
  if (at == std::u16string::npos) {
    if (after) after->clear();
    return text;
  }
  if (after) *after = text.substr(at + 1);
  return text.substr(0, at);
}

}  // namespace

std::u16string trim_text(const std::u16string& text, char16_t ch) {
  size_t first = text.find_first_not_of(ch);
  // Text made of ch alone must stop here, since substr throws when it starts at npos.
  if (first == std::u16string::npos) return std::u16string();
  size_t last = text.find_last_not_of(ch);
  return text.substr(first, last - first + 1);
}

namespace {

// The reading of digits[begin, end). A long number is the reading of its
// head, the largest place unit shorter than it, and the reading of its last
// digits (at most 44 of them): the heads are taken off in a loop and only the
// short tails recurse, so neither time nor stack grows with the square or
// the length of the number.
std::vector<Symbol> valueOf(const std::u16string& digits, size_t begin, size_t end) {
  // Leading zeros are skipped but remembered through begin, so that a tail can still announce them
  // with one 零.
  size_t firstNonZero = begin;
  while (firstNonZero < end && digits[firstNonZero] == u'0') ++firstNonZero;
  std::vector<Symbol> result;
  std::vector<std::pair<const Symbol*, size_t>> splits;  // (place unit, start of the tail after it)
  size_t headEnd = end;
  while (firstNonZero < headEnd) {
    const size_t significant = headEnd - firstNonZero;
    if (significant == 1) {
      // A run of skipped zeros gives a single 零: 1002 has the tail 002 after 千 and reads 一千零二.
      if (firstNonZero != begin) result.push_back(all_digits[0]);
      result.push_back(digitSymbol(digits[firstNonZero]));
      break;
    }
    const Symbol* unit = &all_units.front();
    for (auto it = all_units.rbegin(); it != all_units.rend(); ++it) {
      // The strict comparison leaves at least one digit for the head. Five digits take 万 (4) and
      // leave one; 十 always fits, as two or more digits remain here.
      if (static_cast<size_t>(it->value) < significant) {
        unit = &*it;
        break;
      }
    }
    headEnd -= static_cast<size_t>(unit->value);
    splits.emplace_back(unit, headEnd);
  }
  // Units were taken off from the right, so walking backwards restores reading order. A tail of
  // zeros adds nothing: 100 is 一百.
  for (auto split = splits.rbegin(); split != splits.rend(); ++split) {
    result.push_back(*split->first);
    const size_t tailBegin = split->second;
    std::vector<Symbol> tail = valueOf(digits, tailBegin, tailBegin + static_cast<size_t>(split->first->value));
    result.insert(result.end(), tail.begin(), tail.end());
  }
  return result;
}

}  // namespace

// Empty or all-zero input gives an empty list.
std::vector<Symbol> get_value(const std::u16string& digits) { return valueOf(digits, 0, digits.size()); }

std::u16string num2chn(const std::u16string& number, bool use_liang, bool with_units) {
  std::u16string fraction;
  const std::u16string integer = cutBefore(number, u'.', &fraction);

  std::vector<Symbol> symbols;
  // A single digit goes the other way, because get_value would read 0 as nothing.
  if (with_units && integer.size() > 1) {
    symbols = get_value(integer);
  } else {
    for (char16_t unit : integer) symbols.push_back(digitSymbol(unit));
  }
  if (!fraction.empty()) {
    symbols.push_back(point_symbol);
    for (char16_t unit : fraction) symbols.push_back(digitSymbol(unit));
  }

  if (use_liang) {
    for (size_t i = 0; i + 1 < symbols.size(); ++i) {
      const Symbol& symbol = symbols[i];
      if (symbol.kind != 2 || symbol.value != 2) continue;
      if (!isUnitAbove10(symbols[i + 1])) continue;
      // A 2 that follows a digit or 十 stays 二: 2200 reads 两千两百, but 120000 reads 十二万 and 10200
      // reads 一万零二百.
      if (i > 0 && !isUnitAbove10(symbols[i - 1])) continue;
      symbols[i] = liang_symbol;
    }
  }

  std::u16string text;
  for (const Symbol& symbol : symbols) text += symbol.text;
  // An integer part that is empty or all zeros with units left no symbol: .5 becomes 零点五.
  if (!text.empty() && text[0] == u'点') return u"零" + text;
  // Only a leading 一十 is shortened: 15 is 十五, while 110 stays 一百一十.
  if (text.size() >= 2 && text[0] == u'一' && text[1] == u'十') return text.substr(1);
  return text;
}

std::u16string cardinal2chntext(const std::u16string& number) { return num2chn(number, true, true); }

std::u16string digit2chntext(std::u16string digits) {
  std::u16string kept;
  for (char16_t unit : digits)
    if (unit != u',') kept += unit;
  return num2chn(kept, false, false);
}

std::u16string date2chntext(const std::u16string& date) {
  const std::u16string trimmed = trim_text(date, u' ');
  std::u16string year;
  std::u16string rest = trimmed;
  // The year is read digit by digit and the month and day as cardinals: 2024年10月1日 becomes
  // 二零二四年十月一日.
  if (trimmed.find(u'年') != std::u16string::npos) {
    year = digit2chntext(cutBefore(trimmed, u'年', &rest)) + u"年";
  }
  rest = trim_text(rest, u' ');
  std::u16string month;
  std::u16string day;
  if (!rest.empty()) {
    if (rest.find(u'月') != std::u16string::npos) {
      month = cardinal2chntext(cutBefore(rest, u'月', &day)) + u"月";
    } else {
      // The day is what follows the year (the whole date when there is none).
      day = rest;
    }
    day = trim_text(day, u' ');
    // The last unit of the day is copied unread as its suffix, so 1日 becomes 一日.
    if (!day.empty()) day = cardinal2chntext(day.substr(0, day.size() - 1)) + day.back();
  }
  return year + month + day;
}

std::u16string telephone2chntext(const std::u16string& number, bool landline) {
  const char16_t separator = landline ? u'-' : u' ';
  const std::u16string text = landline ? number : trim_text(number, u'+');
  std::u16string result;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    // Each group is read separately and joined without its separator, so 010-123 becomes 零一零一二三.
    // An empty group adds nothing.
    result += num2chn(text.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start), false,
                      false);
    if (at == std::u16string::npos) break;
    start = at + 1;
  }
  return result;
}

std::u16string fraction2chntext(const std::u16string& fraction) {
  if (fraction.find(u'/') == std::u16string::npos) return cardinal2chntext(fraction);
  std::u16string denominator;
  const std::u16string numerator = cutBefore(fraction, u'/', &denominator);
  // Chinese names the denominator first: 3/4 becomes 四分之三.
  return cardinal2chntext(denominator) + u"分之" + cardinal2chntext(numerator);
}

std::u16string percentage2chntext(const std::u16string& percentage) {
  // Spaces go first, as a trailing one would shield the percent sign from the second trim.
  return u"百分之" + cardinal2chntext(trim_text(trim_text(percentage, u' '), u'%'));
}

std::u16string money2chntext(const std::u16string& money) {
  static const boost::wregex number(LR"(([0-9]+(\.[0-9]+)?))");
  // Only the numbers are replaced and the text around them stays: 3.5元 becomes 三点五元.
  return narrow_units(apply_rule(widen_units(money), number, 1, cardinal2chntext, digitRunStart));
}

}  // namespace lexon::zh_cn
