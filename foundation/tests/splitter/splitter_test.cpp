#include "splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <utility>
#include <string>
#include <vector>

#include "StringUtils.h"

namespace {

std::vector<std::string> sentencesOf(const std::u16string& text) {
    std::list<splitter::CSentence> sentences;
    splitter::SplitIntoSentences(sentences, text, u"", {{0, 0}}, {}, false);
    std::vector<std::string> out;
    for (const auto& s : sentences) out.push_back(StringUtils::wstring_to_stringUTF8(s.text));
    return out;
}

TEST(Splitter, SentenceDetectionFollowsDelimiterRules) {
    struct Case {
        std::u16string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {u"", {}},
        {u"  \t  ", {}},
        {u"Hello world. How are you?", {"Hello world.", "How are you?"}},
        {u"It costs 3.5 dollars. Fine", {"It costs 3.5 dollars.", "Fine"}},
        {u"Wait... what?!", {"Wait...", "what?!"}},
        {u"e.g. this", {"e.g.", "this"}},
        {u"He said \"hi.\" Then left.", {"He said \"hi.\" Then left."}},
        {u"Line one\nLine two", {"Line one", "Line two"}},
        {u"A.\r\n\r\nB", {"A.", "B"}},
        {u"\r\nRest", {"", "Rest"}},
        {u"A. \nB", {"A.", "", "B"}},
        {u"No delimiter at all", {"No delimiter at all"}},
        {u"Ends with stop.", {"Ends with stop."}},
        {u"Space before ?  Next", {"Space before ?", "Next"}},
        // Two million line breaks in one sentence: removed in one pass (this
        // once took quadratic time and hung the caller for minutes).
        {u"A." + std::u16string(2000000, u'\n') + u"B", {"A.", "B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sentencesOf(c.text), c.expected) << StringUtils::wstring_to_stringUTF8(c.text);
    }
}

TEST(Splitter, SentencePositionsUseOffsetMap) {
    std::list<splitter::CSentence> sentences;
    // Text index 5 and later map to source 105 + (p - 5).
    splitter::SplitIntoSentences(sentences, u"Abc. Def. Ghi", u"", {{0, 0}, {5, 105}}, {}, false);
    std::vector<int32_t> positions;
    for (const auto& s : sentences) positions.push_back(s.position);
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 105, 110}));
}

TEST(Splitter, WholeTextKeepsEverythingAfterLeadingBlanks) {
    std::list<splitter::CSentence> sentences;
    splitter::SplitIntoSentences(sentences, u"  One. Two.\nThree", u"", {{0, 0}}, {}, true);
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences.front().text, u"One. Two.Three");
    EXPECT_EQ(sentences.front().position, 2);
}

TEST(Splitter, BookmarksAreRebasedAndShiftedByRemovedLineBreaks) {
    std::vector<splitter::CBookmark> marks(2);
    marks[0].position = 3;
    marks[0].name = u"a";
    marks[1].position = 12;
    marks[1].name = u"b";
    marks[1].data3 = 77;
    std::list<splitter::CSentence> sentences;
    // Sentences cover 0..8 and 10..19 (the space at 9 belongs to neither).
    splitter::SplitIntoSentences(sentences, u"Abcdefgh. Jklmnopqr!", u"", {{0, 0}}, marks, false);
    ASSERT_EQ(sentences.size(), 2u);
    ASSERT_EQ(sentences.front().bookmarks.size(), 1u);
    EXPECT_EQ(sentences.front().bookmarks[0].position, 3u);
    ASSERT_EQ(sentences.back().bookmarks.size(), 1u);
    EXPECT_EQ(sentences.back().bookmarks[0].position, 2u);
    EXPECT_EQ(sentences.back().bookmarks[0].data3, 77);

    marks[0].position = 4;  // on the line feed
    marks[1].position = 2;
    splitter::SplitIntoSentences(sentences, u"Hi.\r\n", u"", {{0, 0}}, marks, false);
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences.front().text, u"Hi.");
    ASSERT_EQ(sentences.front().bookmarks.size(), 2u);
    EXPECT_EQ(sentences.front().bookmarks[0].position, 3u);
    EXPECT_EQ(sentences.front().bookmarks[1].position, 2u);
}

TEST(Splitter, CompanionWordsFollowSentenceWordCounts) {
    std::list<splitter::CSentence> sentences;
    splitter::SplitIntoSentences(sentences, u"One two. Three four five.", u"w1 w2  w3 w4", {{0, 0}}, {}, false);
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_EQ(sentences.front().companion, u"w1 w2");
    EXPECT_EQ(sentences.back().companion, u"w3 w4");
}

