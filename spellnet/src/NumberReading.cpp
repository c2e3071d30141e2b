/*
 * Spells numbers as French words and turns roman numerals into integers. A cardinal is cut into
 * groups from the largest scale down; each group passes through the below-thousand, below-hundred
 * and below-twenty steps, which throw std::out_of_range outside their range, so a caller reduces
 * the value first. Ordinals are made by altering the end of the finished cardinal. Decimal texts
 * have the two sides of the mark read separately and joined by "virgule".
 */
#include "NumberReading.h"

#include <map>
#include <stdexcept>

namespace spellnet {
namespace {

// The index is the value. The table ends at 16 because 17 to 19 are composed from "dix-" and a
// unit.
const char* const kUnits[17] = {"zéro", "un",   "deux",  "trois",  "quatre",   "cinq",   "six",
                                "sept", "huit", "neuf",  "dix",    "onze",     "douze",  "treize",
                                "quatorze", "quinze", "seize"};

struct Scale {
    uint64_t divisor;
    const char* singular;
    const char* plural;
    bool thousand;
};

// Must stay in descending order: each row divides what the row before left over. With 1000 first,
// a million would give a group of 1000, which readBelowThousand rejects by throwing.
const Scale kScales[6] = {
    {1000000000000000000ull, "trillion", "trillions", false},
    {1000000000000000ull, "billiard", "billiards", false},
    {1000000000000ull, "billion", "billions", false},
    {1000000000ull, "milliard", "milliards", false},
    {1000000ull, "million", "millions", false},
    {1000ull, "mille", "mille", true},
};

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first because the unsigned subtraction would wrap for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string tensWord(int t)
{
    switch (t) {
    case 2: return "vingt";
    case 3: return "trente";
    case 4: return "quarante";
    case 5: return "cinquante";
    case 6: return "soixante";
    default: return "";
    }
}

std::string readBelowTwenty(int n)
{
    if (n < 0 || n > 19)
        throw std::out_of_range("readBelowTwenty");
    if (n <= 16)
        return kUnits[n];
    return std::string("dix-") + kUnits[n - 10];
}

std::string readBelowHundred(int n, bool plural)
{
    if (n < 0 || n > 99)
        throw std::out_of_range("readBelowHundred");
    if (n <= 19)
        return readBelowTwenty(n);
    // From 20 to 69 a unit of 1 is joined by "et" and the others by a hyphen: 21 is "vingt et un",
    // 22 "vingt-deux".
    const int t = n / 10, u = n % 10;
    if (t >= 2 && t <= 6) {
        if (u == 0)
            return tensWord(t);
        if (u == 1)
            return tensWord(t) + " et un";
        return tensWord(t) + "-" + kUnits[u];
    }
    // The seventies count on from soixante with 10 to 19: 75 has u = 5, so readBelowTwenty(15)
    // gives "soixante-quinze".
    if (t == 7) {
        if (u == 1)
            return "soixante et onze";
        return "soixante-" + readBelowTwenty(10 + u);
    }
    // Only a bare 80 that ends the number takes the "s": 80 is "quatre-vingts", but 80000 is
    // "quatre-vingt mille".
    if (t == 8) {
        if (u == 0)
            return plural ? "quatre-vingts" : "quatre-vingt";
        return std::string("quatre-vingt-") + kUnits[u];
    }
    return "quatre-vingt-" + readBelowTwenty(10 + u);
}

std::string readBelowThousand(int n, bool plural)
{
    if (n < 0 || n > 999)
        throw std::out_of_range("readBelowThousand");
    if (n == 0)
        return "";
    if (n <= 99)
        return readBelowHundred(n, plural);
    const int h = n / 100, r = n % 100;
    const std::string head = h == 1 ? std::string("cent") : std::string(kUnits[h]) + " cent";
    // "cent" stays without "s" when anything follows, while the flag passes on to the tens: 280
    // gives "deux cent quatre-vingts".
    if (r != 0)
        return head + " " + readBelowHundred(r, plural);
    if (h >= 2 && plural)
        return head + "s";
    return head;
}

std::string cardinalWords(uint64_t value)
{
    if (value == 0)
        return "zéro";
    std::string result;
    auto append = [&result](const std::string& group) {
        if (!result.empty())
            result += ' ';
        result += group;
    };
    // For 2001080 the rows give "deux millions", then "mille" without "un", and the remainder 80
    // adds "quatre-vingts".
    for (const Scale& scale : kScales) {
        const uint64_t q = value / scale.divisor;
        value %= scale.divisor;
        if (q == 0)
            continue;
        const int group = static_cast<int>(q);  // at most 18 for the top row, else below 1000
        if (scale.thousand)
            append(group == 1 ? std::string("mille") : readBelowThousand(group, false) + " mille");
        else if (group == 1)
            append(std::string("un ") + scale.singular);
        else
            append(readBelowThousand(group, false) + " " + scale.plural);
    }
    if (value != 0)
        append(readBelowThousand(static_cast<int>(value), true));
    return result;
}

namespace {

uint64_t magnitude(int64_t value)
{
    // Negating after the cast keeps the lowest int64_t defined: its magnitude, 2^63, does not fit
    // the signed type.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

std::string ordinalWords(int64_t value)
{
    if (value == 1)
        return "premier";
    std::string words = cardinalWords(magnitude(value));
    // The end-of-number plural of quatre-vingts and of the hundreds does not
    // stay before the ordinal ending: quatre-vingtième, deux centième.
    if (endsWith(words, "vingts") || endsWith(words, "cents"))
        words.pop_back();
    // The ending adapts to the last letter: quatre gives "quatrième", cinq "cinquième", neuf
    // "neuvième".
    const char last = words.back();
    if (last == 'e')
        words.pop_back();
    else if (last == 'q')
        words += 'u';
    else if (last == 'f')
        words.back() = 'v';
    return words + "ième";
}

std::string readNumber(int64_t value, const std::string& kind)
{
    if (kind == "ordinal")
        return ordinalWords(value);
    if (value < 0)
        return "moins " + cardinalWords(magnitude(value));
    return cardinalWords(static_cast<uint64_t>(value));
}

std::string readDecimal(const std::string& input)
{
    std::string text = input;
    for (char& c : text)
        if (c == ',')
            c = '.';
    // The sign is set aside as text because the integer part of "-0.5" is 0, which could not carry
    // it; the result is "moins zéro virgule cinq".
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.erase(0, 1);
    }
    const size_t dot = text.find('.');
    const std::string integerPart = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);

