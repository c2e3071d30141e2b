/*
 * Checks how raw text is cleaned up for reading: spaces, dashes, symbols, quotes and fractions.
 * Each row runs the whole normaliser, so its expected text shows the joint effect of the rules,
 * and a change to one rule can move rows in several tables.
 */
#include "HebrewNormaliser.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

namespace {
struct Case {
    std::string input, expected;
};

// A failing row does not stop the others, and its input is printed.
void expectRows(std::initializer_list<Case> rows) {
    for (const auto& c : rows) EXPECT_EQ(normalizeHebrew(c.input), c.expected) << c.input;
}
}  // namespace

TEST(HebrewNormaliser, WhitespaceAndSpaces) {
    expectRows({
        {"", ""},
        {"   ", ""},
        {"a\tb\n\nc", "a b c"},
        {"a\u00A0b\u2009c\u2003d\u2002e", "a b c d e"},
    });
}

// A dash between two spaces is a pause and becomes a comma, but not between numbers. Inside a word
// it becomes a space. A single Hebrew letter before Latin letters or digits is a prefix and keeps
// its dash.
TEST(HebrewNormaliser, Dashes) {
    expectRows({
        {"שלום - עולם", "שלום , עולם"},
        {"שלום \u2013 עולם", "שלום , עולם"},
        {"5 - 3", "5 - 3"},
        {"שלום -עולם", "שלום -עולם"},
        {"תל-אביב", "תל אביב"},
        {"תל\u05BEאביב", "תל אביב"},  // maqaf
        {"ב-CNN", "ב- CNN"},
        {"CNN-ישראל", "CNN ישראל"},
        {"ב-5", "ב- 5"},
        {"עמוד-5", "עמוד 5"},
    });
}

// A digit already joined to the one before it does not join again: in "1,2,3" the 2 goes to the 1
// and the second comma stays, while "1,000,000" has other digits between its commas.
TEST(HebrewNormaliser, DigitCommasAndSymbols) {
    expectRows({
        {"1,000,000", "1000000"},
        {"1,2,3", "12,3"},
        {"50%", "50 אחוזים"},
        {"A&B", "A and B"},
        {"₪", "ש\"ח"},
        {"$", "דולר"},
        {"€", "יורו"},
        {"a@b", "a שטרודל b"},
        {"#1", "סולמית 1"},
        {"a*b", "a כוכבית b"},
        {"a<b>c=d_e", "a b c d e"},
    });
}

// A mark inside a word becomes an apostrophe, which keeps an acronym in one piece, whereas quotes
// around a word are dropped.
TEST(HebrewNormaliser, PunctuationAndQuotes) {
    expectRows({
        {"שלום...", "שלום."},
        {"!!", "!!"},
        {"צה״ל", "צה'ל"},
        {"צה׳ל", "צה'ל"},
        {"a\u2019b", "a'b"},
        {"(hello)", ",hello,"},
        {"[a] {b}", ",a,b,"},
        {"a;b", "a , b"},
        {"a: b", "a , b"},
        {"a|b", "a,b"},
        {"a\u2014b", "a,b"},
        {"a, ,,b", "a,b"},
        {"a, , ,b", "a, ,b"},  // whitespace counts only between the first two
        {"אמר \"שלום\" לכולם", "אמר שלום לכולם"},
        {"אמר \"שלום\"", "אמר שלום"},
        {"אמר \"שלום\".", "אמר שלום."},
        {"אמר \u201Cשלום\u201D,", "אמר שלום,"},
        {"\"שלום\" אמר", "\"שלום \" אמר"},  // an opening quote at the start stays
    });
}

// The slash is read as "or" between words, becomes a comma after a single letter and stays after a
// digit. The full stop goes only after the first of several initials.
TEST(HebrewNormaliser, SlashesInitialsLettersAndDigits) {
    expectRows({
        {"ימים/שעות", "ימים או שעות"},
        {"ו/או", "ו,או"},
        {"3/x", "3/x"},
        {"א. ב.", "א ב."},
        {"א. ב. ג.", "א ב. ג."},
        {"אב. ג", "אב. ג"},
        {"abc123", "abc 123"},
        {"123שקל", "123 שקל"},
    });
}

// \xD7 is the first byte of a two-byte Hebrew letter without its second, and \xFF and \xFE occur
// nowhere in UTF-8.
TEST(HebrewNormaliser, InvalidUtf8IsCarriedThrough) {
    const std::string stray = "\xD7";
    const std::string out = normalizeHebrew("a" + stray + "5 \xFF\xFE");
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(normalizeHebrew(stray), stray);
}

// Fraction characters and signs glued to a number would otherwise drop the
// number or the fraction from the phonemes.
TEST(HebrewNormaliser, FractionCharactersAndSignsAfterNumbers) {
    // After a number the fraction is joined with the Hebrew "and"; by itself it is read as a plain
    // word.
    expectRows({
        {"\u00BD", "חצי"},
        {"כוס \u00BC", "כוס רבע"},
        {"1\u00BD כוסות", "1 וחצי כוסות"},
        {"2\u00BE", "2 ושלושה רבעים"},
        {"\u215C", "שלוש שמיניות"},
        {"15\u00B0C", "15 \u00B0C"},
        {"15 \u00B0C", "15 \u00B0C"},
        {"5\u00B5m", "5 \u00B5m"},
        {"5\u05B0", "5\u05B0"},  // a point of the Hebrew block is no sign
    });
}
