/*
 * Pins down the text helpers: literal and regex replacement, space handling, UTF-8 decoding and
 * Hebrew letter checks. The tests run small tables of inputs, with edge cases such as empty,
 * malformed or out-of-range input next to the ordinary ones. Offsets and regex matches count
 * bytes, not characters, so a Hebrew letter takes up two. Bad patterns are treated in two ways:
 * the format routine returns its input, while the callback routine and the pattern cache throw.
 */
#include "TextOperations.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

using namespace marknet;

// In "aaa" the first two letters are used up by the match and the third is left over, giving "ba".
// An empty search string leaves the text as it is; it would otherwise match everywhere without
// moving forward.
TEST(TextOperations, ReplaceLiteralAllIsLeftToRightWithoutOverlap) {
    struct Case {
        std::string text, from, to, expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"a-b-c", "-", "--", "a--b--c"},  // the replacement is never searched again
        {"", "a", "b", ""},
        {"שלום עולם", "ו", "", "שלם עלם"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceLiteralAll(c.text, c.from, c.to), c.expected) << c.text;
}

// Both functions get the same input, which shows that neither does the other's work: from "  a  b
// " collapsing keeps one space at each end, and trimming keeps the two spaces in the middle.
TEST(TextOperations, CollapseSpacesAndTrim) {
    struct Case {
        std::string input, collapsed, trimmed;
    } cases[] = {
        {"  a  b ", " a b ", "a  b"},
        {"\t x \r\n", "\t x \r\n", "x"},
        {"a\t\tb", "a\t\tb", "a\t\tb"},  // only spaces collapse
        {" \t\n\r ", " \t\n\r ", ""},
        {"", "", ""},
        {"\vx\f", "\vx\f", "\vx\f"},  // vertical tab and form feed are not trimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collapseSpaces(c.input), c.collapsed);
        EXPECT_EQ(trimWhitespace(c.input), c.trimmed);
    }
}

TEST(TextOperations, DecodesUtf8AndStepsOverMalformedBytes) {
    // nextPos is where decoding leaves the position, while sequenceLength is what the lead byte
    // announces, even if the text stops short. For "\xE2\x80" the lead byte announces three bytes,
    // but only the two present are stepped over. 0xFFFD stands for anything that cannot be
    // decoded.
    struct Case {
        std::string text;
        size_t pos;
        uint32_t codePoint;
        size_t nextPos;
        int sequenceLength;
    } cases[] = {
        {"\xD7\x90", 0, 0x05D0, 2, 2},
        {"\xD7", 0, 0xFFFD, 1, 2},             // truncated at the end
        {"\x90", 0, 0xFFFD, 1, 1},             // stray continuation byte
        {"\xD7" "A", 0, 0xFFFD, 1, 2},         // a non-continuation byte ends the sequence
        {"\xE2\x80\x93", 0, 0x2013, 3, 3},
        {"\xE2\x80", 0, 0xFFFD, 2, 3},
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4, 4},
        {"\xFF", 0, 0xFFFD, 1, 1},
        {"A", 0, 'A', 1, 1},
        {"A", 1, 0xFFFD, 1, 0},                // at the end: position unchanged
        {"A", 5, 0xFFFD, 5, 0},
    };
    for (const auto& c : cases) {
        // decodeUtf8At moves the position it is given, so it works on a copy and c.pos still holds
        // the start for the calls below. For D7 90 the value is 0x17 * 64 + 0x10 = 0x5D0.
        size_t pos = c.pos;
        EXPECT_EQ(decodeUtf8At(c.text, pos), c.codePoint) << c.pos;
        EXPECT_EQ(pos, c.nextPos);
        EXPECT_EQ(codePointAt(c.text, c.pos), c.codePoint);
        EXPECT_EQ(utf8SequenceLength(c.text, c.pos), c.sequenceLength);
    }
}

TEST(TextOperations, HebrewLetterTests) {
    // Four letters of two bytes each put the digit at byte offset 8, and the string is nine bytes
    // long.
    const std::string word = "שלום1";
    EXPECT_EQ(countHebrewLetters(word, 0), 4);
    EXPECT_EQ(countHebrewLetters(word, 8), 0);   // at the digit
    EXPECT_EQ(countHebrewLetters(word, 99), 0);  // past the end
    EXPECT_EQ(countHebrewLetters("\xD7\x90\xD7\xAA\xD7\xAB", 0), 2);  // U+05EB is no letter
    EXPECT_TRUE(isHebrewLetterAt(word, 0));
    EXPECT_FALSE(isHebrewLetterAt(word, 1));  // inside a sequence: malformed
    EXPECT_FALSE(isHebrewLetterAt("\xD6\xB8", 0));  // a point is no letter
    EXPECT_TRUE(isAsciiLetter('a'));
    EXPECT_TRUE(isAsciiLetter('Z'));
    EXPECT_FALSE(isAsciiLetter('5'));
    // 0xD7 is the lead byte of the Hebrew letters, so a byte taken from Hebrew text must not pass
    // for a Latin letter.
    EXPECT_FALSE(isAsciiLetter(0xD7));
    EXPECT_EQ(intToString(-42), "-42");
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(1234), "1234");
}

