#include "FrenchPasses.h"

namespace spellnet {
namespace {

struct FractionCharacter {
    const char* bytes;
    int numerator;
    int denominator;
};

const FractionCharacter kFractionCharacters[15] = {
    {"½", 1, 2}, {"⅓", 1, 3}, {"⅔", 2, 3}, {"¼", 1, 4}, {"¾", 3, 4}, {"⅕", 1, 5}, {"⅖", 2, 5}, {"⅗", 3, 5},
    {"⅘", 4, 5}, {"⅙", 1, 6}, {"⅚", 5, 6}, {"⅛", 1, 8}, {"⅜", 3, 8}, {"⅝", 5, 8}, {"⅞", 7, 8},
};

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
    std::string out = text;
    for (const FractionCharacter& f : kFractionCharacters) {
        const std::string character = f.bytes;
        size_t at = out.find(character);
        while (at != std::string::npos) {
            const std::string words = readFraction(f.numerator, f.denominator, spokenAsRatio);
            out.replace(at, character.size(), words);
            at = out.find(character, at + words.size());
        }
    }
    // The slash group matches a whole "/" or a whole fraction slash U+2044.
    static const Regex* const numeric =
        getCachedRegex("(?<![\\d/])\\b(\\d{1,3})\\s*(?:/|⁄)\\s*(\\d{1,3})\\b(?![/\\d])", "");
    return replaceEach(*numeric, out, [spokenAsRatio](const Match& m, const std::string& input) {
        return readFractionMatch(spokenAsRatio, m, input);
    });
}

}  // namespace spellnet
