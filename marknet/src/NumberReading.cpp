/*
 * Scans text for numbers in digits and puts Hebrew words in their place. readNumbers does the
 * scanning and decides what counts as a number on its own, numberToHebrewWords splits the value
 * into billions, millions, thousands and the rest, and smaller helpers word each group of up to
 * three digits. joinWithVav strings the groups together. The words are built unpointed and pass
 * through pointNumberWords just before they are written out.
 */
#include "NumberReading.h"

#include "HebrewTables.h"
#include "PointedNumberWords.h"
#include "TextOperations.h"

#include <limits>
#include <optional>

namespace marknet {

namespace {

using namespace tables;

constexpr long long kBillionValue = 1000000000LL;
constexpr long long kMillionValue = 1000000LL;
constexpr long long kThousandValue = 1000LL;

bool isWordByte(unsigned char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '_';
}

// Decimal digits (leading zeros allowed) as a signed 64-bit value; nothing
// when the value does not fit.
std::optional<long long> parseDigits(const std::string& text, size_t begin, size_t end) {
    long long value = 0;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    for (size_t i = begin; i < end; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. With 922337203685477580 so
        // far, a 7 still fits and an 8 is refused.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string hundredsWord(int h) {
    if (h == 1) return kHundred;
    if (h == 2) return kTwoHundred;
    return std::string(kFeminineUnits[h]) + " " + kHundreds;
}

// belowHundred chooses the gender of the last two digits; the hundreds are the same for both. For
// 345 the last part already holds a connector between 40 and 5, so joinWithVav puts only a space
// after the hundreds. n must not exceed 999.
template <typename BelowHundred>
std::string belowThousand(int n, BelowHundred belowHundred) {
    if (n < 100) return belowHundred(n);
    const std::string hundreds = hundredsWord(n / 100);
    if (n % 100 == 0) return hundreds;
    return joinWithVav(hundreds, belowHundred(n % 100));
}

// For 20 to 99: 47 takes kTens[4], the connector and units[7], while 40 takes the tens word alone.
std::string tensWithUnit(int n, const char* const* units) {
    std::string words = kTens[n / 10];
    if (n % 10 != 0) {
        words += kVavConnector;
        words += units[n % 10];
    }
    return words;
}

}  // namespace

std::string joinWithVav(const std::string& left, const std::string& right) {
    if (left.empty()) return right;
    if (right.empty()) return left;
    if (right.find(kVavConnector) != std::string::npos) return left + " " + right;
    return left + kVavConnector + right;
}

std::string feminineBelowHundred(int n) {
    if (n <= 0) return {};
    if (n <= 9) return kFeminineUnits[n];
    if (n == 10) return kFeminineTen;
    // 12 has its own word, so it must be caught before the teens rule, which builds 17 from unit 7
    // and the masculine ten.
    if (n == 12) return kFeminineTwelve;
    if (n <= 19) return std::string(kFeminineUnits[n - 10]) + " " + kMasculineTen;
    return tensWithUnit(n, kFeminineUnits);
}

std::string masculineBelowHundred(int n) {
    if (n <= 0) return {};
    if (n <= 9) return kMasculineUnits[n];
    if (n == 10) return kMasculineTen;
    if (n == 12) return kMasculineTwelve;
    if (n <= 19) return std::string(kMasculineTeens[n - 10]) + kMasculineTeenSuffix;
    return tensWithUnit(n, kMasculineUnits);
}

// Below 10 the index n - 10 would be negative, so numberToHebrewWords handles counts up to 10
// itself.
std::string thousandsCountWords(int n) {
    if (n == 12) return kMasculineTwelve;
    if (n <= 19) return std::string(kMasculineTeens[n - 10]) + kMasculineTeenSuffix;
    return tensWithUnit(n, kMasculineUnits);
}

std::string feminineBelowThousand(int n) {
    return belowThousand(n, feminineBelowHundred);
}

std::string masculineBelowThousand(int n) {
    return belowThousand(n, masculineBelowHundred);
}

std::string numberToHebrewWords(long long n) {
    if (n == 0) return kFeminineUnits[0];
    // -n would overflow for the most negative value; readNumbers cannot produce it, since
    // parseDigits stops at the largest positive one.
    if (n < 0) return kMinusWord + numberToHebrewWords(-n);
    std::string result;
    if (n >= kBillionValue) {
        // c can reach 9223372036 and so stays 64-bit; above 999 the count is itself worded by a
        // recursive call, as in 5000 billions.
        const long long c = n / kBillionValue;
        std::string group;
        if (c == 1)
            group = kBillion;
        else if (c == 2)
            group = kTwoBillion;
        else if (c <= 999)
            group = masculineBelowThousand(static_cast<int>(c)) + kBillionSpaced;
        else
            group = numberToHebrewWords(c) + kBillionSpaced;
        result = joinWithVav(result, group);
        n %= kBillionValue;
    }
    if (n >= kMillionValue) {
        // n is below a billion here, so c is at most 999 and fits masculineBelowThousand.
        const int c = static_cast<int>(n / kMillionValue);
        std::string group;
        if (c == 1)
            group = kMillion;
        else if (c == 2)
            group = kTwoMillion;
        else
            group = masculineBelowThousand(c) + kMillionSpaced;
        result = joinWithVav(result, group);
        n -= c * kMillionValue;
    }
    if (n >= kThousandValue) {
        // Counts 3 to 10 use construct forms with kThousandsSpaced, larger ones kThousandSpaced.
        // 2045 gives kTwoThousand and leaves 45, which is joined below.
        const int c = static_cast<int>(n / kThousandValue);
        std::string group;
        if (c == 1)
            group = kThousand;
        else if (c == 2)
            group = kTwoThousand;
        else if (c <= 10)
            group = std::string(kConstructThousands[c]) + kThousandsSpaced;
        else if (c <= 99)
            group = thousandsCountWords(c) + kThousandSpaced;
        else
            group = masculineBelowThousand(c) + kThousandSpaced;
        result = joinWithVav(result, group);
        n -= c * kThousandValue;
    }
    if (n > 0) result = joinWithVav(result, feminineBelowThousand(static_cast<int>(n)));
    return result;
}

namespace {

// Whether the text before `p`, spaces aside, ends in a digit: a "-" there is
// no sign but the dash between two numbers ("5-3", "10 -20").
bool numberBefore(const std::string& text, size_t p) {
    while (p > 0 && text[p - 1] == ' ') --p;
    return p > 0 && isAsciiDigit(static_cast<unsigned char>(text[p - 1]));
}

}  // namespace

std::string readNumbers(const std::string& text) {
    const size_t length = text.size();
    auto byteAt = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    std::string out;
    out.reserve(length + length / 2);
    size_t p = 0;
    while (p < length) {
        const unsigned char c = byteAt(p);
        if (c == '[' && p + 3 <= length) {
            // Override markup is copied whole, so digits inside it are not read. If its middle or
            // end is not found, the bracket is treated as ordinary text.
            const size_t a = text.find(kOverrideMiddle, p);
            if (a != std::string::npos) {
                const size_t b = text.find(kOverrideEnd, a + 3);
                if (b != std::string::npos) {
                    out.append(text, p, b + 2 - p);
                    p = b + 2;
                    continue;
                }
            }
        }
        const bool sign = c == '-' && p + 1 < length && isAsciiDigit(byteAt(p + 1)) && !numberBefore(text, p);
        if (!isAsciiDigit(c) && !sign) {
            const size_t step =
                std::min(static_cast<size_t>(utf8SequenceLength(text, p)), length - p);
            out.append(text, p, step);
            p += step;
            continue;
        }
        const size_t q = sign ? p + 1 : p;
        size_t e = q;
        while (e < length && isAsciiDigit(byteAt(e))) ++e;
        size_t t = e;
        size_t fractionBegin = 0, fractionEnd = 0;
        // A separator counts only with a digit after it: "3.14" is one number, but the dot of "3."
        // stays punctuation.
        if (e < length && (byteAt(e) == '.' || byteAt(e) == ',') && e + 1 < length &&
            isAsciiDigit(byteAt(e + 1))) {
            fractionBegin = e + 1;
            fractionEnd = fractionBegin;
            while (fractionEnd < length && isAsciiDigit(byteAt(fractionEnd))) ++fractionEnd;
            t = fractionEnd;
        }
        // A Hebrew letter takes two bytes in UTF-8, hence the look two bytes back.
        const bool leftFree =
            p == 0 || (!isWordByte(byteAt(p - 1)) && (p < 2 || !isHebrewLetterAt(text, p - 2)));
        const bool rightFree =
            t == length || (!isWordByte(byteAt(t)) && !isHebrewLetterAt(text, t));
        const std::optional<long long> value =
            leftFree && rightFree ? parseDigits(text, q, e) : std::nullopt;
        if (!value) {
            // Copies the whole match, fraction included, so that its tail is not picked up as a
            // new number.
            out.append(text, p, t - p);
            p = t;
            continue;
        }
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += pointNumberWords(numberToHebrewWords(sign ? -*value : *value));
        if (fractionEnd > fractionBegin) {
            out += kPointWord;
            // Fraction digits are read one by one, so the zero in "3.05" is heard.
            for (size_t i = fractionBegin; i < fractionEnd; ++i) {
                out += ' ';
                out += pointNumberWords(numberToHebrewWords(text[i] - '0'));
            }
        }
        if (t < length && byteAt(t) != ' ') out += ' ';
        p = t;
    }
    return out;
}

}  // namespace marknet
