/*
 * Turns one regex match at a time into the text that replaces it. Captured clock, duration and
 * date numbers go through toInt first, and a match that does not convert comes back as
 * match.str(0), so the text keeps its wording. The phone callbacks choose a reader by the number
 * of digits, after removing dashes where the match can hold them. The clock callbacks share
 * hourWord and clockNumberWords, and the fraction table is the one piece of state kept between
 * calls.
 */
#include "TimeDateReadings.h"

#include "NormaliserTables.h"
#include "PhoneClockWords.h"
#include "TextOperations.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

namespace marknet {
namespace {

// Decimal digits to int; false when the value does not fit (or is not a
// number), so the caller can keep the match as written.
bool toInt(const std::string& digits, int& value) {
    // from_chars stops at the first character it cannot use, so end == last is what rejects "12a".
    // An overflowing number fails through ec.
    const char* first = digits.data();
    const char* last = first + digits.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

std::string withoutDashes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '-') out += c;
    return out;
}

// Twelve-hour reading: 0 and 12 both give 12, 13 gives 1 and 23 gives 11.
std::string hourWord(int hour) {
    const int h = hour % 12;
    return clockNumberWords(h == 0 ? 12 : h);
}

// A full hour gets no minute part, so 14:00 is just the word for 2. Both arguments must already be
// range-checked.
std::string clockReading(int hour, int minute) {
    std::string out = hourWord(hour);
    if (minute > 0) out += std::string(" ") + tables::kAndPrefix + clockNumberWords(minute);
    return out;
}

// Bounds the month before it indexes kMonthNames. The day limit is 31 whatever the month.
bool validDayMonth(int day, int month) {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

const std::unordered_map<std::string, std::string>& fractionWords() {
    static const std::unordered_map<std::string, std::string> map = [] {
        std::unordered_map<std::string, std::string> m;
        // emplace keeps the first value when a key occurs twice in the table.
        for (const auto& p : tables::kFractionWords) m.emplace(p.key, p.value);
        return m;
    }();
    return map;
}

}  // namespace

// Spaces out the digits and skips all other characters: "+972-3" becomes kPlusWords followed by "9
// 7 2 3 , ".
std::string onInternationalPhoneMatch(const std::smatch& match) {
    std::string out = tables::kPlusWords;
    bool first = true;
    for (char c : match.str(0)) {
        if (!isAsciiDigit(static_cast<unsigned char>(c))) continue;
        if (!first) out += ' ';
        out += c;
        first = false;
    }
    return out + " , ";
}

// "123" becomes ", 1, 2, 3,".
std::string onLongDigitRunMatch(const std::smatch& match) {
    std::string out = ", ";
    const std::string run = match.str(0);
    for (size_t i = 0; i < run.size(); ++i) {
        if (i > 0) out += ", ";
        out += run[i];
    }
    return out + ",";
}

// The length is tested after the dashes are gone; any count other than ten leaves the match as
// written.
std::string onDashedOneTenDigitMatch(const std::smatch& match) {
    const std::string digits = withoutDashes(match.str(0));
    return digits.size() == 10 ? readTenDigitPhone(digits) : match.str(0);
}

std::string onTenDigitPhoneMatch(const std::smatch& match) {
    return readTenDigitPhone(match.str(0));
}

std::string onDashedGroupsPhoneMatch(const std::smatch& match) {
    const std::string digits = withoutDashes(match.str(0));
    if (digits.size() == 10) return readTenDigitPhone(digits);
    if (digits.size() == 9) return readNineDigitPhone(digits);
    return match.str(0);
}

std::string onAreaCodePhoneMatch(const std::smatch& match) {
    const std::string digits = withoutDashes(match.str(0));
    if (digits.size() == 9) return readNineDigitPhone(digits);
    if (digits.size() == 10) return readTenDigitPhone(digits);
    return match.str(0);
}

std::string onNineDigitPhoneMatch(const std::smatch& match) {
    return readNineDigitPhone(match.str(0));
}

std::string onDurationMatch(const std::smatch& match) {
    int h = 0, m = 0, s = 0;
    if (!toInt(match.str(1), h) || !toInt(match.str(2), m) || !toInt(match.str(3), s))
        return match.str(0);
    std::string out;
    // Zero parts are dropped and the space goes in only between parts, so 1:00:05 yields hours and
    // seconds alone.
    auto add = [&out](int value, const char* unit) {
        if (value <= 0) return;
        if (!out.empty()) out += ' ';
        out += intToString(value) + unit;
    };
    add(h, tables::kHoursUnit);
    add(m, tables::kMinutesUnit);
    add(s, tables::kSecondsUnit);
    // 0:00:00 adds no part at all, and would otherwise vanish from the text.
    return out.empty() ? std::string("0") + tables::kSecondsUnit : out;
}

std::string onTimeRangeMatch(const std::smatch& match) {
    int h1 = 0, m1 = 0, h2 = 0, m2 = 0;
    if (!toInt(match.str(1), h1) || !toInt(match.str(2), m1) || !toInt(match.str(3), h2) ||
        !toInt(match.str(4), m2))
        return match.str(0);
    // One bad side rejects the whole range; 9:00-25:00 stays as it is.
    if (h1 > 23 || m1 > 59 || h2 > 23 || m2 > 59) return match.str(0);
    return clockReading(h1, m1) + tables::kUntilWord + clockReading(h2, m2) + " ,";
}

std::string onClockTimeMatch(const std::smatch& match) {
    int h = 0, m = 0;
    if (!toInt(match.str(1), h) || !toInt(match.str(2), m)) return match.str(0);
    // Hour 0 takes the midnight word here, whereas clockReading reads it as twelve.
    if (h <= 23 && m <= 59) {
        const std::string hour = h == 0 ? std::string(tables::kMidnightWord) : hourWord(h);
        if (m > 0)
            return hour + " " + tables::kAndPrefix + clockNumberWords(m) +
                   tables::kClockMinutesWord + " ,";
        return hour + " ,";
    }
    // Values outside the clock are read as minutes and seconds, such as 45:05. The captured text
    // is used, which keeps the leading zero of "05".
    return match.str(1) + tables::kMinutesAndWord + match.str(2) + tables::kClockSecondsWord + " ,";
}

std::string onFractionMatch(const std::smatch& match) {
    const auto& words = fractionWords();
    auto it = words.find(match.str(0));
    if (it != words.end()) return it->second;
    return match.str(1) + tables::kSlashWord + match.str(2);
}

std::string onDecimalMatch(const std::smatch& match) {
    const std::string decimals = match.str(2);
    // Decimals made only of zeros are dropped: "3.00" becomes "3", while "3.50" keeps "50".
    if (decimals.find_first_not_of('0') == std::string::npos) return match.str(1);
    return match.str(1) + tables::kDecimalPointWord + decimals;
}

std::string onFullDateMatch(const std::smatch& match) {
    int d = 0, m = 0;
    if (!toInt(match.str(1), d) || !toInt(match.str(2), m) || !validDayMonth(d, m))
        return match.str(0);
    // Going through int strips leading zeros, so "05" is read as 5; the year is copied as written.
    return intToString(d) + " " + tables::kMonthNames[m - 1] + " " + match.str(3) + " ,";
}

std::string onDayMonthMatch(const std::smatch& match) {
    int d = 0, m = 0;
    if (!toInt(match.str(1), d) || !toInt(match.str(2), m) || !validDayMonth(d, m))
        return match.str(0);
    return intToString(d) + " " + tables::kMonthNames[m - 1] + " ,";
}

}  // namespace marknet
