#pragma once
// Small helpers shared by the Portuguese converters (internal to the engine).
#include <unicode/uchar.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "engines/en/normalizer_shared.h"
#include "number_words.h"
#include "re.h"

namespace lexon::pt::detail {

// number_words of n in UTF-32; to is "cardinal" or "ordinal".
inline SuperStringU32 words(const std::string& lang, long long n, const char* to) {
  return SuperStringU32(StringUtils::u8_to_u32(number_words(lang, n, to)));
}

inline SuperStringU32 cardinal(const std::string& lang, long long n) { return words(lang, n, "cardinal"); }

// The cardinal of each digit, separated by spaces. The ten words of the
// ASCII digits are made once per call, so a long run costs little per digit.
inline SuperStringU32 digitByDigit(const std::string& lang, const SuperStringU32& digits) {
  std::optional<SuperStringU32> asciiWords[10];
  SuperStringU32 out;
  out.reserve(digits.size() * 7);  // most digit words and their space fit in seven characters
  for (char32_t c : digits) {
    if (!out.empty()) out += U' ';
    if (c >= U'0' && c <= U'9') {
      std::optional<SuperStringU32>& word = asciiWords[c - U'0'];
      if (!word) word = cardinal(lang, c - U'0');
      out += *word;
    } else {
      out += cardinal(lang, SuperStringU32(1, c).to_long());
    }
  }
  return out;
}

// The value of a text of digits, or nothing when it is too large for a signed
// 64-bit number. Any other text that cannot be read raises as to_long does.
inline std::optional<int64_t> digitsValue(const SuperStringU32& digits) {
  try {
    return digits.to_long();
  } catch (const std::invalid_argument&) {
    bool allDigits = !digits.empty();
    for (char32_t c : digits) allDigits = allDigits && u_isdigit(static_cast<UChar32>(c));
    if (!allDigits) throw;
    return std::nullopt;
  }
}

// The cardinal words of a text of digits; one too large for a 64-bit number
// is read digit by digit, as every engine reads such runs, instead of
// failing the whole text.
inline SuperStringU32 cardinalOfDigits(const std::string& lang, const SuperStringU32& digits) {
  const std::optional<int64_t> value = digitsValue(digits);
  return value ? cardinal(lang, *value) : digitByDigit(lang, digits);
}

// Each line (cut at "\n", empty lines kept) converted on its own and the
// results joined with "\n" again.
template <typename Convert>
SuperStringU32 perLine(const SuperStringU32& text, Convert convert) {
  if (text.find(U'\n') == std::u32string::npos) return convert(text);
  std::vector<SuperStringU32> lines = text.split(SuperStringU32(U"\n"));
  for (SuperStringU32& line : lines) line = convert(line);
  return SuperStringU32(U"\n").join(lines);
}

// Every match replaced by the callback's result.
template <typename Callback>
SuperStringU32 subAll(const RegexWrapper& pattern, const SuperStringU32& text, Callback callback) {
  const MatchCallbackU32 replace = [&callback](const Match& m) -> std::u32string { return callback(m); };
  return SuperStringU32(pattern.sub(replace, static_cast<const std::u32string&>(text)));
}

// Every match replaced by the callback's result, the expression tried only at
// the positions the start test accepts (see normalizer_shared::passAt); the
// result is the one subAll gives.
template <typename Callback>
SuperStringU32 subAllAt(const RegexWrapper& pattern, const SuperStringU32& text,
                        normalizer_shared::StartTest canStart, Callback callback) {
  std::u32string out = text;
  normalizer_shared::passAt(pattern, out, canStart,
                            MatchCallbackU32([&callback](const Match& m) -> std::u32string { return callback(m); }));
  return SuperStringU32(std::move(out));
}

// Start tests for expressions that begin with "(\d+)" or "([a-zA-Z]+)". A match
// that would begin inside such a run also begins one character earlier (the
// same continuation), and none of these expressions ends inside a run, so the
// leftmost match never begins inside one: only a run's first character is tried.
inline bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
inline bool isDecimalDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }  // as "\d"
inline bool startsDigitRun(const std::u32string& t, size_t p) {
  return isDecimalDigit(t[p]) && (p == 0 || !isDecimalDigit(t[p - 1]));
}
inline bool startsLetterRun(const std::u32string& t, size_t p) {
  return isAsciiLetter(t[p]) && (p == 0 || !isAsciiLetter(t[p - 1]));
}
// "\d[\d.,]*": a digit not reached from an earlier digit through digits, "." and ",".
inline bool startsNumber(const std::u32string& t, size_t p) {
  if (!isDecimalDigit(t[p])) return false;
  size_t i = p;
  while (i > 0 && (t[i - 1] == U'.' || t[i - 1] == U',')) --i;
  return i == 0 || !isDecimalDigit(t[i - 1]);
}

// Every match replaced by a Perl-format text.
inline SuperStringU32 subFormat(const RegexWrapper& pattern, const std::u32string& format, const SuperStringU32& text) {
  return SuperStringU32(pattern.sub(format, static_cast<const std::u32string&>(text)));
}

}  // namespace lexon::pt::detail
