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
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandShortYears(replaceNumericDates(c.input)), c.expected) << c.input;
}

TEST(NumericDates, ThroughTheNormaliser) {
    const Case cases[] = {
        {"5/1", "חמישי בינואר ,"},
        {"15.3.2024", "חמש עשר במרץ 2024 ,"},
        {"3/4", "שלישי באפריל ,"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeHebrew(c.input), c.expected) << c.input;
}
