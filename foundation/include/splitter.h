// Sentence and chunk splitter shared by the engine API (UTF-8 form) and the
// speech-API bridge (UTF-16 form). Stateless and reentrant; depends only on
// StringUtils' conversions, so libvoxbridge can build it too.
//
// Basic usage:
//   auto chunks = splitter::split(std::string("Hello world. How are you?"), 200);
//   for (auto& c : chunks) { /* c.start, c.end (inclusive), c.text */ }
//
// Positions: a sentence's position counts UTF-16 units of the text; the offset
// of a chunk inside its sentence counts code points (UTF-8 form) or UTF-16
// units (UTF-16 form). A chunk holds at least `limit` characters unless it is
// the last piece of its sentence; it is cut before the first space at index
// >= limit, and that space begins the next chunk. A rest without such a space
// stays whole, so a chunk never ends inside a word.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace splitter {

// The five delimiters: full stop, question mark, exclamation mark, CR, LF.
extern const char16_t* SENTENCE_DELIMITERS;

struct CBookmark {
    uint64_t position = 0;  // UTF-16 index; relative to the sentence once copied into one
    std::u16string name;
    // Opaque data carried unchanged with the bookmark.
    int32_t data1 = 0;
    uint8_t data2[16] = {};
    int32_t data3 = 0;
    int16_t data4 = 0;
    int32_t data5 = 0;
};

struct CSentence {
    std::u16string text;  // delimiters kept, CR and LF removed
    int32_t position = 0; // start in the source text, through the offset map
    std::vector<CBookmark> bookmarks;
    std::u16string companion;
    int32_t extra = 0;    // always 0
};

// (position in the text, position in the source text), sorted by the first member.
using OffsetMap = std::vector<std::pair<uint64_t, uint32_t>>;

struct SplitEntry {
    uint64_t start = 0;
    uint64_t end = 0;  // inclusive: start + length - 1
    std::string text;  // UTF-8
};

struct SplitEntryW {
    uint64_t start = 0;
    uint64_t end = 0;  // inclusive, UTF-16 units
    std::u16string text;
};

struct Conf {
    int32_t reserved[8];
};
extern Conf conf;  // zero at start; nothing reads or writes it
Conf* GetConf();

// Clears `sentences` and fills it. `offsets` must hold at least one pair.
void SplitIntoSentences(std::list<CSentence>& sentences, const std::u16string& text,
                        const std::u16string& companion, const OffsetMap& offsets,
                        const std::vector<CBookmark>& bookmarks, bool wholeText);

// Chunks counted in code points; ill-formed UTF-8 becomes U+FFFD.
// A limit below 1 never chunks.
std::vector<SplitEntry> split(const std::string& text, int limit);
// Chunks counted in UTF-16 units. A limit below 1 never chunks.
std::vector<SplitEntryW> split(const std::u16string& text, int limit);

// The words of a text separated by spaces (tabs do not separate; no empty words).
std::vector<std::u16string> Tokenize(const std::u16string& text);

// Where the event of one word of a sentence belongs in the text as written.
// On entry [first, last] are the text's indexes (bytes or UTF-16 units) of
// the word's first character and of the last unit before the character that
// follows it in the sentence. A sentence's text has lost the line breaks of
// its closing run, so a word may reach over one into the punctuation that
// begins the next line; its event ends where its own line ends. Punctuation
// that begins a line and runs straight into the next sentence's first word
// ("Go\n.)" holds the word ".)") belongs with that word: its event starts at
// the line's start, and the false result says a word of that punctuation
// alone gets no event. A sentence also ends at its marks when punctuation
// follows them without a space ("lazy?!, yes" or "(home?)." are two
// sentences each): the word before takes that punctuation up to the next
// blank or line break ("lazy?!,"), and the next sentence's word made of it
// alone gets no event (false).
bool placeWordAsWritten(const std::string& text, size_t& first, size_t& last);
bool placeWordAsWritten(const std::u16string& text, size_t& first, size_t& last);

}  // namespace splitter

// Plain (unmangled) entry over the UTF-8 form. Not exported from the shared
// libraries that build this file: no caller outside them needs it.
extern "C" {
struct splitter_Result {
    int32_t count;
    char** items;  // array from new[], each string from malloc
};
// Fills out->count and out->items; a null text splits like "" (no chunks,
// an empty array); a null out does nothing.
// Release with splitter_FreeResult.
void splitter_Split(splitter_Result* out, const char* text, int limit);
// Frees every string, then the array; the record's fields are left as they were.
void splitter_FreeResult(splitter_Result* result);
}