TEST(Splitter, TokenizeSplitsAtSpacesOnly) {
    EXPECT_EQ(splitter::Tokenize(u"  a  b\tc "), (std::vector<std::u16string>{u"a", u"b\tc"}));
    EXPECT_TRUE(splitter::Tokenize(u"").empty());
}

// Builds a sentence of `length` letters with spaces at the given indexes.
std::string lettersWithSpaces(size_t length, std::vector<size_t> spaces) {
    std::string s(length, 'x');
    for (size_t k : spaces) s[k] = ' ';
    return s;
}

// A sentence's word, [first, last] before placing, as the sentence's text
// without its line breaks reaches it; after placing, the word as written.
TEST(Splitter, WordsArePlacedAsWrittenAcrossLostLineBreaks) {
    struct Case {
        const char* text;
        size_t first, last;              // before placing
        size_t placedFirst, placedLast;  // after
        bool timed;
    };
    const Case cases[] = {
        {"Wait\n...\nfor it.", 0, 7, 0, 3, true},         // "Wait..."
        {"Go from\r\n?! there.", 3, 10, 3, 6, true},      // "from?!"
        {"Go from\r? country.", 3, 7, 3, 6, true},        // "from?"
        {"Go hills\r\n.) home", 10, 10, 10, 10, false},   // "." of ".)" alone: no event
        {"Go hills\r\n.) home", 11, 11, 10, 11, true},    // ")" takes its line's "."
        {"Go hills \n.) home", 10, 10, 10, 10, false},    // "." after a blank
        {"Hi \n!! there", 4, 5, 4, 5, true},               // "!!" a word of its own
        {"One\r...two", 7, 9, 4, 9, true},                 // "two" takes "..."
        {"Go hills\n.", 9, 9, 9, 9, true},                 // punctuation ending the text
        // Punctuation after a sentence's marks, without a space, goes with
        // the word before; that punctuation alone gets no event.
        {"Is it lazy?!, yes", 6, 11, 6, 12, true},         // "lazy?!,"
        {"Is it lazy?!, yes", 12, 12, 12, 12, false},      // ","
        {"Go home?, now", 3, 7, 3, 8, true},                // "home?,"
        {"Wait for...: this", 5, 10, 5, 11, true},          // "for...:"
        {"Go (home?). Now", 3, 8, 3, 10, true},             // "(home?)."
        {"Go (home?). Now", 9, 10, 9, 10, false},           // ")."
        {"Go\nhome?!; now", 3, 8, 3, 9, true},              // "home?!;" at a line start
        {"Go\nhome?!; now", 9, 9, 9, 9, false},             // ";"
        {"Go\n?!, now", 5, 5, 3, 5, true},                  // "," takes its line's "?!"
        {"Hi \n!!, there", 4, 5, 4, 5, false},              // "!!" runs into ","
        {"Hi \n!!, there", 6, 6, 4, 6, true},               // "," takes "!!"
        {"Is it lazy?!,yes", 6, 11, 6, 11, true},          // a word follows: left alone
        {"Is it lazy?! , yes", 13, 13, 13, 13, true},      // "," a word of its own
        // No line break: left alone.
        {"what?!really", 6, 11, 6, 11, true},
        {"x\nwhat?!really", 2, 7, 2, 7, true},
        {"x\nwhat?!really", 8, 13, 8, 13, true},
        {"Hello world.", 6, 11, 6, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringUtils::forConsole(std::string(c.text)) + " at " + std::to_string(c.first));
        size_t first = c.first, last = c.last;
        EXPECT_EQ(splitter::placeWordAsWritten(std::string(c.text), first, last), c.timed);
        EXPECT_EQ(first, c.placedFirst);
        EXPECT_EQ(last, c.placedLast);
        // The UTF-16 form agrees on ASCII text.
        size_t firstW = c.first, lastW = c.last;
        EXPECT_EQ(splitter::placeWordAsWritten(StringUtils::stringUTF8_to_wstring(c.text), firstW, lastW), c.timed);
        EXPECT_EQ(firstW, c.placedFirst);
        EXPECT_EQ(lastW, c.placedLast);
    }
}

