/*
 * Pins the lookup that turns unpointed number words into pointed ones, against the sample rows in
 * kPointedWordRows, and the IPA names of English letters. pointedFormOf looks up a key, pointWord
 * handles one word, and pointNumberWords splits a text at spaces and points the pieces separately.
 */
#include "PointedNumberWords.h"
#include "pointed_word_rows.h"

#include <gtest/gtest.h>

#include <string>

using namespace marknet;

namespace {

// The empty result for a word without a row comes with a recorded failure, so a missing sample
// cannot pass for an unpointed word.
std::string pointed(const std::string& word) {
    for (const auto& row : kPointedWordRows)
        if (word == row.word) return row.pointed;
    ADD_FAILURE() << "no sample row for " << word;
    return {};
}

}  // namespace

TEST(PointedNumberWords, MapHoldsTheReferenceRowsByteForByte) {
    for (const auto& row : kPointedWordRows) {
        // A null result means the key is absent; the ASSERT ends the test there, before the
        // pointer is dereferenced.
        const std::string* value = pointedFormOf(row.word);
        ASSERT_NE(value, nullptr) << row.word;
        EXPECT_EQ(*value, row.pointed) << row.word;
    }
    // The sample includes words with the stress mark and the pronounced-sheva mark.
    EXPECT_NE(pointed("שקל").find("\u05AB"), std::string::npos);
    EXPECT_NE(pointed("נקודה").find("\u05BD"), std::string::npos);
}

// A word that is no key is tried as a prefix letter plus a key: "ושלוש" becomes the pointed vav
// and the pointed "שלוש". If the rest is unknown, as in "ושתים", the whole word stays bare, its
// vav included.
TEST(PointedNumberWords, PointsEachWordOrAPrefixedWord) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"שלוש מאות", pointed("שלוש") + " " + pointed("מאות")},
        {"מינוס חמש", pointed("מינוס") + " " + pointed("חמש")},
        {"עשרים ושלוש", pointed("עשרים") + " " + pointed("ו") + pointed("שלוש")},
        {"השבע", pointed("ה") + pointed("שבע")},
        // Unknown words, and a one-letter word that is not a key, stay unpointed.
        {"שתים", "שתים"},
        {"כ", "כ"},
        {"ושתים", "ושתים"},
        {"hello", "hello"},
        // Repeated, leading and trailing spaces collapse.
        {"  שלוש   מאות ", pointed("שלוש") + " " + pointed("מאות")},
        {"", ""},
        {"   ", ""},
        // Two-word keys are never presented whole.
        {"שתים עשרה", "שתים " + pointed("עשרה")},
    };
    for (const auto& c : cases) EXPECT_EQ(pointNumberWords(c.text), c.expected) << c.text;
    // Given whole, the two-word key is found and both halves are pointed; pointNumberWords splits
    // it first and leaves "שתים" bare.
    EXPECT_EQ(pointWord("שתים עשרה"), pointed("שתים עשרה"));
    EXPECT_EQ(pointWord(""), "");
}

// Only capitals have names here; a small letter or a symbol gives an empty string.
TEST(PointedNumberWords, EnglishLetterNames) {
    struct Case {
        char letter;
        std::string ipa;
    } cases[] = {
        {'A', "ej"}, {'G', "dʒi"}, {'H', "ejtʃ"}, {'O', "o"}, {'R', "aʁ"},
        {'W', "dabljˈu"}, {'Z', "zi"}, {'a', ""}, {'@', ""},
    };
    for (const auto& c : cases) EXPECT_EQ(englishLetterName(c.letter), c.ipa) << c.letter;
}
