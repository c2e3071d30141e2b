#include "FrenchPasses.h"
#include "VulgarFraction.h"

namespace spellnet {
namespace {

// The code point of the two- or three-byte UTF-8 character at p, with its
// length; 0 when none starts there. The fraction characters are all of these
// lengths (U+00BC..U+00BE, U+2150..U+215F, U+2189).
char32_t twoOrThreeByteCharacterAt(const std::string& text, size_t p, size_t& length)
{
    const auto byte = [&text](size_t q) { return static_cast<unsigned char>(text[q]); };
    const auto continues = [&](size_t q) { return q < text.size() && (byte(q) & 0xC0) == 0x80; };
    const unsigned char lead = byte(p);
    if ((lead & 0xE0) == 0xC0 && continues(p + 1)) {
        length = 2;
        return (static_cast<char32_t>(lead & 0x1F) << 6) | (byte(p + 1) & 0x3F);
    }
    if ((lead & 0xF0) == 0xE0 && continues(p + 1) && continues(p + 2)) {
        length = 3;
        return (static_cast<char32_t>(lead & 0x0F) << 12) | (static_cast<char32_t>(byte(p + 1) & 0x3F) << 6) |
               (byte(p + 2) & 0x3F);
    }
    return 0;
}

// Each fraction character replaced by its reading, in one left-to-right copy
// (the readings hold no fraction character). Nothing is added around the
// words: a digit or letter glued to the character stays glued to them.
std::string readFractionCharacters(const std::string& text, bool spokenAsRatio)
{
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    // The last character read and its words: a run of the same character
    // is read once.
    char32_t last = 0;
    std::string lastWords;
    for (size_t p = 0; p < text.size(); ++p) {
        const auto lead = static_cast<unsigned char>(text[p]);
        if (lead != 0xC2 && lead != 0xE2)
            continue;
        size_t length = 0;
        const char32_t character = twoOrThreeByteCharacterAt(text, p, length);
        const auto fraction = talvex_text::vulgarFraction(character);
        if (!fraction)
            continue;
        if (character != last) {
            last = character;
            lastWords = readFraction(fraction->numerator, fraction->denominator, spokenAsRatio);
        }
        out.append(text, copied, p - copied);
        out += lastWords;
        p += length - 1;
        copied = p + 1;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Whole currency signs as alternatives (the engine matches bytes).
#define SIGN "(\\$|€|£)"
#define SIGN_OR_CENT "(\\$|€|£|¢)"
#define NUMBER "(\\d+(?:[.,]\\d+)?)"

}  // namespace

std::string readHyphenRanges(const std::string& text)
{
    static const Regex* const iso = getCachedRegex("\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b", "");
    static const Regex* const coded =
        getCachedRegex("\\b(CA|US)\\$" NUMBER "\\s*-\\s*(?:(CA|US)\\$)?" NUMBER, "");
    static const Regex* const suffixSigns = getCachedRegex(NUMBER SIGN_OR_CENT "\\s*-\\s*" NUMBER SIGN_OR_CENT, "");
    static const Regex* const plain = getCachedRegex(SIGN "?\\s*" NUMBER "\\s*-\\s*" SIGN "?\\s*" NUMBER, "");
    static const Regex* const shield = getCachedRegex("__ISOSEP__", "");
    std::string out = replaceEach(*iso, text, shieldIsoDate);
    out = replaceEach(*coded, out, dashCodedCurrencyRange);
    out = replaceEachFrom(*suffixSigns, out, nextNumberStart, dashSuffixSymbolRange);
    out = replaceEachFrom(*plain, out, nextNumberStart, dashSymbolRange);
    return replaceAll(*shield, out, "-");
}

std::string readDashRanges(const std::string& text)
{
    static const Regex* const coded = getCachedRegex("\\b(CA|US)\\$" NUMBER "\\s*–\\s*(CA|US)\\$" NUMBER, "");
    static const Regex* const suffixSigns = getCachedRegex(NUMBER SIGN_OR_CENT "\\s*–\\s*" NUMBER SIGN_OR_CENT, "");
    static const Regex* const plain = getCachedRegex(SIGN "?\\s*" NUMBER "\\s*–\\s*" SIGN "?\\s*" NUMBER, "");
    std::string out = replaceEach(*coded, text, readCodedCurrencyRange);
    out = replaceEachFrom(*suffixSigns, out, nextNumberStart, readSuffixSymbolRange);
    return replaceEachFrom(*plain, out, nextNumberStart, readSymbolRange);
}

std::string readFractions(const std::string& text, bool spokenAsRatio)
{
    const std::string out = readFractionCharacters(text, spokenAsRatio);
    // The slash group matches a whole "/" or a whole fraction slash U+2044.
    static const Regex* const numeric =
        getCachedRegex("(?<![\\d/])\\b(\\d{1,3})\\s*(?:/|⁄)\\s*(\\d{1,3})\\b(?![/\\d])", "");
    return replaceEach(*numeric, out, [spokenAsRatio](const Match& m, const std::string& input) {
        return readFractionMatch(spokenAsRatio, m, input);
    });
}

}  // namespace spellnet