    std::string words;
    if (integerPart.empty()) {
        words = cardinalWords(0);
    } else {
        try {
            size_t used = 0;
            const long long v = std::stoll(integerPart, &used, 10);
            words = v < 0 ? "moins " + cardinalWords(magnitude(v)) : cardinalWords(static_cast<uint64_t>(v));
        } catch (const std::logic_error&) {
            // Beyond the signed 64-bit range (or not digits at all): the
            // characters one by one, digits by their names.
            for (char c : integerPart) {
                if (!words.empty())
                    words += ' ';
                words += c >= '0' && c <= '9' ? kUnits[c - '0'] : std::string(1, c);
            }
        }
    }
    if (negative)
        words = "moins " + words;
    // True for an empty fraction as well as for all zeros, so "3,00" reads "trois" and fraction[0]
    // below exists.
    if (fraction.find_first_not_of('0') == std::string::npos)
        return words;
    // A leading zero would vanish in a cardinal, so "3,05" becomes "trois virgule zéro cinq",
    // whereas "3,14" ends in "quatorze".
    if (fraction.size() > 3 || fraction[0] == '0') {
        words += " virgule";
        for (char c : fraction) {
            words += ' ';
            words += c >= '0' && c <= '9' ? kUnits[c - '0'] : std::string(1, c);
        }
        return words;
    }
    return words + " virgule " + cardinalWords(static_cast<uint64_t>(std::stoll(fraction, nullptr, 10)));
}

int64_t romanToInt(const std::string& input)
{
    static const std::map<char, int> values = {{'I', 1}, {'V', 5}, {'X', 10}, {'L', 50},
                                               {'C', 100}, {'D', 500}, {'M', 1000}};
    std::string text = input;
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return -1;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int64_t total = 0;
    int previous = 0;
    // Read from the right, a letter smaller than its right-hand neighbour is subtracted: XIV is 5,
    // minus 1, plus 10, giving 14.
    for (size_t i = text.size(); i-- > 0;) {
        const auto found = values.find(text[i]);
        if (found == values.end())
            return -1;
        if (found->second < previous)
            total -= found->second;
        else
            total += found->second;
        previous = found->second;
    }
    return total < 1 || total > 3999 ? -1 : total;
}

}  // namespace spellnet
