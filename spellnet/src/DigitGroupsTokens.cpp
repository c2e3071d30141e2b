#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FrenchPasses.h"

namespace spellnet {
namespace {

// Letters here are ASCII letters and every byte of a non-ASCII character; the
// ranges are written with the raw bytes 0x80 and 0xFF.
const std::string kHigh = std::string(1, '\x80') + "-" + std::string(1, '\xFF');

// White space as the expressions take it (the C locale's).
bool isBlankByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether the byte beside a mark keeps the mark unspaced: white space, or a
// digit when digitsToo. The text's ends keep nothing.
bool keepsUnspaced(unsigned char c, bool digitsToo) { return isBlankByte(c) || (digitsToo && c >= '0' && c <= '9'); }

bool isMarkIn(const char* marks, char c) { return c != '\0' && std::strchr(marks, c) != nullptr; }

// A space before each byte of `marks` not preceded by a byte that keeps it
// unspaced (in the text as given: one scan, the same as a look-behind).
std::string spaceBeforeMarks(const std::string& text, const char* marks, bool digitsToo)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t p = 0; p < text.size(); ++p) {
        if (isMarkIn(marks, text[p]) && (p == 0 || !keepsUnspaced(static_cast<unsigned char>(text[p - 1]), digitsToo)))
            out += ' ';
        out += text[p];
    }
    return out;
}

// A space after each byte of `marks` not followed by a byte that keeps it unspaced.
std::string spaceAfterMarks(const std::string& text, const char* marks, bool digitsToo)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t p = 0; p < text.size(); ++p) {
        out += text[p];
        if (isMarkIn(marks, text[p]) &&
            (p + 1 == text.size() || !keepsUnspaced(static_cast<unsigned char>(text[p + 1]), digitsToo)))
            out += ' ';
    }
    return out;
}

bool isMinus(const std::string& text, size_t p) { return text[p] == '-'; }

// Where a signed decimal may begin: "-", or the first digit of a run (a digit
// after another fails the look-behind).
size_t nextDecimalStart(const std::string& text, size_t from, size_t searchStart)
{
    return firstInEachRun(text, from, searchStart, isAsciiDigit, digitAt, isMinus);
}

// Letters and digits as the token expression sees them: ASCII ones and every
// byte of a non-ASCII character.
bool isTokenByte(unsigned char c) { return isAsciiAlnum(c) || c >= 0x80; }

bool beginsToken(const std::string& text, size_t p) { return isTokenByte(static_cast<unsigned char>(text[p])); }

// Where a number token may begin: "-", or the first byte of a run of token
// bytes (inside one the look-behind fails).
size_t nextTokenStart(const std::string& text, size_t from, size_t searchStart)
{
    return firstInEachRun(text, from, searchStart, isTokenByte, beginsToken, isMinus);
}

// U+2212 MINUS SIGN, as UTF-8.
const char kMinusSign[] = "\xE2\x88\x92";

// The minus sign written as U+2212 at the start of a word, directly before a
// digit, made the "-" the number rules read ("−5" is minus five, not five).
// Elsewhere (between two numbers, alone) it stays as written.
std::string asciiMinusBeforeDigits(const std::string& text)
{
    if (text.find(kMinusSign) == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t p = 0; p < text.size(); ++p) {
        if (text.compare(p, 3, kMinusSign) == 0 && p + 3 < text.size() && digitAt(text, p + 3) &&
            (p == 0 || !isTokenByte(static_cast<unsigned char>(text[p - 1])))) {
            out += '-';
            p += 2;
            continue;
        }
        out += text[p];
    }
    return out;
}

