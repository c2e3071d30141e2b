#include "NumericDates.h"

#include "NormaliserTables.h"
#include "TextOperations.h"
#include "TimeDateReadings.h"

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

std::string replaceDayMonthNumbers(const std::string& text) {
    std::string out = text;
    for (const char* month : tables::kMonthNames) {
        const std::string name = month;
        for (int day = 1; day <= 31; ++day) {
            const std::string key = intToString(day);
            const std::string replacement = std::string(tables::kDayWords[day - 1]) + " " + name;
            size_t pos = 0;
            while (pos + key.size() <= out.size()) {
                const size_t v = out.find(key, pos);
                if (v == std::string::npos) break;
                if (v > 0 && isAsciiDigit(static_cast<unsigned char>(out[v - 1]))) {
                    pos = v + 1;
                    continue;
                }
                size_t j = v + key.size();
                if (j == out.size() || isAsciiDigit(static_cast<unsigned char>(out[j]))) {
                    pos = v + 1;
                    continue;
                }
                while (j < out.size() && out[j] == ' ') ++j;
                if (j == out.size() || out.compare(j, name.size(), name) != 0) {
                    pos = v + 1;
                    continue;
                }
                out.replace(v, j + name.size() - v, replacement);
                pos = v + replacement.size();
            }
        }
    }
    return out;
}

}  // namespace marknet
