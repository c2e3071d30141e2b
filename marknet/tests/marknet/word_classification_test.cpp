// Token kinds and what word classification hands back for each (without a
// loaded diacritisation model, which leaves pointed words as written).
#include <gtest/gtest.h>

#include <string>

#include "NativeDiacritizer.h"
#include "PointedNumberWords.h"
#include "WordClassification.h"
#include "hebrew_letters.h"

using namespace hebrew;
using marknet::classifyToken;
using marknet::convertWord;

namespace {

// These marks look alike but classify differently: after a single letter, GERSHAYIM and
// MODIFIER_APOSTROPHE make an abbreviation, while GERESH leaves the token a Hebrew word.
const std::string GERESH = "\u05F3", GERSHAYIM = "\u05F4", MODIFIER_APOSTROPHE = "\u02BC";
const std::string SHALOM = SHIN + LAMED + VAV + FINAL_MEM;

// Builds the form [written](/ipa/) that convertWord returns for a word it can read. classifyToken
// calls the same form "override", so converted text that comes in again passes through unchanged.
std::string markup(const std::string& written, const std::string& ipa) { return "[" + written + "](/" + ipa + "/)"; }

TEST(WordClassification, Kinds) {
    struct Case {
        std::string token;
        const char* kind;
    };
    // Markup counts only if both parts have content and nothing follows the closing bracket. A
    // double quote makes an abbreviation between letters but not at either edge of the word. A
    // Latin letter outweighs Hebrew letters and digits next to it, as in "12a". A lone lead byte
    // and the empty token fall to "other".
    const Case cases[] = {
        {markup(SHALOM, "\u0283al\u02C8om"), "override"},
        {"[a](/b/)", "override"},
        {"[x]", "english"},
        {"[](/b/)", "english"},
        {"[a](//)", "english"},
        {"[a](/b/)c", "english"},
        {"?!", "punctuation"},
        {",", "punctuation"},
        {"...", "punctuation"},
        {"12:30", "number"},
        {"3.5", "number"},
        {"1/2", "number"},
        {"-", "number"},
        {":", "number"},
        {SHIN + "'", "abbreviation"},
        {SHIN + GERSHAYIM, "abbreviation"},
        {SHIN + MODIFIER_APOSTROPHE, "abbreviation"},
        {SHIN + GERESH, "hebrew"},
        {SHIN + "''", "hebrew"},
        {TSADI + HE + "\"" + LAMED, "abbreviation"},
        {"\"" + TSADI + HE + LAMED, "hebrew"},
        {TSADI + HE + LAMED + "\"", "hebrew"},
        {BET + "iPhone", "english"},
        {SHALOM, "hebrew"},
        {"12a", "english"},
        {"\u2026", "other"},
        {"\u20AC", "other"},
        {"", "other"},
        {"\xD7", "other"},
        {"#", "other"},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyToken(c.token), c.kind) << c.token;
}

TEST(WordClassification, LongTokensAreClassifiedWithoutDeepRecursion) {
    // Matching that used a stack frame for each character would run out of stack at this length.
    // The three checks cover markup, punctuation and numbers.
    const std::string inner(200000, 'a');
    EXPECT_EQ(classifyToken("[" + inner + "](/" + inner + "/)"), "override");
    EXPECT_EQ(classifyToken(std::string(200000, '.')), "punctuation");
    EXPECT_EQ(classifyToken(std::string(200000, '7')), "number");
}

// The pattern has to cover the whole text: "a+" fails on "aab" because the b is left over. A
// pattern that does not compile counts as no match and does not throw.
TEST(WordClassification, RegexFullMatch) {
    EXPECT_TRUE(marknet::regexFullMatch("a+b", "aab"));
    EXPECT_FALSE(marknet::regexFullMatch("a+", "aab"));
    EXPECT_FALSE(marknet::regexFullMatch("(", "("));
}

TEST(WordClassification, SplitCharacters) {
    using V = std::vector<std::string>;
    // The characters take one, two, three and four bytes. The expected list stands in parentheses
    // because the macro would otherwise split it at its commas.
    EXPECT_EQ(marknet::splitCharacters("a" + SHIN + "\u20AC\U0001F600"), (V{"a", SHIN, "\u20AC", "\U0001F600"}));
    // No byte is lost on malformed input: a stray continuation byte becomes an entry of its own,
    // and the two bytes of a cut-off sequence stay together.
    EXPECT_EQ(marknet::splitCharacters("\x80\xE2\x82"), (V{"\x80", "\xE2\x82"}));
    EXPECT_EQ(marknet::splitCharacters(""), V{});
}

TEST(WordClassification, ConvertWord) {
    // One dictionary for each route through convertWord. The abbreviation keys contain their quote
    // or apostrophe, as the token does.
    const mkn::WordDictionary acronyms = {{TSADI + HE + "\"" + LAMED, "tsahal"}, {SHIN + "'", "ʃin"}};
    const mkn::WordDictionary overrides = {{SHALOM, "\u0283al\u02C8om"}, {BET + DAGESH + YOD + TAV, "b\u02C8ajit"},
                                           {SHIN + HATAF_QAMATS + LAMED, "\u0283ol"}};
    // The key is in capitals while the table below asks for "tv", so the lookup must not depend on
    // case. The markup still shows the word as the writer typed it.
    const mkn::WordDictionary english = {{"TV", "t\u02C8i\u02D0"}};
    struct Case {
        std::string token;
        std::string expected;
    };
    // A token that no route can read comes back bare, without markup. FBI is not in the English
    // dictionary and is spelled out by letter names with spaces between them. A single letter with
    // a hyphen is read as a prefix only if it has a reading, so BET and HE get one here and SHIN
    // does not.
    const Case cases[] = {
        // markup in the input passes byte for byte
        {markup(SHALOM, "x"), markup(SHALOM, "x")},
        {TSADI + HE + "\"" + LAMED, markup(TSADI + HE + "\"" + LAMED, "tsahal")},
        {SHIN + "'", markup(SHIN + "'", "ʃin")},
        {SHIN + GERSHAYIM, SHIN + GERSHAYIM},
        {"FBI", markup("FBI", marknet::englishLetterName('F') + " " + marknet::englishLetterName('B') + " " +
                                  marknet::englishLetterName('I'))},
        {"tv", markup("tv", "t\u02C8i\u02D0")},
        {BET + "-", markup(BET + "-", "be")},
        {HE + "-", markup(HE + "-", "ha")},
        {SHIN + "-", SHIN + "-"},
        {SHALOM, markup(SHALOM, "\u0283al\u02C8om")},
        // a dagesh or a hataf vowel does not count as written points
        {BET + DAGESH + YOD + TAV, markup(BET + DAGESH + YOD + TAV, "b\u02C8ajit")},
        {SHIN + HATAF_QAMATS + LAMED, markup(SHIN + HATAF_QAMATS + LAMED, "\u0283ol")},
        {LAMED + VAV + FINAL_MEM, LAMED + VAV + FINAL_MEM},
        {"12", "12"},
        {",", ","},
        {"\u20AC", "\u20AC"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(convertWord(c.token, acronyms, overrides, english), c.expected) << c.token;
}

TEST(WordClassification, WrittenPointsTakeThePointedPathBeforeTheDictionary) {
    // The expected reading depends on this global state, so the test stops here if a model has
    // been loaded in the same process.
    ASSERT_FALSE(mkn::diacritizer.loaded);  // the word keeps the writer's points
    const std::string word = SHIN + SHIN_DOT + QAMATS + LAMED + HOLAM + FINAL_MEM;
    // The value is a marker and not a real reading: it would turn up in the output if the
    // dictionary were asked before the written points.
    const mkn::WordDictionary overrides = {{word, "dictionary"}};
    EXPECT_EQ(convertWord(word, {}, overrides, {}), markup(word, "\u0283al\u02C8om"));
    // a written hiriq wins over the reading of the letters
    const std::string other = LAMED + HIRIQ + MEM;
    EXPECT_EQ(convertWord(other, {}, {}, {}), markup(other, "l\u02C8im"));
}

}  // namespace