// Words ending in every combination of up to three closing marks, some at
// a line's end, cut into sentences and into words at spaces as a voice
// takes them: each written word gets exactly one event, covering it whole,
// in the UTF-16 and the UTF-8 form alike.
TEST(Splitter, WordsEndingInMarksGetOneEventEach) {
    const std::u16string marks[] = {u".", u"!", u"?", u"\u2026", u",", u";", u":", u")", u"]", u"\"", u"\u201D"};
    const std::u16string stems[] = {u"lazy", u"(home", u"\"for", u"caf\u00E9", u"\U0001F600x"};
    const std::u16string separators[] = {u" ", u" ", u" ", u"\n", u"\r\n", u" \n"};
    std::vector<std::u16string> tails;
    for (const std::u16string& a : marks) {
        tails.push_back(a);
        for (const std::u16string& b : marks) {
            tails.push_back(a + b);
            for (const std::u16string& c : marks) tails.push_back(a + b + c);
        }
    }
    std::u16string text = u"Start";
    for (size_t k = 0; k < tails.size(); ++k)
        text += separators[k % std::size(separators)] + stems[k % std::size(stems)] + tails[k];

    // The written words: runs of anything but spaces and line breaks.
    std::vector<std::pair<size_t, size_t>> written;  // first, last
    for (size_t i = 0; i < text.size();) {
        if (text[i] == u' ' || text[i] == u'\r' || text[i] == u'\n') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end + 1 < text.size() && text[end + 1] != u' ' && text[end + 1] != u'\r' && text[end + 1] != u'\n')
            ++end;
        written.emplace_back(i, end);
        i = end + 1;
    }

    // UTF-8 byte offset of each UTF-16 unit (and of the end).
    const std::string utf8 = StringUtils::wstring_to_stringUTF8(text);
    std::vector<size_t> byteOf;
    for (size_t k = 0, b = 0; k < text.size(); ++k) {
        byteOf.push_back(b);
        const char16_t c = text[k];
        b += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c <= 0xDBFF) ? 4 : (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 3;
    }
    byteOf.push_back(utf8.size());

    std::list<splitter::CSentence> sentences;
    splitter::SplitIntoSentences(sentences, text, u"", {{0, 0}}, {}, false);
    std::vector<size_t> events(written.size(), 0);
    size_t next = 0;  // written words before it have had their events
    for (const splitter::CSentence& s : sentences) {
        // The text's index of each unit of the sentence, whose line breaks are gone.
        std::vector<size_t> at;
        for (size_t j = static_cast<size_t>(s.position); char16_t unit : s.text) {
            while (j < text.size() && text[j] != unit && (text[j] == u'\r' || text[j] == u'\n')) ++j;
            at.push_back(j++);
        }
        for (size_t i = 0; i < s.text.size();) {
            if (s.text[i] == u' ') {
                ++i;
                continue;
            }
            const size_t end = std::min(s.text.find(u' ', i), s.text.size());
            size_t first = at[i], last = at[end - 1];
            size_t firstByte = byteOf[first], lastByte = byteOf[last + 1] - 1;
            i = end;
            const bool timed = splitter::placeWordAsWritten(text, first, last);
            const std::string seen = StringUtils::forConsole(StringUtils::wstring_to_stringUTF8(
                text.substr(std::min(first, text.size()), last >= first ? last - first + 1 : 0)));
            EXPECT_EQ(splitter::placeWordAsWritten(utf8, firstByte, lastByte), timed) << seen;
            if (!timed) continue;
            EXPECT_EQ(firstByte, byteOf[first]) << seen;
            EXPECT_EQ(lastByte, byteOf[last + 1] - 1) << seen;
            size_t k = next;
            while (k < written.size() && written[k].first < first) ++k;
            ASSERT_TRUE(k < written.size() && written[k] == std::make_pair(first, last))
                << "event " << first << ".." << last << " (" << seen << ") is not one whole word, or out of order";
            ++events[k];
            next = k;
        }
    }
    for (size_t k = 0; k < written.size(); ++k)
        EXPECT_EQ(events[k], 1u) << "word at " << written[k].first << ": "
                                 << StringUtils::forConsole(StringUtils::wstring_to_stringUTF8(
                                        text.substr(written[k].first, written[k].second - written[k].first + 1)));
}

TEST(Splitter, ChunksCutAtFirstSpaceAfterLimit) {
    struct Case {
        std::string text;
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
    };
    const Case cases[] = {
        {lettersWithSpaces(200, {50}), {{0, 199}}},
        // No space at or after the limit: the rest stays one chunk, since a
        // cut there would only split a word (its last letter once went out
        // alone, as (200, 200) here and (449, 449) below).
        {lettersWithSpaces(201, {}), {{0, 200}}},
        {lettersWithSpaces(201, {200}), {{0, 199}, {200, 200}}},
        {lettersWithSpaces(450, {150, 230, 440}), {{0, 229}, {230, 439}, {440, 449}}},
        {lettersWithSpaces(450, {150, 230, 420}), {{0, 229}, {230, 449}}},
        // A long run without a space after the last cut stays whole too.
        {"Hello " + std::string(300, 'x') + ".", {{0, 306}}},
        {lettersWithSpaces(100000, {}), {{0, 99999}}},
        {lettersWithSpaces(900, {10, 250, 600}), {{0, 249}, {250, 599}, {600, 899}}},
        // A trailing space at or after the limit still cuts, as before.
        {lettersWithSpaces(206, {205}), {{0, 204}, {205, 205}}},
    };
    for (const Case& c : cases) {
        auto chunks = splitter::split(c.text, 200);
        std::vector<std::pair<uint64_t, uint64_t>> got;
        std::string joined;
        for (auto& ch : chunks) {
            got.emplace_back(ch.start, ch.end);
            EXPECT_EQ(ch.text.size(), ch.end - ch.start + 1);
            joined += ch.text;
        }
        EXPECT_EQ(got, c.ranges) << c.text.size();
        EXPECT_EQ(joined, c.text);
        // The UTF-16 form cuts identically for ASCII text.
        auto wide = splitter::split(StringUtils::stringUTF8_to_wstring(c.text), 200);
        ASSERT_EQ(wide.size(), chunks.size());
        for (size_t k = 0; k < wide.size(); ++k) {
            EXPECT_EQ(wide[k].start, chunks[k].start);
            EXPECT_EQ(wide[k].end, chunks[k].end);
        }
    }
}

