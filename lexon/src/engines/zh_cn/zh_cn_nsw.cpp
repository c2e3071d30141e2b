// Non-standard words (forms written with ASCII digits) rewritten into
// Chinese characters, rule by rule in a fixed order.
#include <algorithm>
#include <regex>
#include <stdexcept>
#include <string>

#include "SuperStringU32.h"
#include "engines/zh_cn/zh_cn_text.h"
#include "re.h"

namespace lexon::zh_cn {

namespace {

// The expressions are compiled once; they are only read afterwards. The
// first four rules need a run of non-digits before their group; their
// expressions here are the group alone, matched at the start of each digit
// run that follows a non-digit (see applyAfterNonDigits).
struct NswRules {
  std::wregex dateWithYear{LR"(((([089][0-9]|(19|20)[0-9]{2})年)([0-9]{1,2}月([0-9]{1,2}[日号])?)?))"};
  std::wregex monthDay{LR"(([0-9]{1,2}月([0-9]{1,2}[日号])?))"};
  std::wregex day{LR"(([0-9]{1,2}[日号]))"};
  std::wregex money{LR"((([0-9]+(\.[0-9]+)?)[多余几]?((亿|千万|百万|万|千|百)|(亿|千万|百万|万|千|百|)元|(亿|千万|百万|万|千|百|)块|角|毛|分)([0-9]((亿|千万|百万|万|千|百)|(亿|千万|百万|万|千|百|)元|(亿|千万|百万|万|千|百|)块|角|毛|分)?)?))"};
  std::wregex mobile{LR"([^0-9]((\+?86 ?)?1([38][0-9]|5[0-35-9]|7[678]|9[89])[0-9]{8})[^0-9])"};
  std::wregex landline{LR"([^0-9]((0(10|2[1-3]|[3-9][0-9]{2})-?)?[1-9][0-9]{6,7})[^0-9])"};
  std::wregex fraction{LR"(([0-9]+/[0-9]+))"};
  std::wregex percentage{LR"(([0-9]+(\.[0-9]+)?%))"};
  std::wregex quantity{LR"(([0-9]+(\.[0-9]+)?)[多余几]?(匹|张|座|回|场|尾|条|个|首|阙|阵|网|炮|顶|丘|棵|只|支|袭|辆|挑|担|颗|壳|窠|曲|墙|群|腔|砣|座|客|贯|扎|捆|刀|令|打|手|罗|坡|山|岭|江|溪|钟|队|单|双|对|出|口|头|脚|板|跳|枝|件|贴|针|线|管|名|位|身|堂|课|本|页|家|户|层|丝|毫|厘|分|钱|两|斤|担|铢|石|钧|锱|忽|(千|毫|微)克|毫|厘|分|寸|尺|丈|里|寻|常|铺|程|(千|分|厘|毫|微)米|撮|勺|合|升|斗|石|盘|碗|碟|叠|桶|笼|盆|盒|杯|钟|斛|锅|簋|篮|盘|桶|罐|瓶|壶|卮|盏|箩|箱|煲|啖|袋|钵|年|月|日|季|刻|时|周|天|秒|分|旬|纪|岁|世|更|夜|春|夏|秋|冬|代|伏|辈|丸|泡|粒|颗|幢|堆|条|根|支|道|面|片|张|颗|块))"};
  std::wregex longDigits{LR"(([0-9,]{4,32}))"};
  std::wregex number{LR"(([0-9]+(\.[0-9]+)?))"};
  std::wregex digitBetweenLetters{LR"((([a-zA-Z]+)二([a-zA-Z]+)))"};
  // A 2 read as 两 before these words; an ASCII digit or "." before it keeps it a digit.
  RegexWrapper liang{std::string("(?<![0-9.])2(?=(") + "个|只|本|条|次|张|瓶|块|把|辆|支|杯|件|对|双|座|包|粒|片|台|部|节|棵|封|栋|首|株|颗|口|面|盘|幅|家|道|排|架|盏|行|层|卷|顿|趟|遍|幢|匹|枚|批|针|桶|打|串|缕|节|苹果|人|学生|书|车|狗|猫|房子|桌子|椅子|衣服|杯子|电视|电脑|电话|飞机|老师|朋友|米饭|水|鱼|鞋|花|水果|蛋|车票|字|照片|问题|回答|故事|公司|商店|学校|饭店|报纸|杂志|电影|音乐|礼物|玩具|课|考试|作业|计划|会议|文件|信|邮件|饮料|菜|蔬菜|面包|蛋糕|咖啡|茶|钱|银行|邮局|超市|市场|博物馆|公园|图书馆|房间|床|沙发|钥匙|灯|门|窗户|车站|机场|城市|村|国家|地铁|船|公交车|火车|自行车|摩托车|药|医生|护士|司机|警察|机会|活动|运动|比赛" + "))", 0};
};

const NswRules& rules() {
  static const NswRules compiled;
  return compiled;
}

std::u16string mobileReading(const std::u16string& number) { return telephone2chntext(number, false); }
std::u16string landlineReading(const std::u16string& number) { return telephone2chntext(number, true); }

}  // namespace

std::wstring widen_units(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::u16string narrow_units(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t unit : text) out.push_back(static_cast<char16_t>(unit));
  return out;
}

std::wstring apply_rule(std::wstring text, const std::wregex& expression, int group, const SpanReader& reader,
                        bool restart) {
  // Spans before `floor` were refused by their reader and are left as written.
  size_t floor = 0;
  size_t from = 0;
  std::wsmatch match;
  while (from <= text.size()) {
    auto begin = text.cbegin() + static_cast<std::ptrdiff_t>(from);
    auto flags = from == 0 ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
    if (!std::regex_search(begin, text.cend(), match, expression, flags)) break;
    const size_t start = from + static_cast<size_t>(match.position(group));
    const size_t length = static_cast<size_t>(match.length(group));
    std::u16string reading;
    try {
      reading = reader(narrow_units(match.str(group)));
    } catch (const std::invalid_argument&) {
      floor = from = start + std::max<size_t>(length, 1);
      continue;
    }
    text.replace(start, length, widen_units(reading));
    // A reading holds no ASCII digit, so a match that begins before the
    // replaced span would have to take the reading's first character, which
    // only some expressions can (those ask for a restart).
    from = restart ? floor : start;
  }
  return text;
}

namespace {

bool isDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

// The rule "[^0-9]+(group)": its leftmost match has its group at the first
// digit-run start (after a non-digit) where the group matches, so the group
// is matched there alone instead of at every position. A replacement changes
// nothing before it, and a group spans at most three digit runs (3.5元,
// 3块5), so after one the scan goes back three candidates, not to the start.
std::wstring applyAfterNonDigits(std::wstring text, const std::wregex& group, const SpanReader& reader) {
  std::wsmatch match;
  size_t recent[3] = {1, 1, 1};  // the last three candidates tried, oldest first
  size_t at = 1;
  while (at < text.size()) {
    if (!isDigit(text[at]) || isDigit(text[at - 1])) {
      ++at;
      continue;
    }
    auto begin = text.cbegin() + static_cast<std::ptrdiff_t>(at);
    if (!std::regex_search(begin, text.cend(), match, group,
                           std::regex_constants::match_continuous | std::regex_constants::match_prev_avail)) {
      recent[0] = recent[1];
      recent[1] = recent[2];
      recent[2] = at;
      ++at;
      continue;
    }
    const size_t length = static_cast<size_t>(match.length(0));
    std::u16string reading;
    try {
      reading = reader(narrow_units(match.str(0)));
    } catch (const std::invalid_argument&) {
      at += std::max<size_t>(length, 1);
      recent[0] = recent[1] = recent[2] = at;
      continue;
    }
    text.replace(at, length, widen_units(reading));
    at = recent[0];
    recent[1] = recent[2] = recent[0];
  }
  return text;
}

}  // namespace

std::u16string normalize_nsw(const std::u16string& input) {
  const NswRules& r = rules();
  std::wstring text = L"^" + widen_units(input) + L"$";

  text = applyAfterNonDigits(std::move(text), r.dateWithYear, date2chntext);
  text = applyAfterNonDigits(std::move(text), r.monthDay, date2chntext);
  text = applyAfterNonDigits(std::move(text), r.day, date2chntext);
  text = applyAfterNonDigits(std::move(text), r.money, money2chntext);
  text = apply_rule(std::move(text), r.mobile, 1, mobileReading);
  text = apply_rule(std::move(text), r.landline, 1, landlineReading);
  text = apply_rule(std::move(text), r.fraction, 1, fraction2chntext);
  text = apply_rule(std::move(text), r.percentage, 1, percentage2chntext);

  {
    const std::u32string codePoints = SuperStringU32(narrow_units(text));
    const std::u32string replaced =
        r.liang.sub([](const Match&) -> std::u32string { return U"两"; }, codePoints);
    text = widen_units(SuperStringU32(replaced).str_w());
  }

  // A quantity may end in 两, which a reading can start with: restart.
  text = apply_rule(std::move(text), r.quantity, 1, cardinal2chntext, true);
  text = apply_rule(std::move(text), r.longDigits, 1, digit2chntext);
  text = apply_rule(std::move(text), r.number, 1, cardinal2chntext);
  text = apply_rule(std::move(text), r.digitBetweenLetters, 1, [](const std::u16string& span) {
    const size_t at = span.find(u'二');
    return span.substr(0, at) + u"2" + span.substr(at + 1);
  });

  return narrow_units(text.substr(1, text.size() - 2));
}

}  // namespace lexon::zh_cn
