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

namespace {

// The length of the typographic quotation mark at p, or 0; `single` tells
// the single quotes (‘ ’ ‚ ‛) from the double ones and the guillemets
// (“ ” „ ‟ « » ‹ ›).
size_t quoteMarkAt(const std::string& text, size_t p, bool& single)
{
    const auto byte = [&text](size_t q) { return q < text.size() ? static_cast<unsigned char>(text[q]) : 0; };
    single = false;
    if (byte(p) == 0xC2 && (byte(p + 1) == 0xAB || byte(p + 1) == 0xBB))
        return 2;
    if (byte(p) != 0xE2 || byte(p + 1) != 0x80)
        return 0;
    const unsigned char last = byte(p + 2);
    single = last >= 0x98 && last <= 0x9B;
    return (last >= 0x98 && last <= 0x9F) || last == 0xB9 || last == 0xBA ? 3 : 0;
}

bool digitByte(const std::string& text, size_t p) { return p < text.size() && text[p] >= '0' && text[p] <= '9'; }

}  // namespace

std::string spaceQuotesFromDigits(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t p = 0; p < text.size();) {
        bool single = false;
        const size_t length = quoteMarkAt(text, p, single);
        if (length == 0) {
            out += text[p++];
            continue;
        }
        const bool digitBefore = p > 0 && digitByte(text, p - 1), digitAfter = digitByte(text, p + length);
        if (single && (digitBefore || digitAfter)) {
            // The punctuation pass makes it this apostrophe anyway.
            out += '\'';
        } else {
            if (digitBefore)
                out += ' ';
            out.append(text, p, length);
            if (digitAfter)
                out += ' ';
        }
        p += length;
    }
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
