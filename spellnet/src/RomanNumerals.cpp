/*
 * Turns Roman numerals and strings of digits into French words, largely through callbacks that the
 * replace functions call for each match. readRomanNumerals applies its four expressions in a fixed
 * order, each to the result of the one before. A numeral for which romanToInt gives -1 leaves its
 * matched text unchanged. Digit strings are converted with strtoll, and readDigitRun also serves
 * as the fallback for ordinals that do not fit.
 */
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "FrenchPasses.h"
#include "NumberReading.h"

namespace spellnet {

// Expects ASCII digits with at most a "-" in front. Another character would make c - '0' a wrong
// digit, or a huge number once cast to unsigned.
std::string readDigitRun(const std::string& digits)
{
    // Beyond the signed 64-bit range the C conversion would saturate and read
    // a wrong number: such a run is read digit by digit instead.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, 10);
    if (errno != ERANGE)
        return readNumber(value, "cardinal");
    std::string words;
    for (char c : digits) {
        if (c == '-') {
            words = "moins";
            continue;
        }
        if (!words.empty())
            words += ' ';
        words += cardinalWords(static_cast<uint64_t>(c - '0'));
    }
    return words;
}

// Only group 1 is converted, since the ordinal words replace the suffix too: "XIVe" passes "XIV"
// on and is read from 14.
std::string readRomanOrdinal(const Match& match, const std::string& input)
{
    const int64_t value = romanToInt(match.group(1, input));
    return value == -1 ? match.group(0, input) : readNumber(value, "ordinal");
}

// Group 1 is the word before the numeral and is kept: "Tome IV" gives "Tome", one space and the
// reading of 4.
std::string readRomanCardinal(const Match& match, const std::string& input)
{
    const int64_t value = romanToInt(match.group(2, input));
    return value == -1 ? match.group(0, input) : match.group(1, input) + " " + readNumber(value, "cardinal");
}

namespace {

// Must cover the same bytes as the name class of the `named` expression, because nextNameStart
// offers just one start per run: in "Jean-Paul II" that is the "J", not the "P".
bool isNameByte(unsigned char c) { return isAsciiAlnum(c) || c == '_' || c == '\'' || c == '-' || c >= 0x80; }

// Where "Name IV" may begin: \b then a capital or a byte from 0x80, in a run of name bytes.
size_t nextNameStart(const std::string& s, size_t from, size_t searchStart)
{
    return firstInEachRun(
        s, from, searchStart, isNameByte,
        [](const std::string& t, size_t p) {
            const auto c = static_cast<unsigned char>(t[p]);
            return ((c >= 'A' && c <= 'Z') || c >= 0x80) && wordBoundaryAt(t, p);
        },
        nullptr);
}

}  // namespace

std::string readRomanNumerals(const std::string& text)
{
    // Needs two letters or more; a single I, V or X is left to the next expression, which asks for
    // "er" or "ère" before white space or the end.
    static const Regex* const ordinal = getCachedRegex("\\b([IVXLCDM]{2,8})\\s*(e|er|ère|ème|eme)\\b", "");
    static const Regex* const firstOrdinal = getCachedRegex("\\b([IVX])\\s*(er|ère)\\b(?=\\s|$)", "");
    static const std::string high = std::string(1, '\x80') + "-" + std::string(1, '\xFF');
    static const Regex* const named =
        getCachedRegex("\\b([A-Z" + high + "][A-Za-z0-9_'\\-" + high + "]+)\\s+([IVXLCDM]{1,8})\\b", "");
    const std::string sections =
        "chapitre|tome|volume|vol\\.|partie|section|annexe|appendice|article|acte|scène|episode|épisode";

    // Ordinals go first because they allow a space before the suffix: in "Tome II e" the section
    // step would otherwise take "II" as a cardinal.
    std::string out = replaceEach(*ordinal, text, readRomanOrdinal);
    out = replaceEach(*firstOrdinal, out, readRomanOrdinal);
    out = replaceEach(*getCachedRegex("\\b(" + sections + ")\\s+([IVXLCDM]{1,8})\\b", "i"), out, readRomanCardinal);
    out = replaceEachFrom(*named, out, nextNameStart, readRomanCardinal);
    return squeezeBlanks(out);
}

std::string readOrdinalSuffix(const Match& match, const std::string& input)
{
    const std::string digits = match.group(1, input);
    // strtoll never clears errno, so an ERANGE left by an earlier call would be taken for this
    // one's.
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return readDigitRun(digits);  // no ordinal of a number beyond 64 bits
    return readNumber(value, "ordinal");
}

std::string readDecimalMatch(const Match& match, const std::string& input)
{
    return readDecimal(match.group(1, input));
}

// Group 1 is a number standing alone. Otherwise group 2 is an optional prefix, and digits and
// suffix come from groups 3 and 4 or from 5 and 6; groups that took no part come back empty, which
// tells the forms apart.
std::string readNumberToken(const Match& match, const std::string& input)
{
    const std::string alone = match.group(1, input);
    if (!alone.empty())
        return readDigitRun(alone);
    const std::string prefix = match.group(2, input);
    std::string digits = match.group(3, input);
    if (digits.empty())
        digits = match.group(5, input);
    std::string suffix = match.group(4, input);
    if (suffix.empty())
        suffix = match.group(6, input);
    std::string out = prefix.empty() ? std::string() : prefix + " ";
    out += readDigitRun(digits);
    if (!suffix.empty())
        out += " " + suffix;
    return out;
}

}  // namespace spellnet
