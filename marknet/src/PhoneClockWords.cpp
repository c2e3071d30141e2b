/*
 * Formats phone digits into spaced groups and gives the words of clock numbers. The phone readers
 * check the length, pick group sizes by prefix and leave the layout to groupDigits;
 * clockNumberWords works from tables alone.
 */
#include "PhoneClockWords.h"

#include "HebrewTables.h"

#include <initializer_list>

namespace marknet {

namespace {

// Digits separated by spaces inside a group, ", " between groups, " ," at the end.
std::string groupDigits(const std::string& digits, std::initializer_list<size_t> groups) {
    // The sizes must add up to the length of digits, since each is read in full. "0123456789" with
    // 3, 3, 4 gives "0 1 2, 3 4 5, 6 7 8 9 ,".
    std::string out;
    size_t pos = 0;
    size_t index = 0;
    for (size_t size : groups) {
        if (index++ > 0) out += ", ";
        for (size_t k = 0; k < size; ++k) {
            if (k > 0) out += ' ';
            out += digits[pos++];
        }
    }
    out += " ,";
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string readTenDigitPhone(const std::string& digits) {
    if (digits.size() != 10) return digits;
    if (startsWith(digits, "1800") || startsWith(digits, "1700") || startsWith(digits, "1900"))
        return groupDigits(digits, {4, 3, 3});
    return groupDigits(digits, {3, 3, 4});
}

std::string readNineDigitPhone(const std::string& digits) {
    if (digits.size() != 9) return digits;
    for (const char* area : {"02", "03", "04", "08", "09"})
        if (startsWith(digits, area)) return groupDigits(digits, {2, 3, 4});
    return groupDigits(digits, {3, 3, 3});
}

std::string clockNumberWords(int n) {
    using namespace tables;
    // Outside the tables: nothing to read rather than reading out of bounds.
    if (n < 0 || n > 99) return {};
    // 10 and 12 have words of their own and must be caught before the teens rule at the end. That
    // rule builds 17 from unit 7 and the suffix; 47 comes from tens 4, the connector and unit 7.
    if (n == 10) return kClockTen;
    if (n == 12) return kClockTwelve;
    if (n <= 9) return kClockUnits[n];
    if (n >= 20) {
        std::string words = kClockTens[n / 10];
        if (n % 10 != 0) {
            words += kClockConnector;
            words += kClockUnits[n % 10];
        }
        return words;
    }
    return std::string(kClockUnits[n - 10]) + kClockTeenSuffix;
}

}  // namespace marknet
