// Non-standard words (forms written with ASCII digits) rewritten into
// Chinese characters, rule by rule in a fixed order.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "SuperStringU32.h"
#include "VulgarFraction.h"
#include "engines/zh_cn/zh_cn_text.h"
#include "re.h"

namespace lexon::zh_cn {

namespace {

bool isDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }
bool isLetter(wchar_t unit) { return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z'); }
bool isDigitOrComma(wchar_t unit) { return isDigit(unit) || unit == L','; }

// Where the rules' matches can begin (see StartTest).
bool digitOrCommaRunStart(wchar_t before, wchar_t at, wchar_t) {
  return isDigitOrComma(at) && !isDigitOrComma(before);
}
bool letterRunStart(wchar_t before, wchar_t at, wchar_t) { return isLetter(at) && !isLetter(before); }
bool beforeMobileNumber(wchar_t, wchar_t at, wchar_t after) {
  return !isDigit(at) && (after == L'+' || after == L'8' || after == L'1');
}
bool beforeLandlineNumber(wchar_t, wchar_t at, wchar_t after) {
  return !isDigit(at) && (isDigit(after) || after == L'(');
}

// What a quantity can hold before a reading whose first unit it takes as its
// measure word: the number, a 多/余/几, or the first unit of a two-unit measure.
bool quantityReachesBack(wchar_t unit) {
  return isDigit(unit) || unit == L'.' || std::wstring_view(L"多余几千毫微分厘").find(unit) != std::wstring_view::npos;
}

// The expressions are compiled once; they are only read afterwards. The
// first four rules need a run of non-digits before their group; their
// expressions here are the group alone, matched at the start of each digit
// run that follows a non-digit (see applyAfterNonDigits).
struct NswRules {
  boost::wregex dateWithYear{LR"(((([089][0-9]|(19|20)[0-9]{2})年)([0-9]{1,2}月([0-9]{1,2}[日号])?)?))"};
  boost::wregex monthDay{LR"(([0-9]{1,2}月([0-9]{1,2}[日号])?))"};
  boost::wregex day{LR"(([0-9]{1,2}[日号]))"};
  boost::wregex money{LR"((((?:[0-9]{1,3}(?:,[0-9]{3}){1,12}|[0-9]+)(\.[0-9]+)?)[多余几]?((亿|千万|百万|万|千|百)|(亿|千万|百万|万|千|百|)元|(亿|千万|百万|万|千|百|)块|角|毛|分)([0-9]((亿|千万|百万|万|千|百)|(亿|千万|百万|万|千|百|)元|(亿|千万|百万|万|千|百|)块|角|毛|分)?)?))"};
  // Eleven digits, or 3, 4 and 4 of them joined by one kind of "-" or space (138-1234-5678).
  boost::wregex mobile{LR"([^0-9]((\+?86 ?)?1([38][0-9]|5[0-35-9]|7[678]|9[89])(?:[0-9]{8}|([- ])[0-9]{4}\4[0-9]{4}))[^0-9])"};
  // Seven or eight digits, perhaps after an area code and a "-" or in brackets ((010)12345678).
  boost::wregex landline{LR"([^0-9]((0(10|2[1-3]|[3-9][0-9]{2})-?|\(0(10|2[1-3]|[3-9][0-9]{2})\) ?)?[1-9][0-9]{6,7})[^0-9])"};
  // Not a link of a chain such as 2024/5/1: those numbers are read apart.
  boost::wregex fraction{LR"((?<![0-9]/)([0-9]+/[0-9]+)(?![0-9]|/[0-9]))"};
  boost::wregex percentage{LR"(((?:[0-9]{1,3}(?:,[0-9]{3}){1,12}|[0-9]+)(\.[0-9]+)?%))"};
  boost::wregex quantity{LR"(((?:[0-9]{1,3}(?:,[0-9]{3}){1,12}|[0-9]+)(\.[0-9]+)?)[多余几]?(匹|张|座|回|场|尾|条|个|首|阙|阵|网|炮|顶|丘|棵|只|支|袭|辆|挑|担|颗|壳|窠|曲|墙|群|腔|砣|座|客|贯|扎|捆|刀|令|打|手|罗|坡|山|岭|江|溪|钟|队|单|双|对|出|口|头|脚|板|跳|枝|件|贴|针|线|管|名|位|身|堂|课|本|页|家|户|层|丝|毫|厘|分|钱|两|斤|担|铢|石|钧|锱|忽|(千|毫|微)克|毫|厘|分|寸|尺|丈|里|寻|常|铺|程|(千|分|厘|毫|微)米|撮|勺|合|升|斗|石|盘|碗|碟|叠|桶|笼|盆|盒|杯|钟|斛|锅|簋|篮|盘|桶|罐|瓶|壶|卮|盏|箩|箱|煲|啖|袋|钵|年|月|日|季|刻|时|周|天|秒|分|旬|纪|岁|世|更|夜|春|夏|秋|冬|代|伏|辈|丸|泡|粒|颗|幢|堆|条|根|支|道|面|片|张|颗|块))"};
  // A decimal number whatever the length of its parts, its integer part
  // perhaps grouped by thousands (1,234.56).
  boost::wregex decimal{LR"(((?:[0-9]{1,3}(?:,[0-9]{3}){1,12}|[0-9]+)\.[0-9]+))"};
  // Three or more numbers joined by points: a date (2023.10.01), a version
  // (1.2.3) or an address, not a decimal. Possessive: nothing is given back,
  // so long runs cost the matcher no saved states.
  boost::wregex pointChain{LR"((?<!\.)([0-9]++(?:\.[0-9]++){2,31}+)(?!\.[0-9]))"};
  boost::wregex longDigits{LR"(([0-9,]{4,32}))"};
  boost::wregex number{LR"(([0-9]+(\.[0-9]+)?))"};
  boost::wregex digitBetweenLetters{LR"((([a-zA-Z]+)二([a-zA-Z]+)))"};
  // A 2 read as 两 before these words; an ASCII digit or "." before it keeps
  // it a digit, and so does 第 (第2次 is 第二次, an ordinal).
  RegexWrapper liang{std::string("(?<![0-9.第])2(?=(") + "个|只|本|条|次|张|瓶|块|把|辆|支|杯|件|对|双|座|包|粒|片|台|部|节|棵|封|栋|首|株|颗|口|面|盘|幅|家|道|排|架|盏|行|层|卷|顿|趟|遍|幢|匹|枚|批|针|桶|打|串|缕|节|苹果|人|学生|书|车|狗|猫|房子|桌子|椅子|衣服|杯子|电视|电脑|电话|飞机|老师|朋友|米饭|水|鱼|鞋|花|水果|蛋|车票|字|照片|问题|回答|故事|公司|商店|学校|饭店|报纸|杂志|电影|音乐|礼物|玩具|课|考试|作业|计划|会议|文件|信|邮件|饮料|菜|蔬菜|面包|蛋糕|咖啡|茶|钱|银行|邮局|超市|市场|博物馆|公园|图书馆|房间|床|沙发|钥匙|灯|门|窗户|车站|机场|城市|村|国家|地铁|船|公交车|火车|自行车|摩托车|药|医生|护士|司机|警察|机会|活动|运动|比赛" + "))", 0};
};

const NswRules& rules() {
  static const NswRules compiled;
  return compiled;
}

// A mobile number digit by digit, whatever joins its groups.
std::u16string mobileReading(const std::u16string& number) {
  std::u16string spaced = number;
  std::replace(spaced.begin(), spaced.end(), u'-', u' ');
  return telephone2chntext(spaced, false);
}
// A fixed-line number digit by digit, without the brackets of its area code.
std::u16string landlineReading(const std::u16string& number) {
  std::u16string plain;
  for (char16_t unit : number)
    if (unit != u'(' && unit != u')' && unit != u' ') plain += unit;
  return telephone2chntext(plain, true);
}

// A text that takes replacements at moving positions in time proportional
// to the distance moved and the text inserted, not to the text's length: the
// units before the edit point are kept in order, those after it reversed.
class EditableText {
public:
  explicit EditableText(std::wstring text) : head_(std::move(text)) {}

  size_t size() const { return head_.size() + tail_.size(); }
  const wchar_t& operator[](size_t at) const {
    return at < head_.size() ? head_[at] : tail_[tail_.size() - 1 - (at - head_.size())];
  }
  wchar_t unitOr(size_t at, wchar_t fallback) const { return at < size() ? (*this)[at] : fallback; }

  void replace(size_t start, size_t length, const std::wstring& with) {
    moveEditPoint(start + length);
    head_.resize(start);
    head_ += with;
  }

  std::wstring take() {
    moveEditPoint(size());
    return std::move(head_);
  }

  // A random-access iterator for the regular-expression matcher; valid until the next replace.
  class Iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = const wchar_t&;

    Iterator() = default;
    Iterator(const EditableText* text, difference_type at) : text_(text), at_(at) {}

    reference operator*() const { return (*text_)[static_cast<size_t>(at_)]; }
    reference operator[](difference_type n) const { return (*text_)[static_cast<size_t>(at_ + n)]; }
    Iterator& operator++() { ++at_; return *this; }
    Iterator operator++(int) { Iterator old = *this; ++at_; return old; }
    Iterator& operator--() { --at_; return *this; }
    Iterator operator--(int) { Iterator old = *this; --at_; return old; }
    Iterator& operator+=(difference_type n) { at_ += n; return *this; }
    Iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    Iterator operator+(difference_type n) const { return Iterator(text_, at_ + n); }
    Iterator operator-(difference_type n) const { return Iterator(text_, at_ - n); }
    friend Iterator operator+(difference_type n, const Iterator& it) { return it + n; }
    difference_type operator-(const Iterator& other) const { return at_ - other.at_; }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }
    bool operator<(const Iterator& other) const { return at_ < other.at_; }
    bool operator>(const Iterator& other) const { return at_ > other.at_; }
    bool operator<=(const Iterator& other) const { return at_ <= other.at_; }
    bool operator>=(const Iterator& other) const { return at_ >= other.at_; }

  private:
    const EditableText* text_ = nullptr;
    difference_type at_ = 0;
  };