// Digits still left inside a word after the number tokens were read: a word
// of more letter and digit parts than a number token has ("4x4", "A4B5"),
// each run of digits read as its number, set apart from the letters.
std::string readDigitsLeftInWords(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t p = 0;
    while (p < text.size()) {
        if (!isTokenByte(static_cast<unsigned char>(text[p]))) {
            out += text[p++];
            continue;
        }
        size_t end = p;
        bool hasDigit = false;
        while (end < text.size() && isTokenByte(static_cast<unsigned char>(text[end]))) {
            hasDigit = hasDigit || digitAt(text, end);
            ++end;
        }
        if (!hasDigit) {
            out.append(text, p, end - p);
            p = end;
            continue;
        }
        bool first = true;
        while (p < end) {
            size_t partEnd = p;
            const bool digits = digitAt(text, p);
            while (partEnd < end && digitAt(text, partEnd) == digits)
                ++partEnd;
            if (!first)
                out += ' ';
            out += digits ? readDigitRun(text.substr(p, partEnd - p)) : text.substr(p, partEnd - p);
            first = false;
            p = partEnd;
        }
    }
    return out;
}

bool isGroupMark(char c) { return c == '.' || c == ','; }

// The digit runs of a run of digits joined by single `mark`s that begins at
// p, as [start, end) pairs; `end` is where the whole run ends. The run stops
// at the first mark not followed by a digit.
std::vector<std::pair<size_t, size_t>> markedParts(const std::string& text, size_t p, char mark, size_t& end)
{
    std::vector<std::pair<size_t, size_t>> parts;
    size_t q = p;
    while (true) {
        const size_t start = q;
        while (q < text.size() && isAsciiDigit(static_cast<unsigned char>(text[q])))
            ++q;
        parts.emplace_back(start, q);
        if (q + 1 >= text.size() || text[q] != mark || !isAsciiDigit(static_cast<unsigned char>(text[q + 1])))
            break;
        ++q;
    }
    end = q;
    return parts;
}

// Whether the non-ASCII character at p is a punctuation mark: one of the
// general punctuation (U+2000..U+207F: dashes, quotes, "…") or a guillemet.
bool punctuationAt(const std::string& text, size_t p)
{
    const auto byte = [&text](size_t q) { return q < text.size() ? static_cast<unsigned char>(text[q]) : 0; };
    return (byte(p) == 0xE2 && (byte(p + 1) == 0x80 || byte(p + 1) == 0x81)) ||
           (byte(p) == 0xC2 && (byte(p + 1) == 0xAB || byte(p + 1) == 0xBB));
}

// Whether a written number or address ends at `end`: no letter or digit
// glued to it, and no mark followed by a digit (a longer run of parts).
bool endsClean(const std::string& text, size_t end)
{
    if (end == text.size())
        return true;
    if (isGroupMark(text[end]))
        return end + 1 == text.size() || !isAsciiDigit(static_cast<unsigned char>(text[end + 1]));
    return !isTokenByte(static_cast<unsigned char>(text[end])) || punctuationAt(text, end);
}

// A dotted address ("192.168.1.1", "10.0.0.1"): four parts of 0 to 255,
// none with a leading zero. It is no number, even when its parts look like
// groups of three digits ("192.168.100.200"); "1.000.000.000" is one.
bool isDottedAddress(const std::string& text, const std::vector<std::pair<size_t, size_t>>& parts, size_t end)
{
    if (parts.size() != 4 || !endsClean(text, end))
        return false;
    for (const auto& [start, stop] : parts) {
        const size_t length = stop - start;
        if (length < 1 || length > 3 || (length > 1 && text[start] == '0') || std::stoi(text.substr(start, length)) > 255)
            return false;
    }
    return true;
}

// Whether the parts after the first are all groups of three digits, after a
// first part of one to three digits: the shape of a grouped number.
bool groupedShape(const std::vector<std::pair<size_t, size_t>>& parts)
{
    if (parts.front().second - parts.front().first > 3)
        return false;
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].second - parts[i].first != 3)
            return false;
    return true;
}

// Numbers joined by commas alone, two commas or more ("100,200,300", "1,2,3"):
// no decimal has two decimal marks, so it is a list, unless it is a round
// number grouped in the English way, a group of "000" in it ("1,000,000",
// "3,500,000"): no list names 000. A point and decimals after the commas
// also make it a number grouped in the English way ("1,234,567.89").
bool isCommaList(const std::string& text, const std::vector<std::pair<size_t, size_t>>& parts, size_t end)
{
    if (parts.size() < 3 || !endsClean(text, end))
        return false;
    if (!groupedShape(parts))
        return true;
    for (size_t i = 1; i < parts.size(); ++i)
        if (text.compare(parts[i].first, 3, "000") == 0)
            return false;
    return true;
}

