#pragma once
// Guesses a text's language (en, ru, ar, he) from the Unicode ranges of its
// code points. The table is built at library load and only read afterwards,
// so detection may run on any speaking thread at the same time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace language_detector {

struct LanguageDescriptor {
    std::string code;                                // two-letter language code
    std::vector<std::pair<int32_t, int32_t>> ranges; // inclusive code-point ranges
};

// In table order; the order decides ties.
extern const std::vector<LanguageDescriptor> langs;

// UTF-16 text: converted to UTF-8 (ill-formed units become U+FFFD), then as below.
std::string detectLanguage(const std::u16string& text);

// Strict UTF-8 decoding: a malformed, overlong or surrogate sequence throws
// std::range_error("wstring_convert::from_bytes"); a sequence cut short by the
// end of the text is dropped.
std::u32string utf8_to_utf32(const std::string& text);

// UTF-8 text: double blanks collapsed, ASCII white space trimmed, then the first
// language whose ranges hold at least min(N, N/2 + 2) of the N code points wins.
// Returns "" when none qualifies. Throws std::range_error on malformed UTF-8.
std::string detectLanguage(const std::string& text);

}  // namespace language_detector