// In "1,2,3" the first match uses up the 2, so the second comma has no digit before it any more
// and stays: "12,3".
TEST(TextOperations, RegexReplaceFormat) {
    struct Case {
        std::string text, pattern, format, expected;
    } cases[] = {
        {"1,2,3", "(\\d),(\\d)", "$1$2", "12,3"},
        {"a.....b", "\\.{2,}", ".", "a.b"},
        {"ab", "b", "[$&]", "a[b]"},
        {"ab", "b", "$$", "a$"},
        {"ab", "(", "x", "ab"},        // invalid pattern: input unchanged
        {"abc", "[z-a]", "x", "abc"},  // invalid range
    };
    for (const auto& c : cases)
        EXPECT_EQ(regexReplaceFormat(c.text, c.pattern, c.format), c.expected) << c.pattern;
}

TEST(TextOperations, RegexReplaceCallback) {
    auto bracket = [](const std::smatch& m) { return "[" + m.str() + "]"; };
    // Text outside the matches is copied unchanged, and the callback runs once for each match,
    // here for "1" and for "22".
    EXPECT_EQ(regexReplaceCallback("a1b22", "\\d+", bracket), "a[1]b[22]");
    // Empty matches are stepped over as the iterator does.
    EXPECT_EQ(regexReplaceCallback("ab", "x*", bracket), "[]a[]b[]");
    // The callback sees its match in context.
    EXPECT_EQ(regexReplaceCallback("ab", "b",
                                   [](const std::smatch& m) { return m.prefix().str(); }),
              "aa");
    // Two kinds of exception reach the caller: regex_error for a pattern that does not compile,
    // and whatever the callback itself throws, with its type kept.
    EXPECT_THROW(regexReplaceCallback("ab", "(", bracket), std::regex_error);
    EXPECT_THROW(regexReplaceCallback("ab", "a",
                                      [](const std::smatch&) -> std::string {
                                          throw std::out_of_range("too large");
                                      }),
                 std::out_of_range);
}

TEST(TextOperations, HebrewBytesAreNonWordBytes) {
    auto mark = [](const std::smatch&) { return std::string("#"); };
    // Bytes of Hebrew letters do not count as \w, so there is a word boundary between the last
    // letter and the first digit and the number is found. After the Latin x there is none, and the
    // text stays as it is.
    EXPECT_EQ(regexReplaceCallback("טל123456789", "\\b\\d{9}\\b", mark), "טל#");
    EXPECT_EQ(regexReplaceCallback("x123456789", "\\b\\d{9}\\b", mark), "x123456789");
    // '.' consumes one byte, not one character.
    EXPECT_EQ(regexReplaceFormat("\xD7\x90", "^.$", "x"), "\xD7\x90");
    EXPECT_EQ(regexReplaceFormat("\xD7\x90", "^..$", "x"), "x");
    // The six whitespace characters become six underscores, while the two bytes of the letter must
    // not be taken for whitespace.
    EXPECT_EQ(regexReplaceFormat("\xD7\x90 \t\n\v\f\r", "\\s", "_"), "\xD7\x90______");
}

TEST(TextOperations, PatternsAreCompiledOnce) {
    // Comparing addresses proves that the second call returns the stored object and not an equal
    // one compiled again. The first reference has to stay usable after the second call.
    const std::regex& first = compiledRegex("\\d+");
    const std::regex& second = compiledRegex("\\d+");
    EXPECT_EQ(&first, &second);
    EXPECT_THROW(compiledRegex("(("), std::regex_error);
}

TEST(TextOperations, LongTextsRunThrough) {
    std::string text;
    while (text.size() < 100 * 1024) text += "שלום 123, עולם  ... ";
    const std::string replaced = regexReplaceCallback(
        text, "\\d+", [](const std::smatch&) { return std::string("N"); });
    // Looking for '1' is enough, as the digit runs in this text all start with it.
    EXPECT_EQ(replaced.find('1'), std::string::npos);
    // Dots occur here only in threes, so the regex and the literal replacement have to give the
    // same text, and each checks the other.
    EXPECT_EQ(regexReplaceFormat(text, "\\.{2,}", "."), replaceLiteralAll(text, "...", "."));
    EXPECT_EQ(collapseSpaces(text).find("  "), std::string::npos);
    EXPECT_EQ(countHebrewLetters(std::string(60000, 'a').insert(0, "\xD7\x90"), 0), 1);
    std::string letters;
    for (int k = 0; k < 50000; ++k) letters += "\xD7\x90";
    EXPECT_EQ(countHebrewLetters(letters, 0), 50000);
}
