// French number words: cardinals of any unsigned 64-bit value, ordinals,
// decimal texts and roman numerals. One set of forms (soixante-dix,
// quatre-vingts, quatre-vingt-dix). Stateless apart from a constant map;
// safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace spellnet {

// kind "ordinal" (exactly) reads the ordinal; any other kind the cardinal,
// with "moins " before a negative value.
std::string readNumber(int64_t value, const std::string& kind);
std::string cardinalWords(uint64_t value);
std::string ordinalWords(int64_t value);
// "3,14", "-0.5", ",5": "," or "." as the decimal mark, an optional leading
// "-". An integer part beyond the signed 64-bit range is read digit by digit.
std::string readDecimal(const std::string& text);
// 1..3999, or -1 for anything that is not a roman numeral in that range.
int64_t romanToInt(const std::string& text);

// Steps of the cardinal reading, for 0..999, 0..99, 0..19 and tens 2..6.
// `plural` is set at the very end of a number (quatre-vingts, deux cents).
std::string readBelowThousand(int n, bool plural);
std::string readBelowHundred(int n, bool plural);
std::string readBelowTwenty(int n);
std::string tensWord(int t);

}  // namespace spellnet