  Iterator at(size_t position) const { return Iterator(this, static_cast<std::ptrdiff_t>(position)); }

private:
  void moveEditPoint(size_t at) {
    while (head_.size() < at) {
      head_.push_back(tail_.back());
      tail_.pop_back();
    }
    while (head_.size() > at) {
      tail_.push_back(head_.back());
      head_.pop_back();
    }
  }

  std::wstring head_;
  std::wstring tail_;  // reversed
};

using TextMatch = boost::match_results<EditableText::Iterator>;

// A match beginning exactly at `at`.
// Positions in the match count from the start of the text.
bool matchAt(const EditableText& text, size_t at, const boost::wregex& expression, TextMatch& match) {
  boost::match_flag_type flags = boost::match_continuous;
  if (at > 0) flags |= boost::match_prev_avail;
  if (!boost::regex_search(text.at(at), text.at(text.size()), match, expression, flags, text.at(0))) return false;
  match.set_base(text.at(0));
  return true;
}

// The leftmost match beginning at or after `from`, tried only where canStart allows.
bool findFrom(const EditableText& text, size_t from, const boost::wregex& expression, StartTest canStart,
              TextMatch& match) {
  for (size_t at = from; at < text.size(); ++at) {
    const wchar_t before = at > from ? text[at - 1] : kNoUnit;
    if (!canStart(before, text[at], text.unitOr(at + 1, kNoUnit))) continue;
    if (matchAt(text, at, expression, match)) return true;
  }
  return false;
}