// Numbers joined by points, two points or more, that no grouped number can
// be (a part after the first not of three digits): a version or a section
// number ("1.2.3", "3.2.1"), read part by part.
bool isDottedRun(const std::string& text, const std::vector<std::pair<size_t, size_t>>& parts, size_t end)
{
    return parts.size() >= 3 && endsClean(text, end) && !groupedShape(parts);
}

// The parts written apart, each followed by `separator` but the last.
void appendApart(std::string& out, const std::string& text, const std::vector<std::pair<size_t, size_t>>& parts,
                 const char* separator)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out.append(text, parts[i].first, parts[i].second - parts[i].first);
    }
}

// Numbers grouped by "." or "," that no decimal can be: two or more groups
// of three digits ("1.000.000", "1,000,000"), or groups of one mark followed
// by decimals after the other ("1.234,56", "1,234.56"). The marks are removed
// (the decimal mark becomes ","), so the number is read as written plainly;
// one group alone ("1.000") stays a decimal. Numbers glued to a letter, or
// part of a longer run of marks and digits (a version, an address), stay.
// One scan: a run of any length is looked at once.
std::string joinMarkedGroups(const std::string& text)
{
    if (text.find_first_of(".,") == std::string::npos)
        return text;
    const size_t n = text.size();
    auto digit = [&text, n](size_t q) { return q < n && isAsciiDigit(static_cast<unsigned char>(text[q])); };
    std::string out;
    out.reserve(n);
    size_t p = 0;
    while (p < n) {
        const bool starts = digit(p) && (p == 0 || (!isTokenByte(static_cast<unsigned char>(text[p - 1])) &&
                                                    !(isGroupMark(text[p - 1]) && p >= 2 && digit(p - 2))));
        if (!starts) {
            out += text[p++];
            continue;
        }
        size_t q = p;
        while (digit(q))
            ++q;
        if (q + 1 < n && isGroupMark(text[q]) && digit(q + 1)) {
            const char mark = text[q];
            size_t runEnd = p;
            const auto parts = markedParts(text, p, mark, runEnd);
            const bool apart = mark == '.' ? isDottedAddress(text, parts, runEnd) || isDottedRun(text, parts, runEnd)
                                           : isCommaList(text, parts, runEnd);
            if (apart) {
                appendApart(out, text, parts, mark == '.' ? " point " : ", ");
                p = runEnd;
                continue;
            }
        }
        const size_t lead = q - p;
        if (lead > 3 || q >= n || !isGroupMark(text[q])) {
            out.append(text, p, q - p);
            p = q;
            continue;
        }
        const char mark = text[q];
        const char decimalMark = mark == '.' ? ',' : '.';
        size_t groups = 0;
        size_t r = q;
        while (r < n && text[r] == mark && digit(r + 1) && digit(r + 2) && digit(r + 3) && !digit(r + 4)) {
            ++groups;
            r += 4;
        }
        size_t end = r;
        const bool decimals = r < n && text[r] == decimalMark && digit(r + 1);
        if (decimals) {
            end = r + 1;
            while (digit(end))
                ++end;
        }
        const bool cleanEnd = end == n || (!isTokenByte(static_cast<unsigned char>(text[end])) &&
                                           !(isGroupMark(text[end]) && digit(end + 1)));
        if (!cleanEnd || groups == 0 || (!decimals && groups < 2)) {
            out.append(text, p, q - p);
            p = q;
            continue;
        }
        for (size_t k = p; k < r; ++k)
            if (text[k] != mark)
                out += text[k];
        if (decimals) {
            out += ',';
            out.append(text, r + 1, end - r - 1);
        }
        p = end;
    }
    return out;
}

}  // namespace

