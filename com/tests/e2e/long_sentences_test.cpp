// Long sentences through the whole road with an own voice: the bridge cuts
// them into parts, the worker's engine speaks each part, and every word event
// that comes back must name one whole word of the text at its UTF-16
// position, whatever characters come before or after a cut or a line break
// that the sentence before took into its closing run.
#include "SayFixture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace talvex_e2e;

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out += s;
    return out;
}

// UTF-16 length of a well-formed UTF-8 text.
size_t utf16Length(const std::string& text)
{
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++units;
        if (c >= 0xF0)
            ++units;  // beyond U+FFFF: a surrogate pair
    }
    return units;
}

// A word of a text as written: a run of anything but spaces and line breaks.
struct Word {
    size_t position, length;  // UTF-16 units
    std::string text;         // UTF-8
    // Punctuation alone at the start of a line joins the closing run of the
    // sentence before it: it may go without an event, but one it gets covers
    // it whole.
    bool mayGoUntimed;
};

std::vector<Word> wordsOf(const std::string& text)
{
    std::vector<Word> words;
    const auto separator = [&](size_t k) { return text[k] == ' ' || text[k] == '\r' || text[k] == '\n'; };
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        if (separator(i)) {
            ++i;
            ++units;
            continue;
        }
        size_t end = i;
        bool punctuationOnly = true;
        for (; end < text.size() && !separator(end); ++end)
            punctuationOnly = punctuationOnly && std::ispunct(static_cast<unsigned char>(text[end]));
        const std::string word = text.substr(i, end - i);
        const bool lineStart = i > 0 && (text[i - 1] == '\r' || text[i - 1] == '\n');
        words.push_back({units, utf16Length(word), word, punctuationOnly && lineStart});
        units += utf16Length(word);
        i = end;
    }
    return words;
}

std::string visible(std::string s)
{
    for (size_t at = 0; (at = s.find_first_of("\r\n", at)) != std::string::npos; at += 2)
        s.replace(at, 1, s[at] == '\r' ? "\\r" : "\\n");
    return s;
}

// Matches each word event to the word at its position: the event must cover
// exactly that whole word, in order (a word whose audio spans several parts has
// one line per part, all alike). Returns which words had an event.
std::vector<bool> matchEventsToWords(const std::vector<WordLine>& events, const std::vector<Word>& words)
{
    std::vector<bool> seen(words.size(), false);
    size_t next = 0;  // words before it have had their events
    const WordLine* previous = nullptr;
    for (const WordLine& e : events) {
        if (previous && previous->position == e.position && previous->length == e.length)
            continue;
        previous = &e;
        size_t k = next;
        while (k < words.size() && words[k].position < e.position)
            ++k;
        const bool whole = k < words.size() && words[k].position == e.position && words[k].length == e.length;
        EXPECT_TRUE(whole) << "event at " << e.position << "+" << e.length << " (" << visible(e.text)
                           << ") is not one whole word, or out of order";
        if (!whole)
            continue;
        // The event's text shows at most a word's first 60 characters.
        if (words[k].length <= 60) {
            EXPECT_EQ(e.text, words[k].text) << e.position;
        }
        seen[k] = true;
        next = k + 1;
    }
    return seen;
}