std::u16string unitsOf(const TextMatch& match, int group) {
  std::u16string units;
  units.reserve(static_cast<size_t>(match.length(group)));
  for (auto it = match[group].first; it != match[group].second; ++it) units.push_back(static_cast<char16_t>(*it));
  return units;
}

}  // namespace

bool anyStart(wchar_t, wchar_t, wchar_t) { return true; }
bool digitRunStart(wchar_t before, wchar_t at, wchar_t) { return isDigit(at) && !isDigit(before); }

std::wstring widen_units(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::u16string narrow_units(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t unit : text) out.push_back(static_cast<char16_t>(unit));
  return out;
}

std::wstring apply_rule(std::wstring input, const boost::wregex& expression, int group, const SpanReader& reader,
                        StartTest canStart, bool (*reachBack)(wchar_t)) {
  EditableText text(std::move(input));
  // Spans before `floor` were refused by their reader and are left as written.
  size_t floor = 0;
  size_t from = 0;
  TextMatch match;
  while (findFrom(text, from, expression, canStart, match)) {
    const size_t start = static_cast<size_t>(match.position(group));
    const size_t length = static_cast<size_t>(match.length(group));
    std::u16string reading;
    try {
      reading = reader(unitsOf(match, group));
    } catch (const std::invalid_argument&) {
      floor = from = start + std::max<size_t>(length, 1);
      continue;
    }
    text.replace(start, length, widen_units(reading));
    // A reading holds no ASCII digit, so a match that begins before the
    // replaced span would have to take the reading's first unit, which only
    // some expressions can; those go back over what such a match may hold.
    from = start;
    if (reachBack) {
      while (from > floor && reachBack(text[from - 1])) --from;
    }
  }
  return text.take();
}

