#include "FrenchPasses.h"

namespace spellnet {
namespace {

// Letters, digits, "_" or any byte of a non-ASCII character on that side.
#define WORD_BEFORE "(?<![A-Za-z0-9_\\x80-\\xFF])"
#define WORD_AFTER "(?![A-Za-z0-9_\\x80-\\xFF])"

const Regex& fixed(const char* pattern)
{
    return *getCachedRegex(pattern, "");
}

// Removes "_" and " " from the end, then (after a trim) from the start.
std::string stripMarks(std::string text)
{
    while (!text.empty() && (text.back() == '_' || text.back() == ' '))
        text.pop_back();
    text = trimAsciiSpace(text);
    size_t start = 0;
    while (start < text.size() && (text[start] == '_' || text[start] == ' '))
        ++start;
    return trimAsciiSpace(text.substr(start));
}

}  // namespace

std::string normalizeCharacters(const std::string& text)
{
    static const Regex* const ligatures[4] = {getCachedRegex("œ", ""), getCachedRegex("Œ", ""),
                                              getCachedRegex("æ", ""), getCachedRegex("Æ", "")};
    static const char* const replacements[4] = {"oe", "OE", "ae", "AE"};
    std::string out = collapseWhitespace(normalizeNfc(text));
    for (int i = 0; i < 4; ++i)
        out = replaceAll(*ligatures[i], out, replacements[i]);
    return out;
}

std::string filterCharacters(const std::string& text)
{
    // Everything ASCII but letters, digits, "_", blanks, the apostrophe and the
    // hyphen; the class ends with the raw bytes 0x80-0xFF, so every byte of a
    // non-ASCII character stays.
    static const Regex* const symbols = getCachedRegex(std::string("[^A-Za-z0-9_\\s'\\-") + '\x80' + "-" + '\xFF' + "]", "");
    static const Regex* const looseHyphen = &fixed(WORD_BEFORE "-|-" WORD_AFTER);
    static const Regex* const markRuns = &fixed("_+");
    static const Regex* const markSpacing = &fixed("\\s*_\\s*");
    std::string out = replaceAll(*symbols, text, "_");
    out = replaceAll(*looseHyphen, out, "_");
    out = replaceAll(*markRuns, out, "_");
    out = replaceAll(*markSpacing, out, " _ ");
    out = squeezeBlanks(out);
    out = stripMarks(out);
    return "_ " + out + " _";
}

}  // namespace spellnet
