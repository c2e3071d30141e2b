/*
 * Spells out e-mail addresses, web addresses, "@" handles and measuring units in French words.
 * readWebAddresses applies its expressions one after another, each to the result of the one
 * before, and squeezes the extra blanks that the spelled symbols bring. readUnits builds both its
 * expression and its lookup map from one table, so a new unit needs only a new row. The callbacks
 * get their text through the match groups.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "FrenchPasses.h"

namespace spellnet {
namespace {

// Matching ignores case, so one spelling per unit is enough. The order of rows does not decide
// which unit is tried first, since readUnits sorts a copy.
const std::vector<std::pair<std::string, std::string>>& unitTable()
{
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"km/h", "kilomètres-heure"}, {"km", "kilomètres"},        {"kg", "kilogrammes"},
        {"m²", "mètres carrés"},      {"m2", "mètres carrés"},     {"°C", "degrés Celsius"},
        {"°F", "degrés Fahrenheit"},  {"cm", "centimètres"},       {"mm", "millimètres"},
        {"ml", "millilitres"},        {"mg", "milligrammes"},      {"g", "grammes"},
        {"m", "mètres"},
    };
    return table;
}

// Marks that end a sentence rather than an address: kept after the spelled address.
const std::vector<std::string>& trailingMarks()
{
    static const std::vector<std::string> marks = {".", ",", ";", ":", "!", "?", ")", "]", "}",
                                                   "'", "\"", "«", "»", "…"};
    return marks;
}

// Must hold the same bytes as the host repeat in the web expression, since nextWebStart relies on
// one start standing for the whole run.
bool isDomainByte(unsigned char c) { return isAsciiAlnum(c) || c == '.' || c == '-'; }

bool startsWithHttp(const std::string& s, size_t p)
{
    static const std::string http = "http://", https = "https://";
    auto startsWith = [&](const std::string& prefix) {
        // p must not be greater than s.size(), or the subtraction wraps.
        if (s.size() - p < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if ((s[p + i] | 0x20) != prefix[i])
                return false;
        return true;
    };
    return startsWith(http) || startsWith(https);
}

bool isEmailNameByte(unsigned char c)
{
    return isAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

// Where an address written "name@host.tld" may begin: \b then a letter or digit.
size_t nextEmailStart(const std::string& s, size_t from, size_t searchStart)
{
    return firstInEachRun(
        s, from, searchStart, isEmailNameByte,
        [](const std::string& t, size_t p) {
            return isAsciiAlnum(static_cast<unsigned char>(t[p])) && wordBoundaryAt(t, p);
        },
        nullptr);
}

// Where a web address may begin: \b then host bytes, or \b then "http://" or
// "https://" (which the host's run cannot stand for).
size_t nextWebStart(const std::string& s, size_t from, size_t searchStart)
{
    return firstInEachRun(
        s, from, searchStart, isDomainByte, [](const std::string& t, size_t p) { return wordBoundaryAt(t, p); },
        [](const std::string& t, size_t p) { return wordBoundaryAt(t, p) && startsWithHttp(t, p); });
}

}  // namespace

// For use outside a bracket class, as "-" is not escaped. "km/h" becomes "km\/h", which still
// matches a plain slash.
std::string escapeRegex(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        switch (c) {
        case '$': case '(': case ')': case '*': case '+': case '.': case '/': case '?':
        case '[': case '\\': case ']': case '^': case '{': case '|': case '}':
            out += '\\';
            break;
        default:
            break;
        }
        out += c;
    }
    return out;
}

std::string spellAddressSymbols(const std::string& address)
{
    // None of the words put in contains a symbol of a later step, so no step rewrites what an
    // earlier one wrote. "a_b.fr" becomes "a_b point fr", then "a tiret bas b point fr".
    static const std::pair<const Regex*, const char*> steps[] = {
        {getCachedRegex("\\.", ""), " point "},
        {getCachedRegex("@", ""), " arobase "},
        {getCachedRegex("-", ""), " tiret "},
        {getCachedRegex("_", ""), " tiret bas "},
        {getCachedRegex("/", ""), " slash "},
        {getCachedRegex(":", ""), " deux points "},
        {getCachedRegex("=", ""), " égal "},
        {getCachedRegex("&", ""), " et "},
        {getCachedRegex("\\+", ""), " plus "},
        {getCachedRegex("#", ""), " dièse "},
        {getCachedRegex("\\?", ""), " point d'interrogation "},
    };
    std::string out = address;
    for (const auto& [regex, words] : steps)
        out = replaceAll(*regex, out, words);
    return out;
}

std::string spellAddress(const Match& match, const std::string& input)
{
    return spellAddressSymbols(match.group(0, input));
}

std::string readUrl(const Match& match, const std::string& input)
{
    static const Regex* const www = getCachedRegex("www\\.", "");
    static const Regex* const https = getCachedRegex("https://", "");
    static const Regex* const http = getCachedRegex("http://", "");
    std::string address = match.group(0, input);
    std::string tail;
    // The path part of a match runs up to white space and so can take in sentence marks. The list
    // is tried afresh after each removal because marks come in any order: "site.fr/a)." loses "."
    // and then ")", and inserting at the front makes the tail ")." again.
    for (bool moved = true; moved;) {
        moved = false;
        for (const std::string& mark : trailingMarks()) {
            if (address.size() >= mark.size() &&
                address.compare(address.size() - mark.size(), mark.size(), mark) == 0) {
                tail.insert(0, mark);
                address.erase(address.size() - mark.size());
                moved = true;
                break;
            }
        }
    }
    // These three must run before spellAddressSymbols, which would turn the dot and "://" into
    // words and leave them nothing to find.
    address = replaceAll(*www, address, "double v double v double v point ");
    address = replaceAll(*https, address, "h t t p s deux points slash slash ");
    address = replaceAll(*http, address, "h t t p deux points slash slash ");
    return spellAddressSymbols(address) + tail;
}

std::string readWebAddresses(const std::string& text)
{
    static const Regex* const email = getCachedRegex(
        "\\b[a-zA-Z0-9][a-zA-Z0-9._%+\\-]*[a-zA-Z0-9]@[a-zA-Z0-9][a-zA-Z0-9.\\-]*\\.[a-zA-Z]{2,}\\b", "");
    // The \b after the ending keeps "com" from matching inside "site.community".
    static const Regex* const web = getCachedRegex(
        "\\b(?:https?://|www\\.)?[a-zA-Z0-9.-]+\\.(?:com|org|net|edu|gov|fr|ca|qc|io|co|ai|app|dev|info|eu|uk|de|gr)"
        "\\b(?:[/?#][^\\s<>\"«»]*)?",
        "i");
    // The look-behind refuses an "@" glued to a word. A handle has at most 30 characters (1 + 28 +
    // 1) and cannot end in "." or "-", so the full stop after "@nom." stays outside.
    static const Regex* const handle =
        getCachedRegex("(?<![A-Za-z0-9_\\x80-\\xFF.+\\-])@([A-Za-z0-9_](?:[A-Za-z0-9_.\\-]{0,28}[A-Za-z0-9_])?)", "");
    // Addresses and handles all hold an "@": without one, only web addresses are sought.
    const bool hasAt = text.find('@') != std::string::npos;
    std::string out = hasAt ? replaceEachFrom(*email, text, nextEmailStart, spellAddress) : text;
    out = replaceEachFrom(*web, out, nextWebStart, readUrl);
    if (hasAt)
        out = replaceEach(*handle, out, spellAddress);
    return squeezeBlanks(out);
}

// The number stays in digits and one space is put before the words: "5KM" looks up "km" and gives
// "5 kilomètres". A unit not in the map is kept as written.
std::string readUnitMatch(const std::map<std::string, std::string>& units, const Match& match,
                          const std::string& input)
{
    const std::string unit = match.group(2, input);
    const auto found = units.find(normalizeNfcFold(unit));
    return match.group(1, input) + " " + (found != units.end() ? found->second : unit);
}

std::string readUnits(const std::string& text)
{
    auto table = unitTable();
    // Alternatives are tried from left to right, so longer units come before their own beginnings,
    // "km/h" before "km". Sizes are in bytes: "m²" counts three.
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::string alternation;
    std::map<std::string, std::string> units;
    for (const auto& [abbreviation, words] : table) {
        if (!alternation.empty())
            alternation += '|';
        alternation += escapeRegex(abbreviation);
    }
    // Keys are folded just as readUnitMatch folds the matched text, so "°C" is stored as "°c".
    for (const auto& [abbreviation, words] : unitTable())
        units[normalizeNfcFold(abbreviation)] = words;  // a later row wins
    // After the unit: white space, a mark, the end, or a closing quote (",
    // », ”, …; an apostrophe, ' or ’, only with no letter after it: "3 m'ont"
    // is no unit).
    const Regex* regex = getCachedRegex(
        "(\\d+(?:[.,]\\d+)?)[ ]?(" + alternation +
            ")(?=\\s|[.,;:!?)\"]|\\xC2\\xBB|\\xE2\\x80[\\x9D\\xA6]|(?:'|\\xE2\\x80\\x99)(?![A-Za-z\\x80-\\xFF])|$)",
        "i");
    // Holding `units` by reference works because replaceEach has made all its calls before it
    // returns.
    return replaceEach(*regex, text, [&units](const Match& m, const std::string& input) {
        return readUnitMatch(units, m, input);
    });
}

// Only group 1 is put back, so anything else the match covered is dropped; the same holds for
// spaceBeforeMark.
std::string spaceAfterMark(const Match& match, const std::string& input)
{
    return match.group(1, input) + " ";
}

std::string spaceBeforeMark(const Match& match, const std::string& input)
{
    return " " + match.group(1, input);
}

}  // namespace spellnet