std::string joinDigitGroups(const std::string& text)
{
    static const Regex* const groupSpace =
        getCachedRegex("(?<=\\d)(?: |\xC2\xA0|\xE2\x80\xAF)+(?=\\d{3}(?:[^\\d]|$))", "");
    std::string out = text;
    for (int round = 0; round < 10; ++round) {
        std::string next = replaceAll(*groupSpace, out, "");
        if (next == out)
            break;
        out = std::move(next);
    }
    return joinMarkedGroups(out);
}

std::string readOrdinals(const std::string& text)
{
    static const Regex* const ordinal = getCachedRegex("\\b(\\d+)\\s*(er|re|e|ème|eme)\\b", "i");
    static const Regex* const decimal = getCachedRegex(
        "(?<![A-Za-z0-9" + kHigh + "])(-?\\d+[.,]\\d+)(?![A-Za-z0-9" + kHigh + "])", "");
    static const Regex* const token = getCachedRegex(
        "(?<![A-Za-z0-9" + kHigh + "])(?:(-?\\d+)|([A-Za-z" + kHigh + "]+)(\\d+)([A-Za-z" + kHigh + "]*)|(\\d+)([A-Za-z" +
            kHigh + "]+))(?![A-Za-z0-9" + kHigh + "])",
        "");
    // "2nd", "2nde" (and their plurals): second, seconde.
    static const Regex* const second = getCachedRegex("\\b2(nde?s?)\\b", "");
    std::string out = replaceEach(*ordinal, asciiMinusBeforeDigits(text), readOrdinalSuffix);
    out = replaceEach(*second, out, [](const Match& match, const std::string& input) {
        return "seco" + match.group(1, input);
    });
    out = replaceEachFrom(*decimal, out, nextDecimalStart, readDecimalMatch);
    out = replaceEachFrom(*token, out, nextTokenStart, readNumberToken);
    return readDigitsLeftInWords(out);
}

std::string spacePunctuation(const std::string& text)
{
    static const Regex* const doubleQuotes = getCachedRegex("\\xE2\\x80[\\x9C-\\x9E]|\\xC2[\\xAB\\xBB]", "");
    static const Regex* const apostrophes = getCachedRegex("\\xE2\\x80[\\x98\\x99]|\\xC2\\xB4|\\xCA\\xBC|`", "");
    static const Regex* const openBrackets = getCachedRegex("[\\[{(]", "");
    static const Regex* const closeBrackets = getCachedRegex("[\\]})]", "");
    static const Regex* const emDash = getCachedRegex("—", "");
    static const Regex* const exclamations = getCachedRegex("!{2,}", "");
    static const Regex* const questions = getCachedRegex("\\?{2,}", "");
    static const Regex* const dots = getCachedRegex("\\.{3,}", "");
    static const Regex* const ellipsis = getCachedRegex("…", "");
    static const Regex* const quote = getCachedRegex("\"", "");
    static const Regex* const shieldedEllipsis = getCachedRegex("___ELLIPSIS___", "");

    std::string out = replaceAll(*doubleQuotes, text, "\"");
    out = replaceAll(*apostrophes, out, "'");
    out = replaceAll(*openBrackets, out, "(");
    out = replaceAll(*closeBrackets, out, ")");
    out = replaceAll(*emDash, out, " — ");
    out = replaceAll(*exclamations, out, "!");
    out = replaceAll(*questions, out, "?");
    out = replaceAll(*dots, out, "___ELLIPSIS___");
    out = replaceAll(*ellipsis, out, "___ELLIPSIS___");
    out = replaceAll(*quote, out, " \" ");
    out = squeezeBlanks(out);
    // Marks spaced from their words; stops and colons also stay against digits.
    out = spaceBeforeMarks(out, ";!?()", false);
    out = spaceAfterMarks(out, ";!?()", false);
    out = spaceBeforeMarks(out, ".:,", true);
    out = spaceAfterMarks(out, ".:,", true);
    out = replaceAll(*shieldedEllipsis, out, "...");
    return squeezeBlanks(out);
}

}  // namespace spellnet
