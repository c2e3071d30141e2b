/*
 * Pins down how text is cut into tokens: whitespace separates them and is dropped, and a sentence
 * mark becomes a token of its own unless a digit touches it on either side. A colon or semicolon
 * between letters does not split the word.
 */
#include "WordTokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace marknet;

TEST(WordTokens, SentenceMarksBecomeTokensUnlessNextToDigits) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"שלום, עולם.", {"שלום", ",", "עולם", "."}},
        {"3.5", {"3.5"}},
        {"1,000", {"1,000"}},
        {"a.5", {"a.5"}},
        {"5.a", {"5.a"}},
        {"...", {".", ".", "."}},
        {"!?", {"!", "?"}},
        {"א:ב", {"א:ב"}},
        {"א;ב", {"א;ב"}},
        {"", {}},
        {" \t\n ", {}},
        {"מה?כן!", {"מה", "?", "כן", "!"}},
        {"a\tb", {"a", "b"}},
        {"5!", {"5!"}},  // a mark right after a digit stays in its token
    };
    for (const auto& c : cases) EXPECT_EQ(splitTokens(c.text), c.tokens) << c.text;
}

TEST(WordTokens, LongTextRunsThrough) {
    // The units join without a space, so each "!" is followed directly by the next word and has to
    // split off from it. The first unit gives tokens 0 to 4.
    std::string text;
    while (text.size() < 100 * 1024) text += "שלום, עולם 3.5 !";
    const auto tokens = splitTokens(text);
    ASSERT_FALSE(tokens.empty());
    for (const auto& token : tokens) ASSERT_FALSE(token.empty());
    EXPECT_EQ(tokens[0], "שלום");
    EXPECT_EQ(tokens[1], ",");
    EXPECT_EQ(tokens[3], "3.5");
    EXPECT_EQ(tokens[4], "!");
}