// In the UTF-16 form a character beyond U+FFFF is two units: a chunk must
// never end between them, nor inside the word that holds them.
TEST(Splitter, Utf16ChunksNeverSplitACharacterOrAWord) {
    const std::u16string smile = u"\U0001F600";
    struct Case {
        std::u16string text;
        std::vector<std::pair<uint64_t, uint64_t>> ranges;
    };
    const Case cases[] = {
        {std::u16string(199, u'x') + smile, {{0, 200}}},
        {smile + std::u16string(250, u'b'), {{0, 251}}},
        {smile + std::u16string(200, u'b') + u" world", {{0, 201}, {202, 207}}},
        {u"Hi. " + std::u16string(150, u'a') + u" " + std::u16string(60, u'b') + smile, {{0, 2}, {4, 216}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint64_t, uint64_t>> got;
        for (const auto& ch : splitter::split(c.text, 200)) {
            got.emplace_back(ch.start, ch.end);
            ASSERT_FALSE(ch.text.empty());
            EXPECT_FALSE(ch.text.back() >= 0xD800 && ch.text.back() <= 0xDBFF) << "ends inside a character";
        }
        EXPECT_EQ(got, c.ranges) << StringUtils::wstring_to_stringUTF8(c.text);
    }
}

TEST(Splitter, SecondPieceBeginsWithTheSpaceAtTheCut) {
    auto chunks = splitter::split(lettersWithSpaces(450, {150, 230, 440}), 200);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[1].text.front(), ' ');
    EXPECT_EQ(chunks[2].text.front(), ' ');
}

TEST(Splitter, Utf8ChunksCountCodePointsAndSkipEmptySentences) {
    // "Shalom" in Hebrew, then an accented sentence; positions count characters.
    const std::string text = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D. Caf\xC3\xA9 ok.\r\n\r\n";
    auto chunks = splitter::split(text, 200);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].start, 0u);
    EXPECT_EQ(chunks[0].end, 4u);
    EXPECT_EQ(chunks[0].text, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.");
    EXPECT_EQ(chunks[1].start, 6u);
    EXPECT_EQ(chunks[1].end, 13u);
    EXPECT_EQ(chunks[1].text, "Caf\xC3\xA9 ok.");
    // A line break alone makes an empty sentence, which gives no chunk.
    EXPECT_EQ(splitter::split(std::string("A. \nB"), 200).size(), 2u);
    // Ill-formed UTF-8 becomes U+FFFD instead of failing.
    auto bad = splitter::split(std::string("a\xFF" "b"), 200);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].text, "a\xEF\xBF\xBD" "b");
}

TEST(Splitter, NonPositiveLimitNeverChunks) {
    const std::string text = lettersWithSpaces(50, {10, 20});
    for (int limit : {0, -1}) {
        auto chunks = splitter::split(text, limit);
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].end, 49u);
    }
}

TEST(Splitter, PlainEntryCopiesChunksAndFreesThem) {
    splitter_Result r{-1, nullptr};
    splitter_Split(&r, "One. Two.", 200);
    ASSERT_EQ(r.count, 2);
    EXPECT_STREQ(r.items[0], "One.");
    EXPECT_STREQ(r.items[1], "Two.");
    splitter_FreeResult(&r);

    splitter_Result empty{-1, nullptr};
    splitter_Split(&empty, "", 200);
    EXPECT_EQ(empty.count, 0);
    EXPECT_NE(empty.items, nullptr);
    splitter_FreeResult(&empty);

    // A null text is taken as empty instead of crashing the caller.
    splitter_Result none{-1, nullptr};
    splitter_Split(&none, nullptr, 200);
    EXPECT_EQ(none.count, 0);
    EXPECT_NE(none.items, nullptr);
    splitter_FreeResult(&none);
    splitter_Split(nullptr, "Text.", 200);
    EXPECT_EQ(splitter::GetConf(), &splitter::conf);
}

}  // namespace
