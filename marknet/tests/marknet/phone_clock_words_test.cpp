/*
 * Pins how bare phone digits are grouped for speech and how clock numbers are worded. Each phone
 * reader accepts one byte length, ten or nine, and returns other input unchanged; a reading has
 * commas between groups and ends in a space and a comma. The clock words cover 0 to 99.
 */
#include "PhoneClockWords.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

// The usual split is 3-3-4. The prefixes 1700, 1800 and 1900 are kept together and give 4-3-3;
// 1600 is not among them, so it is cut after 160.
TEST(PhoneClockWords, TenDigitPhonesInSpokenGroups) {
    struct Case {
        std::string digits, expected;
    } cases[] = {
        {"0541234567", "0 5 4, 1 2 3, 4 5 6 7 ,"},
        {"1700123456", "1 7 0 0, 1 2 3, 4 5 6 ,"},
        {"1800123456", "1 8 0 0, 1 2 3, 4 5 6 ,"},
        {"1900123456", "1 9 0 0, 1 2 3, 4 5 6 ,"},
        {"1600123456", "1 6 0, 0 1 2, 3 4 5 6 ,"},
        {"abcdefghij", "a b c, d e f, g h i j ,"},  // bytes are not tested
        {"054123456", "054123456"},                 // nine bytes: unchanged
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(readTenDigitPhone(c.digits), c.expected) << c.digits;
}

// The second digit chooses the split: 02, 03, 04, 08 and 09 give 2-3-4, while 051 gives 3-3-3.
TEST(PhoneClockWords, NineDigitPhonesInSpokenGroups) {
    struct Case {
        std::string digits, expected;
    } cases[] = {
        {"031234567", "0 3, 1 2 3, 4 5 6 7 ,"},
        {"021234567", "0 2, 1 2 3, 4 5 6 7 ,"},
        {"041234567", "0 4, 1 2 3, 4 5 6 7 ,"},
        {"081234567", "0 8, 1 2 3, 4 5 6 7 ,"},
        {"091234567", "0 9, 1 2 3, 4 5 6 7 ,"},
        {"051234567", "0 5 1, 2 3 4, 5 6 7 ,"},
        {"0541234567", "0541234567"},  // ten bytes: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(readNineDigitPhone(c.digits), c.expected) << c.digits;
}

// The 2 in 12 is "שתים", not the "שתיים" used for 2 alone, so 12 cannot be built from the word for
// 2. From 21 on, the unit follows the ten with a vav.
TEST(PhoneClockWords, ClockNumberWordsAreFeminine) {
    struct Case {
        int n;
        std::string expected;
    } cases[] = {
        {0, "אפס"},
        {1, "אחת"},
        {2, "שתיים"},
        {9, "תשע"},
        {10, "עשר"},
        {11, "אחת עשרה"},
        {12, "שתים עשרה"},
        {13, "שלוש עשרה"},
        // Six is written with a dagesh in each shin.
        {6, "\u05E9\u05BC\u05E9\u05BC"},
        {16, "\u05E9\u05BC\u05E9\u05BC עשרה"},
        {19, "תשע עשרה"},
        {20, "עשרים"},
        {21, "עשרים ואחת"},
        {23, "עשרים ושלוש"},
        {30, "שלושים"},
        {59, "חמישים ותשע"},
        {99, "תשעים ותשע"},
        {-1, ""},  // outside the tables: nothing
        {100, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(clockNumberWords(c.n), c.expected) << c.n;
}
