#include "ReplacementDictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

TEST(ReplacementDictionary, ProcessesSentences) {
    struct Case {
        std::string dictionary;
        std::string sentence;
        std::string expected;
    };
    const Case cases[] = {
        {"Dr.\tDoctor\nhello\tgoodbye", "Ask DR. Smith, HELLO.", "Ask Doctor Smith, goodbye"},
        {"\"Good morning\"\tHi there!", "  good Morning...  ", "Hi there!"},
        // Whole-sentence entries win, and only the first one counts.
        {"hi\tyo\n\"hi\"\tfirst\n\"hi\"\tsecond", "Hi.", "first"},
        // Entries apply in line order.
        {"a\tb\nb\tc", "a", "c"},
        // Accents and case are ignored; matches are substrings, not words.
        {"resume\tCV", "My R\xC3\xA9sum\xC3\xA9s", "My CVs"},
        {"cat\tdog", "concatenate", "condogenate"},
        // Ignored lines: empty, no TAB, key with trailing TAB, leading TAB and value.
        {"\n   \nnotab\nkey\t\n\tvalue\n", " Keep it. ", "Keep it"},
        {"", "...", ""},
        // CR LF parses like LF.
        {"one\t1\r\ntwo\t2\r\n", "one two", "1 2"},
        // A value may hold TABs; a key's space before the TAB must match.
        {"x\ty\tz", "x", "y\tz"},
        {"a \tA", "ab a b", "ab Ab"},
        // A number sign starts no comment.
        {"#tag\thash", "#tag", "hash"},
    };
    for (const Case& c : cases) {
        auto dict = ReplacementDictionary::fromString(c.dictionary);
        EXPECT_EQ(dict.process(c.sentence), c.expected) << c.dictionary;
    }
}

TEST(ReplacementDictionary, ClassifiesLines) {
    auto dict = ReplacementDictionary::fromString("\"Good morning\"\tHi\nDr.\tDoctor\n\"\"\tempty\n\"\tq\nk\tv\n");
    ASSERT_EQ(dict.sentenceEntries().size(), 2u);
    EXPECT_EQ(std::get<0>(dict.sentenceEntries()[0]), "Good morning");
    EXPECT_EQ(std::get<0>(dict.sentenceEntries()[1]), "");
    ASSERT_EQ(dict.replacementEntries().size(), 3u);
    EXPECT_EQ(std::get<0>(dict.replacementEntries()[1]), "\"");
}

TEST(ReplacementDictionary, ReadsFileAndReportsMissingOne) {
    const std::string path = ::testing::TempDir() + "talvex_dict_test.txt";
    {
        std::ofstream f(path, std::ios::binary);
        f << "\xEF\xBB\xBF" "bom\tX\nword\tW\n";
    }
    auto dict = ReplacementDictionary::fromFile(path);
    // The byte order mark stays in front of the first key.
    ASSERT_EQ(dict.replacementEntries().size(), 2u);
    EXPECT_EQ(std::get<0>(dict.replacementEntries()[0]), "\xEF\xBB\xBF" "bom");
    EXPECT_EQ(dict.process("a word"), "a W");
    std::remove(path.c_str());
    try {
        ReplacementDictionary::fromFile(path);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "unable to open file: |" + path + "|");
    }
}

TEST(TrimSentence, RemovesWhiteSpaceAndFullStopsOnly) {
    EXPECT_EQ(trimSentence(" .\t.Hi. there..\r\n"), "Hi. there");
    EXPECT_EQ(trimSentence("..."), "");
    EXPECT_EQ(trimSentence("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

}  // namespace
