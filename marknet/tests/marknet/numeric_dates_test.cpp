#include "HebrewNormaliser.h"
#include "NumericDates.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

namespace {
struct Case {
    std::string input, expected;
};
}  // namespace

TEST(NumericDates, DayNumberBeforeMonthNameBecomesDayWord) {
    const Case cases[] = {
        {"5 בינואר", "חמישי בינואר"},
        {"5בינואר", "חמישי בינואר"},
        {"5  בינואר", "חמישי בינואר"},
        {"15 במרץ 2024", "חמש עשר במרץ 2024"},
        {"31 בדצמבר", "שלושים ואחד בדצמבר"},
        {"22 במאי, 1 ביוני", "עשרים ושניים במאי, ראשון ביוני"},
        {"115 במרץ", "115 במרץ"},
        {"32 בינואר", "32 בינואר"},
        {"5 ינואר", "5 ינואר"},
        {"5\tבינואר", "5\tבינואר"},  // only spaces may stand between
        {"5", "5"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceDayMonthNumbers(c.input), c.expected) << c.input;
}

TEST(NumericDates, DatesAndShortYears) {
    const Case cases[] = {
        {"32-1-24", "32-1-2024"},
        {"12-31-25", "12-31-2025"},
        {"1-1-24", "1 בינואר 24 ,"},  // the date is read before the year rule
        {"3/4", "3 באפריל ,"},
        {"5/40", "5/40"},
        {"1/2/", "1/2/"},
        // A date stands apart from other digits: a pattern found inside a longer
        // run of digits is no date, and its year is not written in full (the
        // year 2003 once lost a digit, the day 24 became 2024, 67 the month 6).
        {"2003-02-24", "2003-02-24"},
        {"1999-01-24", "1999-01-24"},
        {"1984-11-25", "1984-11-25"},
        {"2002/12/20", "2002/12/20"},
        {"1.2.20031", "1.2.20031"},
        {"5/123", "5/123"},
        {"24/67/21", "24/67/21"},
        {"1/1/65536", "1/1/65536"},
        {"24-02-2003", "24 בפברואר 2003 ,"},
        {"x5/1 (3/4)", "x5 בינואר , (3 באפריל ,)"},
        {"a1-1-24", "a1 בינואר 24 ,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandShortYears(replaceNumericDates(c.input)), c.expected) << c.input;
}

TEST(NumericDates, ThroughTheNormaliser) {
    const Case cases[] = {
        {"5/1", "חמישי בינואר ,"},
        {"15.3.2024", "חמש עשר במרץ 2024 ,"},
        {"3/4", "שלישי באפריל ,"},
        {"2003-02-24", "2003-0 2-24"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeHebrew(c.input), c.expected) << c.input;
}
