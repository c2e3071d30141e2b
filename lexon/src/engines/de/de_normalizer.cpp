#include "engines/de/de_normalizer.h"

#include "StringUtils.h"

namespace lexon::de {

using namespace normalizer;

namespace {

bool isCapital(char32_t c) { return c >= U'A' && c <= U'Z'; }

// A code point at which the regular-expression library may see a line break
// (it compares the low 16 bits); texts without one anchor "^" and "$" only at
// their ends. Erring towards true only costs speed.
bool mayBreakLine(char32_t c) {
  const char32_t low = c & 0xFFFF;
  return low == U'\n' || low == U'\r' || low == U'\f' || low == U'\v' || low == 0x85 || low == 0x2028 ||
         low == 0x2029;
}

bool anyLineBreak(const std::u32string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (mayBreakLine(text[i])) return true;
  return false;
}

// "^[A-Z]+?%&" found in text[from, end).
bool capitalsThenCloser(const std::u32string& text, size_t from) {
  size_t i = from;
  while (i < text.size() && isCapital(text[i])) ++i;
  if (i > from && text.compare(i, 2, U"%&") == 0) return true;
  if (!anyLineBreak(text, from, text.size())) return false;
  return re.search("^[A-Z]+?%&", StringUtils::u32_to_u8(text.substr(from)), 0);
}

// "&%[A-Z]+?$" found in text[0, to).
bool openerThenCapitals(const std::u32string& text, size_t to) {
  size_t i = to;
  while (i > 0 && isCapital(text[i - 1])) --i;
  if (i < to && i >= 2 && text.compare(i - 2, 2, U"&%") == 0) return true;
  if (!anyLineBreak(text, 0, to)) return false;
  return re.search("&%[A-Z]+?$", StringUtils::u32_to_u8(text.substr(0, to)), 0);
}

}  // namespace

std::u32string _purge_bad_chars(const std::u32string& text, const Match& run) {
  size_t start = 0, end = 0;
  run.span(start, end);
  const std::u32string found = run.group();
  if (found == U"&%" && capitalsThenCloser(text, end)) return U"&%";
  if (found == U"%&" && openerThenCapitals(text, start)) return U"%&";
  return U"";
}

namespace {

// The code points a match of each pass can begin with.
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isCapitalOrPoint(char32_t c) { return isCapital(c) || c == U'.'; }
bool isDash(char32_t c) {
  return c == U'-' || c == U'\u2010' || c == U'\u2012' || c == U'\u2013' || c == U'\u2014' || c == U'\u2015';
}
bool isDashOrStop(char32_t c) { return isDash(c) || c == U';' || c == U':'; }
bool isCurrencySymbol(char32_t c) {
  return c == U'$' || c == U'\u20AC' || c == U'\u00A5' || c == U'\u00A3' || c == U'\u00A2' || c == U'\u20BF' ||
         c == U'\u20AA' || c == U'\u20BD';
}

bool isBracket(char32_t c) {
  return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}';
}
bool isPunctuation(char32_t c) {
  return c == U',' || c == U'-' || c == U'\u2013' || c == U'!' || c == U'?' || c == U'"' || c == U';' ||
         c == U'.' || c == U':';
}
// Neither white space nor a character to remove is an ASCII letter or digit.
bool isNotAsciiAlnum(char32_t c) { return !(isDigit(c) || isCapital(c) || (c >= U'a' && c <= U'z')); }

// One pass: every match replaced by the reader's result. Matching is only
// tried where a match can begin, which skips most of the text.
std::u32string pass(const std::u32string& text, const RegexWrapper& pattern, bool (*canStart)(char32_t),
                    const MatchCallbackU32& reader) {
  return u32regex_replace_from(text, pattern.expression(), canStart, reader);
}

std::u32string fixed(const std::u32string& text, const RegexWrapper& pattern, bool (*canStart)(char32_t),
                     const std::u32string& replacement) {
  return pass(text, pattern, canStart, [&replacement](const Match&) { return replacement; });
}

std::u32string utf32(const std::string& utf8) { return StringUtils::u8_to_u32(utf8); }
std::string utf8(const std::u32string& utf32) { return StringUtils::u32_to_u8(utf32); }

}  // namespace

std::string normalize(const DeEngine* /*engine*/, const std::string& text) {
  std::u32string s = StringUtils::u8_to_u32(text);

  s = fixed(s, traps_brackets, isBracket, U"");
  s = fixed(s, traps_dashes, isDashOrStop, U" , ");
  s = fixed(s, traps_hyphens, isDash, U" ");
  s = replace(s, U"&", U" und ", -1);
  s = fixed(s, traps_extra_whitespaces, isNotAsciiAlnum, U" ");
  s = pass(s, traps_num_commas, isDigit, norm_num_commas);
  s = replace(s, U",", U" , ", -1);
  s = pass(s, traps_SI, isDigit, norm_SI);
  s = pass(s, traps_years, isDigit, norm_years);
  s = pass(s, traps_hours, isDigit, norm_hours);
  s = pass(s, traps_currency_long, isDigit, norm_currency_long);
  s = pass(s, traps_all_caps, isCapitalOrPoint, [](const Match& m) { return U"&%" + m.group() + U"%&"; });
  {
    const SuperStringU32 whole(s);
    s = pass(s, traps_date, isDigit, [&whole](const Match& m) -> std::u32string { return norm_date(m, whole); });
  }
  s = pass(s, traps_ordinal, isDigit,
           [](const Match& m) { return utf32(number_wordsDE_int(utf8(m.group("number")), "ordinal")); });
  s = pass(s, traps_cardinal_float, isDigit,
           [](const Match& m) { return utf32(number_wordsDE_double(utf8(m.group()), "cardinal")); });
  s = pass(s, traps_cardinal_int, isDigit,
           [](const Match& m) { return utf32(number_wordsDE_int(utf8(m.group()), "cardinal")); });
  s = pass(s, traps_currency, isCurrencySymbol, norm_currency);
  s = pass(s, traps_numeric_date, isDigit, [](const Match& m) { return utf32(norm_numeric_date(m)); });
  s = fixed(s, traps_hyphens, isDash, U" ");
  s = fixed(s, traps_dashes, isDashOrStop, U" , ");
  s = fixed(s, traps_punctuation, isPunctuation, U" , ");
  {
    const std::u32string before = s;
    s = pass(before, bad_chars_pattern, isNotAsciiAlnum,
             [&before](const Match& m) { return _purge_bad_chars(before, m); });
  }
  s = replace(s, U"\u00A0", U" ", -1);

  return StringUtils::u32_to_u8(s);
}

}  // namespace lexon::de
