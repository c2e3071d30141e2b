/*
 * Names the language of a text by counting how many of its code points fall into a language's
 * ranges. The UTF-16 overload converts and passes on to the UTF-8 one, which tidies blanks, logs
 * the bytes and only then decodes, so text that fails to decode is still in the log.
 */
#include "language_detector.h"

#include <algorithm>

#include "Log.h"
#include "StringUtils.h"

namespace language_detector {

// Ranges within one entry must not overlap, since a code point is counted once for every range
// that holds it.
const std::vector<LanguageDescriptor> langs = {
    {"en", {{0x0041, 0x005A}, {0x0061, 0x007A}}},
    {"ru", {{0x0410, 0x042F}, {0x0430, 0x044F}}},
    {"ar", {{0x0600, 0x06FF},
            {0x0750, 0x077F},
            {0x08A0, 0x08FF},
            {0xFB50, 0xFDFF},
            {0xFE70, 0xFEFF},
            {0x10E60, 0x10E7F},
            {0x1EC70, 0x1ECBF},
            {0x1ED00, 0x1ED4F},
            {0x1EE00, 0x1EEFF}}},
    {"he", {{0x0590, 0x05F4}, {0xFB00, 0xFB1C}, {0x202A, 0x202A}, {0x20AA, 0x20AA}}},
};

std::u32string utf8_to_utf32(const std::string& text) {
    return StringUtils::u8_to_u32(text);
}

std::string detectLanguage(const std::u16string& text) {
    return detectLanguage(StringUtils::wstring_to_stringUTF8(text));
}

std::string detectLanguage(const std::string& input) {
    std::string text = StringUtils::replaceAllUntilFound(input, "  ", " ");
    text = StringUtils::trim(text);
    talvex::logLine("libvoxbridge/detection", "Text hex (u8) [%d bytes]: %s", static_cast<int>(text.size()),
                    StringUtils::str2hex(text).c_str());

    const std::u32string codePoints = utf8_to_utf32(text);
    const size_t count = codePoints.size();
    if (count == 0) return "";
    // Up to 4 code points must all match; 10 need 7. Blanks and digits count towards the total but
    // match nothing here: "ab 12" needs 4 hits, has 2 and yields "".
    const size_t threshold = std::min(count, count / 2 + 2);

    for (const LanguageDescriptor& lang : langs) {
        size_t hits = 0;
        for (char32_t c : codePoints) {
            const int32_t cp = static_cast<int32_t>(c);
            for (const auto& range : lang.ranges) {
                if (cp >= range.first && cp <= range.second) ++hits;
            }
            if (hits >= threshold) return lang.code;
        }
    }
    return "";
}

}  // namespace language_detector