namespace {

// The rule "[^0-9]+(group)": its leftmost match has its group at the first
// digit-run start (after a non-digit) where the group matches, so the group
// is matched there alone instead of at every position. A replacement changes
// nothing before it, and a group spans at most three digit runs (3.5元,
// 3块5), so after one the last three candidates before it are tried again
// (every candidate between them and the replacement is one of them) and the
// scan goes on at the replacement, never from the start.
std::wstring applyAfterNonDigits(std::wstring input, const boost::wregex& group, const SpanReader& reader) {
  EditableText text(std::move(input));
  TextMatch match;
  size_t recent[3] = {1, 1, 1};  // the last three candidates that failed, oldest first
  size_t retry[3];
  size_t retryCount = 0;
  size_t retryNext = 0;
  size_t scan = 1;
  while (true) {
    size_t at;
    if (retryNext < retryCount) {
      at = retry[retryNext++];
    } else if (scan < text.size()) {
      at = scan++;
    } else {
      break;
    }
    if (at >= text.size() || !isDigit(text[at]) || isDigit(text[at - 1])) continue;
    if (!matchAt(text, at, group, match)) {
      recent[0] = recent[1];
      recent[1] = recent[2];
      recent[2] = at;
      continue;
    }
    const size_t length = static_cast<size_t>(match.length(0));
    std::u16string reading;
    try {
      reading = reader(unitsOf(match, 0));
    } catch (const std::invalid_argument&) {
      scan = at + std::max<size_t>(length, 1);
      recent[0] = recent[1] = recent[2] = scan;
      retryCount = retryNext = 0;
      continue;
    }
    text.replace(at, length, widen_units(reading));
    retryCount = retryNext = 0;
    for (size_t candidate : recent)
      if (retryCount == 0 || retry[retryCount - 1] != candidate) retry[retryCount++] = candidate;
    recent[1] = recent[2] = recent[0];
    scan = at;
  }
  return text.take();
}

// The span without the commas that group its digits by thousands, read by `reader`.
SpanReader ungrouped(SpanReader reader) {
  return [reader = std::move(reader)](const std::u16string& span) {
    std::u16string plain;
    plain.reserve(span.size());
    for (size_t i = 0; i < span.size(); ++i) {
      const bool groupComma = span[i] == u',' && i > 0 && i + 1 < span.size() && isDigit(span[i - 1]) &&
                              isDigit(span[i + 1]);
      if (!groupComma) plain += span[i];
    }
    return reader(plain);
  };
}

// A decimal number: an integer part of four or more digits is read digit by
// digit, as such integers are everywhere else; a shorter one with its place
// units. The digits after the point are read one by one in both.
std::u16string decimalReading(const std::u16string& number) {
  const size_t point = number.find(u'.');
  if (point < 4) return cardinal2chntext(number);
  return digit2chntext(number.substr(0, point)) + u"点" + num2chn(number.substr(point + 1), false, false);
}

// A plain number with its place units; one made only of zeros (the 00 of
// 00:21) is 零, where the place-unit reading would say nothing.
std::u16string plainNumberReading(const std::u16string& number) {
  if (number.find_first_not_of(u'0') == std::u16string::npos) return u"零";
  return cardinal2chntext(number);
}

// A number read alone: four or more digits digit by digit, fewer with their place units.
std::u16string integerReading(const std::u16string& digits) {
  return digits.size() >= 4 ? digit2chntext(digits) : plainNumberReading(digits);
}

// The numbers of a point chain read apart, as those of 2024/5/1 are; the
// points stay (each becomes a pause).
std::u16string pointChainReading(const std::u16string& chain) {
  std::u16string out;
  size_t start = 0;
  while (true) {
    const size_t point = chain.find(u'.', start);
    out += integerReading(chain.substr(start, point == std::u16string::npos ? point : point - start));
    if (point == std::u16string::npos) return out;
    out += u'.';
    start = point + 1;
  }
}

// A run of digits and commas that no rule before took. A number grouped by
// thousands (1,234,567) or one run of digits is read digit by digit, its
// commas dropped, and so are commas at either end that touch four or more
// digits (2024,). Commas that group nothing part numbers, which are read
// apart and keep their commas (1,2,3 is 一,二,三; 2024,5 is 二零二四,五).
std::u16string digitsAndCommasReading(const std::u16string& span) {
  std::vector<std::u16string> numbers;
  std::vector<std::u16string> commas(1);  // commas[i] stands before numbers[i]; the one after the last ends the span
  for (char16_t unit : span) {
    if (unit == u',') {
      if (commas.size() == numbers.size()) commas.emplace_back();
      commas.back() += unit;
    } else {
      if (numbers.size() < commas.size()) numbers.emplace_back();
      numbers.back() += unit;
    }
  }
  if (commas.size() == numbers.size()) commas.emplace_back();
  if (numbers.empty()) return u"";
  bool grouped = numbers.size() > 1 && numbers.front().size() <= 3;
  for (size_t i = 1; i < numbers.size() && grouped; ++i) grouped = numbers[i].size() == 3 && commas[i].size() == 1;
  if (grouped || (numbers.size() == 1 && numbers.front().size() >= 4)) return digit2chntext(span);
  std::u16string out = numbers.front().size() >= 4 ? u"" : commas.front();
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += commas[i];
    out += integerReading(numbers[i]);
  }
  if (numbers.back().size() < 4) out += commas.back();
  return out;
}

