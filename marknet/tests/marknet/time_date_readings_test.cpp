/*
 * Pins down what the match callbacks make of times, durations, decimals, fractions, dates and
 * phone numbers. Each test pairs a callback with a pattern and sends its rows through
 * regexReplaceCallback by way of one helper. The callbacks get only the match, so a pattern's
 * groups and its callback have to be changed together. Values that make no valid time or date, or
 * do not fit an int, come back as written.
 */
#include "PhoneClockWords.h"
#include "TextOperations.h"
#include "TimeDateReadings.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

namespace {

struct Case {
    std::string input, expected;
};

// In these tables each input is one whole match, so a row that expects its input back shows that
// the callback returned the match itself and not an empty string.
void expectRows(const char* pattern, const RegexCallback& callback,
                std::initializer_list<Case> rows) {
    for (const auto& c : rows)
        EXPECT_EQ(regexReplaceCallback(c.input, pattern, callback), c.expected) << c.input;
}

}  // namespace

// The values decide the reading: 10:30 is a clock time, but an hour of 25 or a minute count of 75
// turns the pair into minutes and seconds. Hours above twelve are read on the twelve-hour clock,
// so 13 is read as one, and zero minutes are left out.
TEST(TimeDateReadings, ClockTimesInWordsOrAsMinutesAndSeconds) {
    expectRows(R"((\d+):(\d+))", onClockTimeMatch, {
        {"10:30", "עשר ושלושים דקות ,"},
        {"00:15", "חצות וחמש עשרה דקות ,"},
        {"12:00", "שתים עשרה ,"},
        {"13:05", "אחת וחמש דקות ,"},
        {"25:30", "25 דקות ועוד 30 שניות ,"},
        {"7:75", "7 דקות ועוד 75 שניות ,"},
        // Groups beyond the int range stay as written instead of throwing.
        {"99999999999:30", "99999999999:30"},
        {"10:99999999999", "10:99999999999"},
    });
}

// One bad end spoils the whole range: an hour of 25 or a minute of 60 leaves both times as
// written.
TEST(TimeDateReadings, TimeRanges) {
    expectRows(R"((\d{1,2}):(\d{2})-(\d{1,2}):(\d{2}))", onTimeRangeMatch, {
        {"10:00-12:30", "עשר עד שתים עשרה ושלושים ,"},
        {"0:00-1:00", "שתים עשרה עד אחת ,"},  // no midnight word in ranges
        {"9:00-25:00", "9:00-25:00"},
        {"9:60-10:00", "9:60-10:00"},
    });
}

// Parts that are zero are dropped, so 0:30:00 gives only the minutes. If all three are zero the
// seconds are kept, so that the result is not empty.
TEST(TimeDateReadings, DurationsKeepTheirDigits) {
    expectRows(R"((\d+):(\d{2}):(\d{2}))", onDurationMatch, {
        {"1:02:03", "1 שעות 2 דקות 3 שניות"},
        {"0:30:00", "30 דקות"},
        {"0:00:00", "0 שניות"},
        {"3000000000:00:05", "3000000000:00:05"},  // hours beyond the int range
    });
}

TEST(TimeDateReadings, DecimalsAndFractions) {
    // The digits after the point are kept as text, so 0.50 keeps its last zero. Only a part made
    // of zeros, as in 3.00, goes away together with the word for the point.
    expectRows(R"((\d+)\.(\d+))", onDecimalMatch, {
        {"3.14", "3 נקודה 14"},
        {"3.00", "3"},
        {"0.50", "0 נקודה 50"},
    });
    // The ready-made words depend on the digits as written and not on their value: 01/2 is not
    // read as a half and keeps its leading zero.
    expectRows(R"((\d+)/(\d+))", onFractionMatch, {
        {"1/2", "חצי"},
        {"1/3", "שליש"},
        {"1/4", "רבע"},
        {"2/3", "שני שלישים"},
        {"3/4", "שלושה רבעים"},
        {"5/40", "5 לוכסן 40"},
        {"01/2", "01 לוכסן 2"},
    });
}

TEST(TimeDateReadings, NumericDatesGainAMonthName) {
    // The day and month lose a leading zero, but the year keeps its digits, so 99 is not expanded.
    // A day of 32 or a month of 13 leaves the match unchanged.
    expectRows(R"((\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4}))", onFullDateMatch, {
        {"15.3.2024", "15 במרץ 2024 ,"},
        {"01-12-99", "1 בדצמבר 99 ,"},
        {"32.1.2024", "32.1.2024"},
        {"5.13.2024", "5.13.2024"},
    });
    expectRows(R"((\d{1,2})/(\d{1,2})(?![/\.]))", onDayMonthMatch, {
        {"05/03", "5 במרץ ,"},
        {"1/1", "1 בינואר ,"},
        {"31/12", "31 בדצמבר ,"},
        {"32/1", "32/1"},
        {"5/13", "5/13"},
        {"0/5", "0/5"},
    });
}

TEST(TimeDateReadings, PhoneNumbersAndDigitRuns) {
    // The expected texts come from the phone readers themselves, so these rows check which reader
    // is chosen and which digits it gets, not the wording. With the dashes removed, ten digits go
    // to one and nine to the other; 12-34-56 has six and stays.
    const std::string ten = readTenDigitPhone("0541234567");
    const std::string nine = readNineDigitPhone("031234567");
    expectRows(R"(\b\d{2,4}(?:-\d{2,4}){2,3}\b)", onDashedGroupsPhoneMatch, {
        {"054-123-4567", ten},
        {"03-123-4567", nine},
        {"12-34-56", "12-34-56"},
    });
    expectRows(R"(\b\d{2,3}-\d{7}\b)", onAreaCodePhoneMatch, {
        {"054-1234567", ten},
        {"03-1234567", nine},
    });
    expectRows(R"(\b1-\d{3}-\d{3}-\d{3}\b)", onDashedOneTenDigitMatch, {
        {"1-800-123-456", readTenDigitPhone("1800123456")},
    });
    expectRows(R"(\b[01]\d{9}\b)", onTenDigitPhoneMatch, {{"0541234567", ten}});
    expectRows(R"(\b\d{9}\b)", onNineDigitPhoneMatch, {{"031234567", nine}});
    // The plus may stand at either end, as it can change sides in right-to-left text. Both forms
    // give the same reading, with dashes and spaces dropped.
    expectRows(R"(\+\d[\d\s\-]{6,17}\d|\d[\d\s\-]{6,17}\d\+)", onInternationalPhoneMatch, {
        {"+972-3-1234567", " , פלוס 9 7 2 3 1 2 3 4 5 6 7 , "},
        {"972 3 1234567+", " , פלוס 9 7 2 3 1 2 3 4 5 6 7 , "},
    });
    expectRows(R"(\b\d{10,}\b)", onLongDigitRunMatch, {
        {"12345678901", ", 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1,"},
    });
}
