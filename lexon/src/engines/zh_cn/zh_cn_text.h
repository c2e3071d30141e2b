#pragma once
// Text stages of the Mandarin engine: normalisation, non-standard words and
// number readings.
//
// Every text here is UTF-16 in a std::u16string, one element per code unit
// (a character outside the Basic Multilingual Plane is a surrogate pair);
// remove_illegal_chars alone works on code points. Tables are built at load
// time and only read afterwards, so every function may run on any thread.
//
//   std::u16string spoken = lexon::zh_cn::TextNorm{true, false, false, false, false, true}
//                               .normalize(u"今天是2024年5月1日");   // 今天是二零二四年五月一日
#include <boost/regex.hpp>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "SuperStringU32.h"

namespace lexon::zh_cn {

class ZhCnEngine;

// ---- number readings -------------------------------------------------------

// One element of a reading.
struct Symbol {
  int value;  // digit 0..9, power of ten for a place unit, 0 for the point
  int kind;   // 1 place unit, 2 digit, 3 decimal point
  std::u16string text;
};

// A reading with place units (一百二十三) of a string of ASCII digits; a
// character that is not a digit raises std::invalid_argument "stoi".
std::vector<Symbol> get_value(const std::u16string& digits);
// use_liang: 两 for a 2 before a place unit above 十; with_units: place units
// in the integer part, else digit by digit. std::invalid_argument "stoi" for a
// character that is not an ASCII digit where one is read.
std::u16string num2chn(const std::u16string& number, bool use_liang, bool with_units);
std::u16string cardinal2chntext(const std::u16string& number);
std::u16string digit2chntext(std::u16string digits);
std::u16string date2chntext(const std::u16string& date);
std::u16string telephone2chntext(const std::u16string& number, bool landline);
std::u16string fraction2chntext(const std::u16string& fraction);
std::u16string percentage2chntext(const std::u16string& percentage);
std::u16string money2chntext(const std::u16string& money);
// Without every leading and trailing unit equal to ch.
std::u16string trim_text(const std::u16string& text, char16_t ch);

// ---- non-standard words ----------------------------------------------------

// Written forms holding ASCII digits rewritten into Chinese characters.
std::u16string normalize_nsw(const std::u16string& text);

// The regular expressions run over std::wstring holding one UTF-16 unit per
// element (never a combined code point), so their character classes see the
// same units as the rest of this unit. They use Boost's matcher, which keeps
// its backtracking state on the heap: a long run of digits or letters costs
// no stack in proportion to its length.
std::wstring widen_units(const std::u16string& text);
std::u16string narrow_units(const std::wstring& text);

// Whether a match may begin at unit `at`, given the unit before it and the
// one after it (kNoUnit at the search's start and at the text's end). A test
// may turn a position down only where no match of the rule's expression can
// begin, or where a match beginning one unit earlier always exists (inside a
// run that the expression's leading repeat takes whole); it keeps the search
// from trying every unit of a long run.
constexpr wchar_t kNoUnit = static_cast<wchar_t>(-1);
using StartTest = bool (*)(wchar_t before, wchar_t at, wchar_t after);
bool anyStart(wchar_t before, wchar_t at, wchar_t after);
// The first digit of a run of ASCII digits (or the search's first unit, when a digit).
bool digitRunStart(wchar_t before, wchar_t at, wchar_t after);

using SpanReader = std::function<std::u16string(const std::u16string&)>;
// Repeatedly replaces group `group` of the leftmost match of expression by its
// reading until no match is left. After a replacement the search goes on at
// the replaced span. With `reachBack`, a match may also take the first unit
// of a reading together with units before it (a unit the reading begins
// with); reachBack accepts every unit such a match can hold before the
// reading, and the search then goes back over them. A reading that raises
// std::invalid_argument (a non-digit where a digit is read) leaves that span
// as it is and the search goes on behind it: one bad token never fails the
// whole text. Time grows with the text's length, not with its square.
std::wstring apply_rule(std::wstring text, const boost::wregex& expression, int group, const SpanReader& reader,
                        StartTest canStart = anyStart, bool (*reachBack)(wchar_t) = nullptr);

// ---- normalisation pipeline ------------------------------------------------

struct TextNorm {
  bool halfwidth = false;
  bool upper_case = false;
  bool lower_case = false;
  bool drop_fillers = false;
  bool drop_erhua = false;
  bool collapse_spaces = false;

  std::u16string normalize(std::u16string text) const;
};

extern const std::unordered_map<char16_t, char16_t> QJ2BJ_TRANSFORM;

void translate_text(std::u16string& text, const std::unordered_map<char16_t, char16_t>& table);
std::u16string remove_filler(const std::u16string& text);
std::u16string remove_erhuas(std::u16string text);
std::u32string remove_illegal_chars(const std::u32string& text);
std::u16string remove_spaces(const std::u16string& text);

// The engine's setting: half-width forms and collapsed spaces.
SuperStringU32 normalize(const ZhCnEngine* engine, const SuperStringU32& text);

}  // namespace lexon::zh_cn
