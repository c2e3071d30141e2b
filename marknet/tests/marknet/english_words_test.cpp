// Latin-script words in Hebrew text: acronyms spelled with letter names,
// lexicon words rewritten to the phonetizer's alphabet, Hebrew prefixes.
#include <gtest/gtest.h>

#include <string>

#include "EnglishWords.h"
#include "PointedNumberWords.h"
#include "hebrew_letters.h"

using marknet::convertEnglishWord;
using marknet::englishLetterName;
using marknet::normalizeEnglishIpa;

namespace {

const mkn::WordDictionary kLexicon = {
    {"NASA", "n\u02C8\u00E6s\u0259"},
    {"TV", "t\u02CCi\u02D0v\u02C8i\u02D0"},
    {"BIKE", "b\u02C8a\u026Ak"},
    {"EMPTY", ""},
};

std::string markup(const std::string& written, const std::string& ipa) { return "[" + written + "](/" + ipa + "/)"; }

std::string names(const std::string& letters) {
    std::string out;
    for (char c : letters) out += (out.empty() ? "" : " ") + englishLetterName(c);
    return out;
}

TEST(EnglishWords, AcronymsAndLexiconWords) {
    struct Case {
        std::string token;
        std::string expected;
    };
    const Case cases[] = {
        {"FBI", markup("FBI", names("FBI"))},
        // four capitals and mixed case go to the lexicon
        {"NASA", markup("NASA", "n\u02C8ase")},
        {"Tv", markup("Tv", "ti\u02D0v\u02C8i\u02D0")},
        // the digits of an acronym are lost
        {"F16", markup("F16", names("F"))},
        {"A-B", markup("A-B", names("AB"))},
        // a prefix letter, a dash and an acronym
        {hebrew::HE + "-CD", markup(hebrew::HE + "-CD", "ha" + names("CD"))},
        {hebrew::BET + "TV", markup(hebrew::BET + "TV", "be" + names("TV"))},
        {hebrew::VAV + "bike", markup(hebrew::VAV + "bike", "veb\u02C8ajk")},
        // a prefix letter outside the table reads as itself
        {hebrew::SHIN + "nasa", markup(hebrew::SHIN + "nasa", hebrew::SHIN + "n\u02C8ase")},
        // unknown words, empty lexicon entries and four letters in lower case
        {"hello", "hello"},
        {"empty", "empty"},
        {hebrew::BET + "-hello", hebrew::BET + "-hello"},
        {"fbi", "fbi"},
        {"ABCD", "ABCD"},
    };
    for (const auto& c : cases) EXPECT_EQ(convertEnglishWord(c.token, kLexicon), c.expected) << c.token;
}

TEST(EnglishWords, LexiconIpaRewriting) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        // the diphthong goes first, so its second symbol is not turned into i
        {"b\u02C8a\u026Ak", "b\u02C8ajk"},
        {"h\u02C8o\u028Am", "h\u02C8om"},
        {"n\u02C8a\u028A", "n\u02C8aw"},
        {"d\u02C8e\u026A", "d\u02C8ej"},
        {"b\u02C8\u0254\u026A", "b\u02C8oj"},
        // tie bars and secondary stress go, primary stress stays
        {"t\u0361\u0283\u02C8\u025Dt\u0361\u0283", "t\u0283\u02C8e\u0281t\u0283"},
        {"\u02CCb\u0259\u02C8t\u025A", "be\u02C8te\u0281"},
        {"\u03B8\u026A\u014B", "sin"},
        {"\u00F0\u0259", "ze"},
        {"\u0279\u00E6\u0251\u028C\u025B\u028A", "\u0281aaaeu"},
        // unmapped symbols stay
        {"bi\u02D0", "bi\u02D0"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeEnglishIpa(c.input), c.expected) << c.input;
}

}  // namespace