bool isHanOrOtherLetter(wchar_t unit) {
  return unit != kNoUnit && unit > 0x7F && unit <= 0xFFFF && u_isalpha(static_cast<UChar32>(unit));
}

// Whether the "-" at `at` joins the word before it to the number after it
// rather than being a minus sign (which it is after 是, 着, 说, 气温 and the
// like): after a Chinese model series (歼-20, 东风-41, 长征-5号) or after
// the unit of a number (2023年-2024年, 10公里-20公里, 10%-20%), where it
// joins two numbers as in 10-20.
bool joinsWordToNumber(const std::wstring& text, size_t at) {
  static constexpr std::wstring_view kModelSeries[] = {
      L"歼", L"强", L"轰", L"运", L"直", L"教", L"空警", L"东风", L"巨浪", L"红旗", L"鹰击", L"霹雳",
      L"长剑", L"长征", L"神舟", L"天宫", L"天舟", L"嫦娥", L"风云", L"实践", L"快舟"};
  const std::wstring_view before(text.data(), at);
  for (std::wstring_view series : kModelSeries)
    if (before.ends_with(series)) return true;
  // One or two letters or signs of a unit (年, 公里, %) right after a digit,
  // none of them a word a value follows.
  static constexpr std::wstring_view kBeforeValue = L"是为到至达约在于从由和与及或了着说得等加减乘以除";
  static constexpr std::wstring_view kUnitSigns = L"%‰℃℉°";
  const auto unitPart = [](wchar_t unit) {
    return isHanOrOtherLetter(unit) || kUnitSigns.find(unit) != std::wstring_view::npos;
  };
  size_t letters = 0;
  while (letters < 2 && letters < at && unitPart(text[at - 1 - letters])) {
    if (kBeforeValue.find(text[at - 1 - letters]) != std::wstring_view::npos) return false;
    ++letters;
  }
  return letters > 0 && letters < at && isDigit(text[at - 1 - letters]);
}

bool isSpace(wchar_t unit) { return unit != kNoUnit && unit <= 0xFFFF && u_isUWhiteSpace(static_cast<UChar32>(unit)); }

