/*
 * Pins the reading of integers as Hebrew words at three levels: whole values, groups below a
 * hundred and below a thousand, and numbers standing inside running text. Whole values and groups
 * are compared with unpointed words written out in the cases, while the text reader, readNumbers,
 * is compared with pointed words looked up in kPointedWordRows. The text cases mostly decide what
 * counts as a free-standing number, and what happens to the spaces and signs around it.
 */
#include "NumberReading.h"
#include "pointed_word_rows.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

namespace {

// Searches the sample rows for an exact match. A word with no row records a failure but does not
// stop the test, which goes on with an empty expected word, so a new case needs its words in
// kPointedWordRows first.
std::string pointed(const std::string& word) {
    for (const auto& row : kPointedWordRows)
        if (word == row.word) return row.pointed;
    ADD_FAILURE() << "no sample row for " << word;
    return {};
}

}  // namespace

// The vav goes before the last part only: 120 is "מאה ועשרים", but 123 is "מאה עשרים ושלוש". Units
// are feminine, while a count of thousands is masculine: 21 ends in "אחת", 21000 has "אחד". In
// 1234567 the thousands give "מאתיים שלושים וארבעה אלף", and the 567 after them brings its own
// vav, so none is added between the groups.
TEST(NumberReading, NumbersInWords) {
    struct Case {
        long long n;
        std::string words;
    } cases[] = {
        {0LL, "אפס"},
        {10LL, "עשר"},
        {11LL, "אחת עשרה"},
        {12LL, "שתים עשרה"},
        {15LL, "חמש עשרה"},
        {21LL, "עשרים ואחת"},
        {100LL, "מאה"},
        {101LL, "מאה ואחת"},
        {120LL, "מאה ועשרים"},
        {123LL, "מאה עשרים ושלוש"},
        {200LL, "מאתיים"},
        {300LL, "שלוש מאות"},
        {999LL, "תשע מאות תשעים ותשע"},
        {1000LL, "אלף"},
        {1001LL, "אלף ואחת"},
        {2000LL, "אלפיים"},
        {2500LL, "אלפיים וחמש מאות"},
        {3000LL, "שלושת אלפים"},
        {10000LL, "עשרת אלפים"},
        {11000LL, "אחד עשר אלף"},
        {12000LL, "שנים עשר אלף"},
        {21000LL, "עשרים ואחד אלף"},
        {100000LL, "מאה אלף"},
        {123000LL, "מאה עשרים ושלושה אלף"},
        {1000000LL, "מיליון"},
        {1001000LL, "מיליון ואלף"},
        {2000000LL, "שני מיליון"},
        {3000000LL, "שלושה מיליון"},
        {10000000LL, "עשרה מיליון"},
        {1234567LL, "מיליון מאתיים שלושים וארבעה אלף חמש מאות שישים ושבע"},
        {1000000000LL, "מיליארד"},
        {2000000000LL, "שני מיליארד"},
        {1000000000000LL, "אלף מיליארד"},
        {1003000000000LL, "אלף ושלוש מיליארד"},
        {-5LL, "מינוס חמש"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberToHebrewWords(c.n), c.words) << c.n;
}

TEST(NumberReading, GroupReaders) {
    // Zero and negative input give an empty string, not the word for zero, so that a group of
    // value 0 adds nothing to a longer number.
    EXPECT_EQ(feminineBelowHundred(0), "");
    EXPECT_EQ(masculineBelowHundred(-3), "");
    EXPECT_EQ(feminineBelowThousand(0), "");
    EXPECT_EQ(masculineBelowThousand(0), "");
    EXPECT_EQ(masculineBelowHundred(10), "עשרה");
    EXPECT_EQ(masculineBelowHundred(12), "שנים עשר");
    EXPECT_EQ(masculineBelowHundred(21), "עשרים ואחד");
    EXPECT_EQ(masculineBelowThousand(234), "מאתיים שלושים וארבעה");
    // The thousands count agrees with the masculine reader over its range.
    for (int n = 11; n <= 99; ++n) EXPECT_EQ(thousandsCountWords(n), masculineBelowHundred(n)) << n;
    // An empty side leaves the other as it is, with neither space nor vav. A second part that
    // already holds a vav, such as the words for 23, is joined by a space alone; otherwise "מאה
    // ועשרים ושלוש" would come out.
    EXPECT_EQ(joinWithVav("", "x"), "x");
    EXPECT_EQ(joinWithVav("x", ""), "x");
    EXPECT_EQ(joinWithVav("מאה", "עשרים"), "מאה ועשרים");
    EXPECT_EQ(joinWithVav("מאה", "עשרים ושלוש"), "מאה עשרים ושלוש");
}

// The positive value is the largest a long long holds. The negative one is a step above the
// minimum, whose magnitude has no positive long long. Only the billions word and the leading minus
// word are checked, not the full reading.
TEST(NumberReading, LargestValuesAreReadWithoutOverflow) {
    const std::string words = numberToHebrewWords(9223372036854775807LL);
    EXPECT_NE(words.find("מיליארד"), std::string::npos);
    EXPECT_EQ(numberToHebrewWords(-9223372036854775807LL).rfind("מינוס ", 0), 0u);
}

// A number touching a letter or an underscore stays in digits, and so does one above the long long
// range, such as 9223372036854775808. Digits after a decimal point or comma are read one by one:
// 3.14 gives three, point, one, four. Leading zeros do not count, so 007 is seven. Override markup
// is copied whole, but an unclosed bracket is plain text and the 5 after it is read.
TEST(NumberReading, ReadsFreeStandingNumbersInText) {
    // With this vowel point between the letter and the digit, the number is read and a space is
    // put before it, whereas "ב5" stays as it is.
    const std::string qamats = "\u05B8";
    const std::string point = " נקודה";
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"שלום עולם, abc!", "שלום עולם, abc!"},
        {"007", pointed("שבע")},
        {"0", pointed("אפס")},
        {"x5", "x5"},
        {"5x", "5x"},
        {"a_1", "a_1"},
        {"ב5", "ב5"},
        {"5ב", "5ב"},
        {"ב" + qamats + "5", "ב" + qamats + " " + pointed("חמש")},
        {"3.14", pointed("שלוש") + point + " " + pointed("אחת") + " " + pointed("ארבע")},
        {"3,14", pointed("שלוש") + point + " " + pointed("אחת") + " " + pointed("ארבע")},
        {"3.", pointed("שלוש") + " ."},
        {"-5", pointed("מינוס") + " " + pointed("חמש")},
        {"5-3", pointed("חמש") + " - " + pointed("שלוש")},
        // A dash after a number and a space is a range's, as in "5-3".
        {"10 -20", pointed("עשר") + " - " + pointed("עשרים")},
        {"5,  -3", pointed("חמש") + " ,  " + pointed("מינוס") + " " + pointed("שלוש")},
        {"a -3", "a " + pointed("מינוס") + " " + pointed("שלוש")},
        {"x-5", "x-5"},
        {"-0.5", pointed("אפס") + point + " " + pointed("חמש")},
        {"10000000000000000000", "10000000000000000000"},
        {"9223372036854775808", "9223372036854775808"},
        {"[5](/x5/) 5", "[5](/x5/) " + pointed("חמש")},
        {"[5 x", "[ " + pointed("חמש") + " x"},
        {"(5)", "( " + pointed("חמש") + " )"},
        {"ב 5", "ב " + pointed("חמש")},
        {"12", "שתים " + pointed("עשרה")},
        {"23", pointed("עשרים") + " " + pointed("ו") + pointed("שלוש")},
        {"\xD7", "\xD7"},  // a cut sequence at the end
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(readNumbers(c.text), c.expected) << c.text;
}

// Each 1234 has spaces on both sides, so all of them must be read; a digit left in the output
// means that one was skipped.
TEST(NumberReading, LongTextRunsThrough) {
    std::string text;
    while (text.size() < 100 * 1024) text += "שלום 1234 עולם. ";
    const std::string out = readNumbers(text);
    EXPECT_EQ(out.find_first_of("0123456789"), std::string::npos);
}
