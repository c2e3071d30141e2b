#pragma once
// Small helpers shared by the Portuguese converters (internal to the engine).
#include <string>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "number_words.h"
#include "re.h"

namespace lexon::pt::detail {

// number_words of n in UTF-32; to is "cardinal" or "ordinal".
inline SuperStringU32 words(const std::string& lang, long long n, const char* to) {
  return SuperStringU32(StringUtils::u8_to_u32(number_words(lang, n, to)));
}

inline SuperStringU32 cardinal(const std::string& lang, long long n) { return words(lang, n, "cardinal"); }

// Each line (cut at "\n", empty lines kept) converted on its own and the
// results joined with "\n" again.
template <typename Convert>
SuperStringU32 perLine(const SuperStringU32& text, Convert convert) {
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

// Every match replaced by a Perl-format text.
inline SuperStringU32 subFormat(const RegexWrapper& pattern, const std::u32string& format, const SuperStringU32& text) {
  return SuperStringU32(pattern.sub(format, static_cast<const std::u32string&>(text)));
}

}  // namespace lexon::pt::detail
