#pragma once
// The fractions written as one character ("½", "⅔", "⅞", "⅒"): a character's
// numerator and denominator, taken from its Unicode compatibility
// decomposition ("½" is "1⁄2"). Every language reader asks here, so the set of
// characters read as fractions is the same in every language; each reader
// keeps its own words for them. Any thread may call it.
#include <optional>

namespace talvex_text {

struct VulgarFraction {
  int numerator;
  int denominator;
};

// The fraction `character` stands for; none for any other character
// (digits, "⅟" which has no denominator, letters).
std::optional<VulgarFraction> vulgarFraction(char32_t character);

// Whether `character` is one of those fractions.
inline bool isVulgarFraction(char32_t character) { return vulgarFraction(character).has_value(); }

}  // namespace talvex_text
