/*
 * Pins the passes that rewrite digit patterns: digit strings, phone numbers, durations, clock
 * times, fractions and decimals. The passes are first called one at a time, then through
 * normalizeHebrew, where their order decides which one claims an input that fits several.
 */
#include "HebrewNormaliser.h"
#include "NumericPatterns.h"
#include "PhoneClockWords.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

namespace {
struct Case {
    std::string input, expected;
};
}  // namespace

// Six digits are spelt between commas, but 123000 stays a number. A shorter string is spelt only
// with a leading zero and more than one digit: 007 is, 0 is not. A neighbouring letter or
// underscore prevents it.
TEST(NumericPatterns, StandaloneDigitStrings) {
    const Case cases[] = {
        {"123456", ", 1, 2, 3, 4, 5, 6,"},
        {"קוד 123456.", "קוד , 1, 2, 3, 4, 5, 6,."},
        {"123000", "123000"},
        {"1234567", "1234567"},
        {"007", "0 0 7"},
        {"0", "0"},
        {"070a", "070a"},
        {"a070", "a070"},
        {"_070", "_070"},
        {"ב070", "ב070"},
        {"050 1234567", "050 1234567"},
        {"050,1", "050,1"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(spellDigitStrings(c.input), c.expected) << c.input;
}

TEST(NumericPatterns, PatternPasses) {
    // The expected phone readings come from the readers themselves, so these cases check only
    // which dash patterns match and that the dashes are removed before reading.
    const std::string ten = readTenDigitPhone("0541234567");
    const std::string nine = readNineDigitPhone("031234567");
    const Case phones[] = {
        {"054-1234567", ten},
        {"054-123-4567", ten},
        {"03-123-4567", nine},
        {"031234567", nine},
        {"1-800-123-456", readTenDigitPhone("1800123456")},
        {"12-34-56", "12-34-56"},
    };
    for (const auto& c : phones) EXPECT_EQ(replacePhoneNumbers(c.input), c.expected) << c.input;
    EXPECT_EQ(replaceDurations("1:02:03"), "1 שעות 2 דקות 3 שניות");
    // A single time ends with the word for minutes, while a range leaves it out.
    EXPECT_EQ(replaceClockTimes("10:30"), "עשר ושלושים דקות ,");
    EXPECT_EQ(replaceClockTimes("10:00-12:30"), "עשר עד שתים עשרה ושלושים ,");
    EXPECT_EQ(replaceFractions("5/40"), "5 לוכסן 40");
    EXPECT_EQ(replaceDecimals("3.14"), "3 נקודה 14");
}

// A slash pair is a date only if it can be one: 3/4 is the third of April, but 40 is no month, so
// 5/40 is left for the fraction pass.
TEST(NumericPatterns, OrderOfThePassesInTheNormaliser) {
    const Case cases[] = {
        // Ten or more digits are spelt before the phone patterns see them.
        {"0541234567", ", 0, 5, 4, 1, 2, 3, 4, 5, 6, 7,"},
        {"1:02:03", "1 שעות 2 דקות 3 שניות"},  // durations before clock times
        {"10:00-12:30", "עשר עד שתים עשרה ושלושים ,"},
        {"3/4", "שלישי באפריל ,"},  // dates before fractions
        {"5/40", "5 לוכסן 40"},
        {"3.14", "3 נקודה 14"},
        {"007", "0 0 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeHebrew(c.input), c.expected) << c.input;
}
