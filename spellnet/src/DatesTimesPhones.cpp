#include <cstdlib>
#include <vector>

#include "FrenchPasses.h"
#include "NumberReading.h"

namespace spellnet {
namespace {

const char* const kMonths[13] = {"",     "janvier", "février", "mars",      "avril",   "mai",      "juin",
                                 "juillet", "août", "septembre", "octobre", "novembre", "décembre"};
const int kDaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The C conversion to a 32-bit int; the patterns give at most four digits.
int toInt(const std::string& digits)
{
    return std::atoi(digits.c_str());
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Compiled by readPhoneNumbers before it installs readPhoneMatch.
const Regex* extensionPattern()
{
    static const Regex* const regex = getCachedRegex("(#|x|ext\\.?|poste|poste:)\\s*(\\d{1,6})", "i");
    return regex;
}

const Regex* nonDigitPattern()
{
    static const Regex* const regex = getCachedRegex("\\D", "");
    return regex;
}

}  // namespace

std::string readDate(int day, int month, int year)
{
    if (month < 1 || month > 12)
        return "";
    int lastDay = kDaysPerMonth[month];
    if (month == 2 && year != -1 && isLeapYear(year))
        lastDay = 29;
    if (day < 1 || day > lastDay)
        return "";
    std::string words = day == 1 ? std::string("premier") : readNumber(day, "cardinal");
    words += " ";
    words += kMonths[month];
    if (year != -1)
        words += " " + readNumber(year, "cardinal");
    return words;
}

std::string readIsoDate(const Match& match, const std::string& input)
{
    const std::string date =
        readDate(toInt(match.group(3, input)), toInt(match.group(2, input)), toInt(match.group(1, input)));
    return date.empty() ? match.group(0, input) : date;
}

std::string readSlashDate(const Match& match, const std::string& input)
{
    const std::string date =
        readDate(toInt(match.group(1, input)), toInt(match.group(2, input)), toInt(match.group(3, input)));
    return date.empty() ? match.group(0, input) : date;
}

std::string readArticleDate(const Match& match, const std::string& input)
{
    const std::string date = readDate(toInt(match.group(2, input)), toInt(match.group(3, input)), -1);
    return date.empty() ? match.group(0, input) : match.group(1, input) + " " + date;
}

std::string readTimeMatch(const Match& match, const std::string& input)
{
    std::string hoursText = match.group(1, input), minutesText = match.group(2, input);
    if (hoursText.empty()) {
        hoursText = match.group(3, input);
        minutesText = match.group(4, input);
    }
    const int hours = toInt(hoursText);
    // "24 h" is a whole day ("ouvert 24 h sur 24"), read as "23 h" is; no
    // clock shows 24:00 or 24h30.
    const bool wholeDay = hours == 24 && !match.group(1, input).empty() && minutesText.empty();
    if (hours > 23 && !wholeDay)
        return match.group(0, input);
    int minutes = 0;
    if (!minutesText.empty()) {
        minutes = toInt(minutesText);
        if (minutes > 59)
            return match.group(0, input);
    }
    std::string words = hours == 1 ? std::string("une") : readNumber(hours, "cardinal");
    words += hours == 1 ? " heure " : " heures ";
    if (minutes > 0)
        words += " " + readNumber(minutes, "cardinal");
    return words;
}

std::string readTimes(const std::string& text)
{
    // Times are read before lone letters are named, but after web addresses
    // are spelled out: an "h" followed by "t t p" is the start of a spelled
    // "http", not an hour mark.
    static const Regex* const time = getCachedRegex(
        "\\b(\\d{1,2})\\s?h(?!\\st\\st\\sp\\b)\\s?(\\d{2})?\\b|\\b(\\d{1,2}):(\\d{2})\\b", "");
    return replaceEach(*time, text, readTimeMatch);
}

std::string readPhoneMatch(const Match& match, const std::string& input)
{
    const std::string whole = match.group(0, input);
    const size_t first = whole.find_first_not_of(" \t\r\n");
    const bool international = first != std::string::npos && whole[first] == '+';

    std::string numberPart = whole;
    std::string extension;
    boost::match_results<std::string::const_iterator> found;
    if (boost::regex_search(whole.cbegin(), whole.cend(), found, *extensionPattern())) {
        extension = found[2].str();
        numberPart = whole.substr(0, static_cast<size_t>(found[0].first - whole.cbegin()));
    }
    const std::string digits = replaceAll(*nonDigitPattern(), numberPart, "");
    if (!(digits.size() == 10 || (digits.size() == 11 && digits[0] == '1')))
        return whole;
    std::string out = international ? "plus " : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += digits[i];
    }
    if (!extension.empty()) {
        out += " poste";
        for (char c : extension) {
            out += ' ';
            out += c;
        }
    }
    return out;
}

// A French telephone number: "0" and a digit, then four pairs, or "+33" and
// a digit, then four pairs (no letter glued after it: an ASCII one or a Latin
// letter with an accent, lead bytes 0xC3-0xC5); read pair by pair, the zeros that lead a pair
// said ("01 23 45 67 89": zéro un, vingt-trois...). The pairs are written
// apart, so no later rule joins them.
std::string readFrenchPhoneMatch(const Match& match, const std::string& input)
{
    std::string out = match.group(1, input).empty() ? "0 " : "plus 33 ";
    const std::string first = match.group(1, input).empty() ? match.group(3, input) : match.group(2, input);
    out += first;
    for (int g = 5; g <= 8; ++g) {
        const std::string pair = match.group(g, input);
        out += ' ';
        if (pair[0] == '0') {
            out += "0 ";
            out += pair[1];
        } else {
            out += pair;
        }
    }
    return out;
}

std::string readPhoneNumbers(const std::string& text)
{
    static const Regex* const phone = getCachedRegex(
        "(?<![A-Za-z0-9_\\x80-\\xFF])(?<!\\d)(?:\\+?1[\\s\\-.]?)?(?:\\(\\s*\\d{3}\\s*\\)|\\d{3})[\\s\\-.]\\d{3}[\\s\\-.]"
        "\\d{4}(?:\\s*(?:\\#|x|ext\\.?|poste|poste:)\\s*\\d{1,6})?(?![A-Za-z0-9_\\x80-\\xFF])(?!\\d)",
        "i");
    extensionPattern();
    nonDigitPattern();
    // The separator between the pairs is the same all along (or none).
    static const Regex* const frenchPhone = getCachedRegex(
        "(?<![A-Za-z0-9_\\x80-\\xFF+])(?:(\\+33|0033) ?([1-9])|0([1-9]))([ .\\-]?)(\\d{2})\\4(\\d{2})\\4(\\d{2})\\4"
        "(\\d{2})(?![A-Za-z0-9_\\xC3-\\xC5])(?![.\\-]?\\d)",
        "");
    return replaceEach(*frenchPhone, replaceEach(*phone, text, readPhoneMatch), readFrenchPhoneMatch);
}

std::string readDates(const std::string& text)
{
    static const Regex* const iso = getCachedRegex("\\b(\\d{4})-(\\d{1,2})-(\\d{1,2})\\b", "");
    static const Regex* const slash = getCachedRegex("\\b(\\d{1,2})\\s*/\\s*(\\d{1,2})\\s*/\\s*(\\d{2,4})\\b", "");
    static const Regex* const article = getCachedRegex(
        "\\b(le|la|du|au|aux|en|dès|depuis|jusqu'au|jusqu'à|vers)\\s+(\\d{1,2})\\s*/\\s*(\\d{1,2})\\b"
        "(?!\\s*/\\s*\\d{2,4}\\b)",
        "i");
    // Day, month and year joined by points ("14.07.2024", "14.07.24": a year
    // of two digits only after a day and a month of two), not inside a
    // longer run of points and digits.
    static const Regex* const dotted = getCachedRegex(
        "(?<![\\d.])\\b(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})|(\\d{2})\\.(\\d{2})\\.(\\d{2}))\\b(?!\\.\\d)", "");
    std::string out = replaceEach(*iso, text, readIsoDate);
    out = replaceEach(*slash, out, readSlashDate);
    out = replaceEach(*dotted, out, [](const Match& match, const std::string& input) {
        const int at = match.group(1, input).empty() ? 4 : 1;
        const std::string date = readDate(toInt(match.group(at, input)), toInt(match.group(at + 1, input)),
                                          toInt(match.group(at + 2, input)));
        return date.empty() ? match.group(0, input) : date;
    });
    return replaceEach(*article, out, readArticleDate);
}

std::string denominatorWord(int denominator, int numerator)
{
    switch (denominator) {
    case 2: return numerator == 1 ? "demi" : "demis";
    case 3: return "tiers";
    case 4: return numerator == 1 ? "quart" : "quarts";
    default: break;
    }
    std::string word = readNumber(denominator, "ordinal");
    if (numerator > 1 && (word.empty() || word.back() != 's'))
        word += 's';
    return word;
}

std::string readFraction(int numerator, int denominator, bool spokenAsRatio)
{
    if (spokenAsRatio)
        return readNumber(numerator, "cardinal") + " sur " + readNumber(denominator, "cardinal");
    const std::string word = denominatorWord(denominator, numerator);
    if (numerator == 1 && denominator >= 2 && denominator <= 4)
        return "un " + word;
    return readNumber(numerator, "cardinal") + " " + word;
}

std::string readFractionMatch(bool spokenAsRatio, const Match& match, const std::string& input)
{
    static const std::vector<int> common = {2, 3, 4, 5, 6, 8, 10, 16, 20, 32, 100};
    const int numerator = toInt(match.group(1, input));
    const int denominator = toInt(match.group(2, input));
    if (denominator < 2 || denominator > 100 || numerator >= denominator)
        return match.group(0, input);
    for (int d : common)
        if (d == denominator)
            return readFraction(numerator, denominator, spokenAsRatio);
    if (numerator >= 1 && numerator <= 31 && denominator >= 1 && denominator <= 12)
        return match.group(0, input);  // may be a day and a month
    return readFraction(numerator, denominator, spokenAsRatio);
}

}  // namespace spellnet
