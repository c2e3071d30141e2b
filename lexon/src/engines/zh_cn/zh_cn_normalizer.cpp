// The Mandarin normalisation pipeline: half-width forms, optional case,
// filler and erhua steps, non-standard words, legal characters and pauses,
// spaces.
#include <unicode/uchar.h>

#include <regex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engines/zh_cn/zh_cn_text.h"

namespace lexon::zh_cn {

namespace {

std::unordered_map<char16_t, char16_t> makeHalfwidthTable() {
  std::unordered_map<char16_t, char16_t> table;
  table[u'\u3000'] = u' ';
  for (char16_t unit = 0xFF01; unit <= 0xFF5E; ++unit) table[unit] = static_cast<char16_t>(unit - 0xFEE0);
  table[u'、'] = u',';
  table[u'︰'] = u':';
  return table;
}

const std::u16string FILLER_CHARS = u"呃啊";

const wchar_t* const ER_WHITELIST =
    L"(儿女|儿子|儿孙|女儿|儿媳|妻儿|胎儿|婴儿|新生儿|婴幼儿|幼儿|少儿|小儿|儿歌|儿童|儿科|托儿所|孤儿|儿戏|儿化|"
    L"台儿庄|鹿儿岛|正儿八经|吊儿郎当|生儿育女|托儿带女|养儿防老|痴儿呆女|佳儿佳妇|儿怜兽扰|儿无常父|儿不嫌母丑|"
    L"儿行千里母担忧|儿大不由爷|苏乞儿)";

// Punctuation that becomes a pause comma (the opening 《 only).
const std::unordered_set<char32_t> PUNCS_SET = {U'」', U'}', U';', U'“', U'《', U'(', U'{', U'·',
                                                U'—', U'[', U'”', U'「', U')', U']', U'.', U'。'};
const std::u32string EN_CHARS = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::unordered_set<char32_t> KEEP_CHARSET = {U',', U':'};
const std::unordered_set<char32_t> IGNORE_CHARSET = {U'…'};

// The commas that part a list ("、" and the full-width "，"): they become ","
// only once the numbers are read, where an ASCII comma may group thousands
// and these do not (100、200、300元 is three sums).
bool isListComma(char16_t unit) { return unit == u'\u3001' || unit == u'\uFF0C'; }

bool isAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The full-width commas of a number grouped by thousands that holds a group
// 000 (10，000元, 1，500，000) become ASCII commas: no list holds an item
// written 000, and read apart its zeros would say nothing. Other numbers
// joined by "，" stay a list.
void groupThousandsWithZeros(std::u16string& text) {
  const size_t n = text.size();
  size_t at = 0;
  while (at < n) {
    if (!isAsciiDigit(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < n && isAsciiDigit(text[end])) ++end;
    bool grouped = end - at <= 3 && (at == 0 || (text[at - 1] != u'.' && text[at - 1] != u','));
    bool zeros = false;
    size_t groups = 0;
    size_t chainEnd = end;
    while (chainEnd + 1 < n && text[chainEnd] == u'\uFF0C' && isAsciiDigit(text[chainEnd + 1])) {
      size_t groupEnd = chainEnd + 1;
      while (groupEnd < n && isAsciiDigit(text[groupEnd])) ++groupEnd;
      grouped = grouped && groupEnd - chainEnd - 1 == 3;
      zeros = zeros || text.compare(chainEnd + 1, 3, u"000") == 0;
      ++groups;
      chainEnd = groupEnd;
    }
    if (grouped && zeros && groups > 0)
      for (size_t i = end; i < chainEnd; ++i)
        if (text[i] == u'\uFF0C') text[i] = u',';
    at = chainEnd;
  }
}

// One unit's simple case mapping; a unit whose mapping leaves the BMP stays.
char16_t mapUnit(char16_t unit, UChar32 (*map)(UChar32)) {
  const UChar32 mapped = map(unit);
  return mapped >= 0 && mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

}  // namespace

const std::unordered_map<char16_t, char16_t> QJ2BJ_TRANSFORM = makeHalfwidthTable();

void translate_text(std::u16string& text, const std::unordered_map<char16_t, char16_t>& table) {
  for (char16_t& unit : text) {
    auto found = table.find(unit);
    if (found != table.end()) unit = found->second;
  }
}

std::u16string remove_filler(const std::u16string& text) {
  std::u16string out;
  for (char16_t unit : text)
    if (FILLER_CHARS.find(unit) == std::u16string::npos) out += unit;
  return out;
}

std::u16string remove_erhuas(std::u16string text) {
  const std::wregex er(L"儿");
  const std::wregex whitelist(ER_WHITELIST);
  const std::wstring wide = widen_units(text);
  std::wstring out;
  auto rest = wide.cbegin();
  std::wsmatch erMatch;
  std::wsmatch wordMatch;
  while (true) {
    if (!std::regex_search(rest, wide.cend(), erMatch, er)) {
      out.append(rest, wide.cend());
      break;
    }
    const bool word = std::regex_search(rest, wide.cend(), wordMatch, whitelist);
    if (word && wordMatch.position(0) <= erMatch.position(0)) {
      auto end = rest + wordMatch.position(0) + wordMatch.length(0);
      out.append(rest, end);
      rest = end;
    } else {
      auto at = rest + erMatch.position(0);
      out.append(rest, at);
      rest = at + 1;
    }
  }
  return narrow_units(out);
}

std::u32string remove_illegal_chars(const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size());
  bool appended = false;
  char32_t last = 0;
  for (char32_t c : text) {
    const bool legal = KEEP_CHARSET.count(c) || EN_CHARS.find(c) != std::u32string::npos ||
                       (c >= 0x100 && c <= 0xFFFF && !IGNORE_CHARSET.count(c));
    if (PUNCS_SET.count(c)) {
      if (appended && last != U',') {
        out += U',';
        last = U',';
      }
    } else if (c == U',' && (!appended || last == U',')) {
      // a comma that would start the text or repeat a pause is dropped
    } else if (legal) {
      out += c;
      last = c;
      appended = true;
    } else if (c == U'=') {
      out += U"等号";
      last = c;
      appended = true;
    } else if (c == U'+') {
      out += U"加号";
      last = c;
      appended = true;
    } else {
      out += U' ';
    }
  }
  return out;
}

std::u16string remove_spaces(const std::u16string& text) {
  const std::u16string trimmed = trim_text(text, u' ');
  std::u16string out;
  out.reserve(trimmed.size());
  for (char16_t unit : trimmed) {
    if (unit == u' ' && !out.empty() && out.back() == u' ') continue;
    out += unit;
  }
  return out;
}

std::u16string TextNorm::normalize(std::u16string text) const {
  if (halfwidth) {
    for (char16_t& unit : text) {
      if (isListComma(unit)) continue;
      const auto found = QJ2BJ_TRANSFORM.find(unit);
      if (found != QJ2BJ_TRANSFORM.end()) unit = found->second;
    }
    groupThousandsWithZeros(text);
  }
  // Case follows Unicode (ICU), never the C locale; a surrogate unit maps to itself.
  if (upper_case)
    for (char16_t& unit : text) unit = mapUnit(unit, u_toupper);
  if (lower_case)
    for (char16_t& unit : text) unit = mapUnit(unit, u_tolower);
  if (drop_fillers) text = remove_filler(text);
  if (drop_erhua) text = remove_erhuas(text);
  text = normalize_nsw(text);
  if (halfwidth)
    for (char16_t& unit : text)
      if (isListComma(unit)) unit = QJ2BJ_TRANSFORM.at(unit);
  text = SuperStringU32(std::u32string(remove_illegal_chars(SuperStringU32(text)))).str_w();
  if (collapse_spaces) text = remove_spaces(text);
  return text;
}

SuperStringU32 normalize(const ZhCnEngine*, const SuperStringU32& text) {
  TextNorm norm;
  norm.halfwidth = true;
  norm.collapse_spaces = true;
  return SuperStringU32(norm.normalize(text.str_w()));
}

}  // namespace lexon::zh_cn