// The reading of a fraction character ("½" is 二分之一), or none.
std::optional<std::wstring> fractionCharacterReading(wchar_t unit) {
  if (unit == kNoUnit || unit > 0xFFFF) return std::nullopt;
  const std::optional<talvex_text::VulgarFraction> fraction = talvex_text::vulgarFraction(static_cast<char32_t>(unit));
  if (!fraction) return std::nullopt;
  const auto digits = [](int value) {
    const std::string ascii = std::to_string(value);
    return std::u16string(ascii.begin(), ascii.end());
  };
  return widen_units(cardinal2chntext(digits(fraction->denominator)) + u"分之" +
                     cardinal2chntext(digits(fraction->numerator)));
}

// Signs and fraction characters, which no rule below reads: a "-" that
// begins a number becomes 负, and a fraction character its reading, joined
// by 又 to a whole number written before it (1½ is 一又二分之一). A "-" is
// no sign where it joins: after a digit (10-20, 010-12345678), a point,
// another "-" or an ASCII letter (F-150), after a number and spaces (10 -20,
// a range as 10 - 20 is), and after some Chinese words (see joinsWordToNumber).
std::wstring signsAndFractionCharacters(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  size_t spacesBefore = 0;  // the run of spaces that ends before i
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    const wchar_t before = i > 0 ? text[i - 1] : kNoUnit;
    const wchar_t beforeSpaces = i > spacesBefore ? text[i - 1 - spacesBefore] : kNoUnit;
    spacesBefore = isSpace(unit) ? spacesBefore + 1 : 0;
    if (unit == L'-' && i + 1 < text.size() && isDigit(text[i + 1]) && !isDigit(before) && !isLetter(before) &&
        before != L'.' && before != L'-' && !(isSpace(before) && isDigit(beforeSpaces)) &&
        !joinsWordToNumber(text, i)) {
      out += L'负';
      continue;
    }
    if (const std::optional<std::wstring> reading = fractionCharacterReading(unit)) {
      if (isDigit(before)) out += L'又';
      out += *reading;
      continue;
    }
    out += unit;
  }
  return out;
}

}  // namespace

std::u16string normalize_nsw(const std::u16string& input) {
  const NswRules& r = rules();
  std::wstring text = signsAndFractionCharacters(L"^" + widen_units(input) + L"$");

  text = applyAfterNonDigits(std::move(text), r.dateWithYear, date2chntext);
  text = applyAfterNonDigits(std::move(text), r.monthDay, date2chntext);
  text = applyAfterNonDigits(std::move(text), r.day, date2chntext);
  text = applyAfterNonDigits(std::move(text), r.money, ungrouped(money2chntext));
  text = apply_rule(std::move(text), r.mobile, 1, mobileReading, beforeMobileNumber);
  text = apply_rule(std::move(text), r.landline, 1, landlineReading, beforeLandlineNumber);
  text = apply_rule(std::move(text), r.fraction, 1, fraction2chntext, digitRunStart);
  text = apply_rule(std::move(text), r.percentage, 1, ungrouped(percentage2chntext), digitRunStart);

  {
    const std::u32string codePoints = SuperStringU32(narrow_units(text));
    const std::u32string replaced =
        r.liang.sub([](const Match&) -> std::u32string { return U"两"; }, codePoints);
    text = widen_units(SuperStringU32(replaced).str_w());
  }

  // A quantity may end in 两, which a reading can start with.
  text = apply_rule(std::move(text), r.quantity, 1, ungrouped(cardinal2chntext), digitRunStart, quantityReachesBack);
  text = apply_rule(std::move(text), r.pointChain, 1, pointChainReading, digitRunStart);
  text = apply_rule(std::move(text), r.decimal, 1, ungrouped(decimalReading), digitRunStart);
  text = apply_rule(std::move(text), r.longDigits, 1, digitsAndCommasReading, digitOrCommaRunStart);
  text = apply_rule(std::move(text), r.number, 1, plainNumberReading, digitRunStart);
  text = apply_rule(
      std::move(text), r.digitBetweenLetters, 1,
      [](const std::u16string& span) {
        const size_t at = span.find(u'二');
        return span.substr(0, at) + u"2" + span.substr(at + 1);
      },
      letterRunStart);

  return narrow_units(text.substr(1, text.size() - 2));
}

}  // namespace lexon::zh_cn
