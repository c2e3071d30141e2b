/*
 * Finds digit shapes with regular expressions and hands each match to a callback that supplies the
 * reading; spellDigitStrings instead scans the bytes by hand. Wider shapes have to go before the
 * narrower ones they contain, both within a function and between functions, since a narrow pattern
 * would match part of a wide one.
 */
#include "NumericPatterns.h"

#include "TextOperations.h"
#include "TimeDateReadings.h"

#include <algorithm>

namespace marknet {
namespace {

bool isDigitByte(char c) {
    return isAsciiDigit(static_cast<unsigned char>(c));
}

bool isLetterByte(char c) {
    return isAsciiLetter(static_cast<unsigned char>(c));
}

}  // namespace

std::string replacePhoneNumbers(const std::string& text) {
    // Must come first: on 1-ddd-ddd-ddd the dashed-groups pattern below would match from the
    // second group on and leave the leading 1 behind.
    std::string out = regexReplaceCallback(text, R"(\b1-\d{3}-\d{3}-\d{3}\b)", onDashedOneTenDigitMatch);
    out = regexReplaceCallback(out, R"(\b[01]\d{9}\b)", onTenDigitPhoneMatch);
    out = regexReplaceCallback(out, R"(\b\d{2,4}(?:-\d{2,4}){2,3}\b)", onDashedGroupsPhoneMatch);
    out = regexReplaceCallback(out, R"(\b\d{2,3}-\d{7}\b)", onAreaCodePhoneMatch);
    return regexReplaceCallback(out, R"(\b\d{9}\b)", onNineDigitPhoneMatch);
}

// Has to run before replaceClockTimes, whose second pattern would match the 1:02 of 1:02:03.
std::string replaceDurations(const std::string& text) {
    return regexReplaceCallback(text, R"((\d+):(\d{2}):(\d{2}))", onDurationMatch);
}

std::string replaceClockTimes(const std::string& text) {
    // Ranges go first, or 10:30-11:45 would be taken as two separate times.
    std::string out =
        regexReplaceCallback(text, R"((\d{1,2}):(\d{2})-(\d{1,2}):(\d{2}))", onTimeRangeMatch);
    return regexReplaceCallback(out, R"((\d+):(\d+))", onClockTimeMatch);
}

std::string replaceFractions(const std::string& text) {
    // Any digits around a slash match, so a date such as 5/12 has to be replaced earlier.
    return regexReplaceCallback(text, R"((\d+)/(\d+))", onFractionMatch);
}

std::string replaceDecimals(const std::string& text) {
    return regexReplaceCallback(text, R"((\d+)\.(\d+))", onDecimalMatch);
}

std::string spellDigitStrings(const std::string& text) {
    const size_t n = text.size();
    std::string out;
    out.reserve(n + n / 4);
    size_t i = 0;
    while (i < n) {
        if (!isDigitByte(text[i])) {
            const size_t len = std::min<size_t>(std::max(1, utf8SequenceLength(text, i)), n - i);
            out.append(text, i, len);
            i += len;
            continue;
        }
        const size_t c = i;
        while (i < n && isDigitByte(text[i])) ++i;
        const bool before = c == 0 || (!isDigitByte(text[c - 1]) && !isLetterByte(text[c - 1]) &&
                                       text[c - 1] != '_' &&
                                       (c < 2 || !isHebrewLetterAt(text, c - 2)));
        const bool after = i == n || (!isLetterByte(text[i]) && text[i] != '_' &&
                                      !isHebrewLetterAt(text, i));
        // A run followed by a comma or space and then a digit is left as it is; only the right
        // side is tested.
        const bool group = i < n && (text[i] == ',' || text[i] == ' ') && i + 1 < n &&
                           isDigitByte(text[i + 1]);
        const size_t len = i - c;
        // "007" becomes "0 0 7"; six digits with a leading zero also end here and not in the
        // branch below.
        if (before && after && !group && len >= 2 && text[c] == '0') {
            for (size_t k = c; k < i; ++k) {
                if (k > c) out += ' ';
                out += text[k];
            }
        } else if (before && after && !group && len == 6 && text.compare(c + 3, 3, "000") != 0) {
            // "123456" becomes ", 1, 2, 3, 4, 5, 6,", while 123000 stays a plain number.
            out += ", ";
            for (size_t k = c; k < i; ++k) {
                out += text[k];
                out += ',';
                if (k + 1 < i) out += ' ';
            }
        } else {
            out.append(text, c, len);
        }
    }
    return out;
}

}  // namespace marknet
