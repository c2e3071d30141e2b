/*
 * Checks that a comma is put before a word or phrase that opens a clause once enough words have
 * gone by without punctuation. Numbered filler words bring each rule exactly to its limit and one
 * word below it: six words before a phrase, eight before a connective, ten before a clause opener.
 * Whitespace in the result shrinks to single spaces, which is why splitting into words is tested
 * first.
 */
#include "ClauseCommas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace marknet;

namespace {

// n comma-free filler words.
std::string words(int n) {
    // Each word brings its own space, so words(2) is "w0 w1 " and a connective can be appended
    // directly. This is also why the expected commas stand between two spaces.
    std::string text;
    for (int k = 0; k < n; ++k) text += "w" + std::to_string(k) + " ";
    return text;
}

}  // namespace

// Runs of whitespace give no empty tokens. The no-break space row is written as two literals
// because b is a hex digit and would otherwise be read as part of the escape.
TEST(ClauseCommas, SplitWordsOnEveryAsciiWhitespace) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {" \t\n\v\f\r ", {}},
        {"a\tb\n\nc", {"a", "b", "c"}},
        {"  שלום   עולם  ", {"שלום", "עולם"}},
        {"a\xC2\xA0" "b", {"a\xC2\xA0" "b"}},  // a no-break space is not whitespace here
    };
    for (const auto& c : cases) EXPECT_EQ(splitWords(c.text), c.tokens) << c.text;
}

// A token with punctuation inside sets the count to zero as a whole: in the row with x, a long
// dash, y and seven fillers, the y is not counted, so the connective has seven words before it and
// gets no comma. After an inserted comma the connective itself counts as one: with six fillers
// that makes seven, with seven it makes eight and a second comma follows.
TEST(ClauseCommas, CommasBeforeConnectivesAfterLongStretches) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"", ""},
        {" \t ", ""},
        {"a\tb\n\nc", "a b c"},
        // Phrases need six words before them.
        {words(6) + "לעומת זאת", words(6) + ", לעומת זאת"},
        {words(5) + "לעומת זאת", words(5) + "לעומת זאת"},
        // Single connectives need eight.
        {words(7) + "אולם", words(7) + "אולם"},
        {words(8) + "אולם", words(8) + ", אולם"},
        // Clause openers need ten.
        {words(9) + "אשר", words(9) + "אשר"},
        {words(10) + "אשר", words(10) + ", אשר"},
        {words(10) + "אם", words(10) + ", אם"},
        // The prefix ש only counts as a token of its own.
        {words(6) + "משום שהוא", words(6) + "משום שהוא"},
        {words(6) + "משום ש הוא", words(6) + ", משום ש הוא"},
        // Punctuation attached or a prefix letter: not in the list.
        {words(8) + "אולם,", words(8) + "אולם,"},
        {words(8) + "ואולם", words(8) + "ואולם"},
        // A phrase must be complete.
        {words(6) + "יתר על", words(6) + "יתר על"},
        // Punctuation restarts the count.
        {words(4) + "x. " + words(4) + "אולם", words(4) + "x. " + words(4) + "אולם"},
        {words(4) + "x\xE2\x80\x93y " + words(4) + "אולם",
         words(4) + "x\xE2\x80\x93y " + words(4) + "אולם"},
        {words(4) + "x\xE2\x80\x94y " + words(7) + "אולם",
         words(4) + "x\xE2\x80\x94y " + words(7) + "אולם"},
        {words(4) + "x:y " + words(4) + "אולם", words(4) + "x:y " + words(4) + "אולם"},
        // After an inserted comma the connective is the first word of the new stretch.
        {words(8) + "אולם " + words(6) + "אולם", words(8) + ", אולם " + words(6) + "אולם"},
        {words(8) + "אולם " + words(7) + "אולם",
         words(8) + ", אולם " + words(7) + ", אולם"},
    };
    for (const auto& c : cases) {
        std::string expected = c.expected;
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_EQ(insertClauseCommas(c.text), expected) << c.text;
    }
}

// The comma goes before the first word of the phrase. Trying each phrase at six and at five words
// catches both a phrase that is not known and one filed under another limit.
TEST(ClauseCommas, EveryPhraseRuleOpensAClause) {
    const std::vector<std::string> phrases = {
        "לעומת זאת", "יתר על כן", "אף על פי", "על מנת ש", "כמו כן", "עם זאת", "משום ש",
        "כיוון ש", "בעוד ש", "כדי ש", "בכדי ש", "לפני ש", "אחרי ש", "מאז ש", "עד ש", "כפי ש",
        "כשם ש", "בזמן ש", "למרות זאת", "למרות ש",
    };
    for (const auto& phrase : phrases) {
        EXPECT_EQ(insertClauseCommas(words(6) + phrase), words(6) + ", " + phrase) << phrase;
        EXPECT_EQ(insertClauseCommas(words(5) + phrase), words(5) + phrase) << phrase;
    }
    // Partial phrases do not match.
    for (const std::string partial : {"למרות הכל", "על מנת", "עד הסוף", "כמו"})
        EXPECT_EQ(insertClauseCommas(words(6) + partial), words(6) + partial) << partial;
}

// Eight words give a comma and seven do not, so a word moved to the limit of six or of ten fails
// one of the two checks.
TEST(ClauseCommas, EveryConnectiveWordNeedsEightWords) {
    for (const std::string word : {"אולם", "אך", "אלא", "ובנוסף", "בנוסף", "והאם", "לפיכך",
                                   "מאידך", "כאשר", "שכן", "הואיל"}) {
        EXPECT_EQ(insertClauseCommas(words(8) + word), words(8) + ", " + word) << word;
        EXPECT_EQ(insertClauseCommas(words(7) + word), words(7) + word) << word;
    }
}

// Every connective here is past its limit: the first has nine words before it, each later one ten,
// as the connective before it opens the new stretch. No double space may appear where commas went
// in.
TEST(ClauseCommas, LongTextRunsThrough) {
    std::string text;
    while (text.size() < 100 * 1024) text += words(9) + "אולם ";
    const std::string out = insertClauseCommas(text);
    EXPECT_NE(out.find(", אולם"), std::string::npos);
    EXPECT_EQ(out.find("  "), std::string::npos);
}
