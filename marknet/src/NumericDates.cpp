#include "NumericDates.h"

#include "NormaliserTables.h"
#include "TextOperations.h"
#include "TimeDateReadings.h"

#include <string_view>

namespace marknet {

namespace {

// A date's numbers stand apart from other digits: "2003-02-24" holds the
// pattern "03-02-24" and "5/123" the pattern "5/12", neither of them a date
// of its own. Such a match stays as written.
RegexCallback apartFromDigits(std::string (*onDate)(const std::smatch&)) {
    return [onDate](const std::smatch& match) {
        const bool digitBefore =
            match.position(0) > 0 && isAsciiDigit(static_cast<unsigned char>(*(match[0].first - 1)));
        const bool digitAfter =
            match.suffix().length() > 0 && isAsciiDigit(static_cast<unsigned char>(*match[0].second));
        return digitBefore || digitAfter ? match.str(0) : onDate(match);
    };
}

}  // namespace

std::string replaceNumericDates(const std::string& text) {
    std::string out = regexReplaceCallback(
        text, R"((\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4}))", apartFromDigits(onFullDateMatch));
    return regexReplaceCallback(out, R"((\d{1,2})/(\d{1,2})(?![/\.]))", apartFromDigits(onDayMonthMatch));
}

// The day stands apart from digits before it, as in the date patterns.
std::string expandShortYears(const std::string& text) {
    std::string out = regexReplaceFormat(text, R"((^|\D)(\d{1,2}-\d{1,2}-)24\b)", "$01$022024");
    return regexReplaceFormat(out, R"((^|\D)(\d{1,2}-\d{1,2}-)25\b)", "$01$022025");
}

// A day number (1 to 31, written without a leading zero) in front of a month
// name, only spaces between, becomes the day's word. The number must be a
// whole run of digits, so a replacement, which holds no digits, never makes
// or breaks another match: one pass left to right gives what a pass per month
// and day in turn gives, in time linear in the text.
std::string replaceDayMonthNumbers(const std::string& text) {
    const size_t n = text.size();
    std::string out;
    out.reserve(n);
    size_t copied = 0;
    size_t p = 0;
    while (p < n) {
        if (!isAsciiDigit(static_cast<unsigned char>(text[p]))) {
            ++p;
            continue;
        }
        const size_t runStart = p;
        while (p < n && isAsciiDigit(static_cast<unsigned char>(text[p]))) ++p;
        const size_t runLength = p - runStart;
        if (runLength > 2 || text[runStart] == '0' || p == n) continue;
        const int day = runLength == 1 ? text[runStart] - '0' : (text[runStart] - '0') * 10 + (text[p - 1] - '0');
        if (day > 31) continue;
        size_t j = p;
        while (j < n && text[j] == ' ') ++j;
        if (j == n) continue;
        for (const char* month : tables::kMonthNames) {
            const std::string_view name = month;
            if (text.compare(j, name.size(), name) != 0) continue;
            out.append(text, copied, runStart - copied);
            out += tables::kDayWords[day - 1];
            out += ' ';
            out += name;
            p = copied = j + name.size();
            break;
        }
    }
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace marknet