TEST_F(SayTest, LongSentencesKeepTheirWordsWholeAtExactPositions)
{
    settings("[general]\nlog_enabled=yes\nuse_cache=no\n");
    const std::string smile = "\xF0\x9F\x98\x80";
    struct Case {
        const char* label;
        std::string sentence;
    };
    // Each sentence is long enough for the bridge to cut it.
    const Case cases[] = {
        {"long sentence", "The " + repeat("world ", 45) + "ends here."},
        {"no space after the limit", "Hello " + std::string(300, 'x') + "."},
        {"beyond U+FFFF before a cut", smile + std::string(200, 'b') + " world."},
        {"beyond U+FFFF around cuts", "Hi " + smile + smile + " there " + repeat("ab ", 70) + smile + "x " + smile +
                                          " " + repeat("cd ", 70) + "end."},
        {"repeated words", smile + smile + " " + repeat("b ", 350) + "end."},
        {"CJK", repeat("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C ok ", 40) + "\xE5\x86\x8D\xE8\xA7\x81 end."},
        {"accented letters",
         repeat("Caf\xC3\xA9 cr\xC3\xA8me ", 25) + repeat("na\xC3\xAFve e\xCC\x81te\xCC\x81 ", 12) + "fin."},
    };
    // One run speaks every sentence: each run starts the real programs.
    std::string text;
    for (const Case& c : cases)
        text += (text.empty() ? "" : " ") + c.sentence;
    std::ofstream(folder + "/long.txt") << text;
    const SayRun r = say("--voice Talvex_en-US_Standin --file long.txt -o long.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    ASSERT_FALSE(r.words.empty()) << r.out;

    const std::vector<Word> words = wordsOf(text);
    const std::vector<bool> seen = matchEventsToWords(r.words, words);
    // Which sentence a missing word belongs to.
    size_t sentenceStart = 0, caseIndex = 0;
    for (size_t k = 0; k < words.size(); ++k) {
        while (caseIndex + 1 < std::size(cases) &&
               words[k].position >= sentenceStart + utf16Length(cases[caseIndex].sentence) + 1) {
            sentenceStart += utf16Length(cases[caseIndex].sentence) + 1;
            ++caseIndex;
        }
        EXPECT_TRUE(seen[k]) << cases[caseIndex].label << ": no event for the word at " << words[k].position << " ("
                             << words[k].text.substr(0, 60) << ")";
    }

    // The bridge never sends a sentence's last character as a part of its own.
    const std::string log = readFile(folder + "/roaming/Talvex-log.txt");
    ASSERT_NE(log.find("Sending part: ["), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("Sending part: [1 bytes]"), std::string::npos);
}

// Lines that begin with punctuation, alone, before a space or run into a
// word, in every kind of line break; now and then a line long enough to be
// cut. Seeded: the same text every run.
std::string punctuatedLines(unsigned seed, int lines)
{
    std::mt19937 random(seed);
    auto pick = [&](const auto& list) { return std::string(list[random() % std::size(list)]); };
    const char* const leads[] = {".", "...", "!!", "?", "?!", ".)"};
    const char* const words[] = {"Wait", "for", "it", "Go", "from", "country", "hills", "home", "caf\xC3\xA9",
                                 "\xE2\x80\xA6", "\xF0\x9F\x98\x80" "x", "end.", "why?", "now!", "(so)"};
    const char* const breaks[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
    std::string text = "First line";
    for (int l = 0; l < lines; ++l) {
        text += pick(breaks);
        const unsigned how = random() % 4;  // alone, before a space, into a word, none
        if (how < 3)
            text += pick(leads);
        if (how == 0)
            continue;
        if (how == 1)
            text += " ";
        const int n = random() % 10 == 0 ? 50 : 1 + static_cast<int>(random() % 4);
        for (int w = 0; w < n; ++w)
            text += (w ? " " : "") + pick(words);
        if (random() % 3 == 0)
            text += " ";
    }
    return text;
}

TEST_F(SayTest, LinesBeginningWithPunctuationKeepTheirWordsWhole)
{
    settings("[general]\nlog_enabled=yes\nuse_cache=no\n");
    // The rows once seen go first: a word joined with the punctuation of the
    // next line reached over the line break into it, and punctuation run into
    // the next sentence's first word was cut in two.
    const std::string rows[] = {
        "Wait\n...\nfor it.",
        "Go from\n!! country.",
        "Go from\r? country.",
        "Go from\r\n?! there.",
        "\xE2\x80\xA6 hills\r\n.) home",
        "Over the hills \n.) and far away",
        // Punctuation right after a sentence's marks belongs to their word.
        "Is it lazy?!, yes",
        "Go home?, now",
        "Wait for...: this",
        "Go (home?); then\n?!, now",
    };
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    text += punctuatedLines(79, 40);
    std::ofstream(folder + "/lines.txt", std::ios::binary) << text;
    const SayRun r = say("--voice Talvex_en-US_Standin --file lines.txt -o lines.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    ASSERT_FALSE(r.words.empty()) << r.out;

    const std::vector<Word> words = wordsOf(text);
    const std::vector<bool> seen = matchEventsToWords(r.words, words);
    for (size_t k = 0; k < words.size(); ++k)
        EXPECT_TRUE(seen[k] || words[k].mayGoUntimed) << "no event for the word at " << words[k].position << " ("
                                                      << visible(words[k].text) << ")";
}

// Words ending in every pair of closing marks (and some triples): a
// sentence ends at its marks, the punctuation after them goes with their
// word, and each word gets one event covering it whole.
TEST_F(SayTest, WordsEndingInMarksKeepTheirPunctuation)
{
    settings("[general]\nlog_enabled=yes\nuse_cache=no\n");
    const char* const marks[] = {".", "!", "?", "\xE2\x80\xA6", ",", ";", ":", ")", "]", "\"", "\xE2\x80\x9D"};
    const char* const stems[] = {"lazy", "(home", "\"for", "caf\xC3\xA9"};
    const char* const separators[] = {" ", " ", " ", "\n", "\r\n"};
    std::vector<std::string> tails;
    for (const char* a : marks)
        for (const char* b : marks) {
            tails.push_back(std::string(a) + b);
            tails.push_back(std::string(a) + b + marks[tails.size() % std::size(marks)]);
        }
    std::string text = "Start";
    for (size_t k = 0; k < tails.size(); ++k)
        text += separators[k % std::size(separators)] + std::string(stems[k % std::size(stems)]) + tails[k];
    std::ofstream(folder + "/marks.txt", std::ios::binary) << text;
    const SayRun r = say("--voice Talvex_en-US_Standin --file marks.txt -o marks.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    ASSERT_FALSE(r.words.empty()) << r.out;

    const std::vector<Word> words = wordsOf(text);
    const std::vector<bool> seen = matchEventsToWords(r.words, words);
    for (size_t k = 0; k < words.size(); ++k)
        EXPECT_TRUE(seen[k]) << "no event for the word at " << words[k].position << " (" << visible(words[k].text)
                             << ")";
}

}  // namespace
