// Sentence and chunk splitter. See splitter.h for the position conventions.
#include "splitter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "StringUtils.h"

namespace splitter {

static const char16_t kDelimiters[] = {u'.', u'?', u'!', u'\r', u'\n', 0};
const char16_t* SENTENCE_DELIMITERS = kDelimiters;

Conf conf = {};

Conf* GetConf() { return &conf; }

namespace {

bool isDelimiter(char16_t c) {
    for (const char16_t* d = SENTENCE_DELIMITERS; *d; ++d)
        if (*d == c) return true;
    return false;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Source position of text index p: the last pair whose first member is <= p
// serves (the first pair when none does); 32-bit arithmetic as the callers
// store source positions in 32 bits.
uint32_t sourcePosition(const OffsetMap& offsets, uint64_t p) {
    if (offsets.empty()) return static_cast<uint32_t>(p);
    size_t chosen = 0;
    for (size_t k = 0; k < offsets.size(); ++k)
        if (offsets[k].first <= p) chosen = k;
    return offsets[chosen].second + static_cast<uint32_t>(p - offsets[chosen].first);
}

size_t findDelimiter(const std::u16string& text, size_t from) {
    for (size_t k = from; k < text.size(); ++k)
        if (isDelimiter(text[k])) return k;
    return std::u16string::npos;
}

struct SentenceBuilder {
    std::list<CSentence>& out;
    const std::vector<std::u16string>& companionWords;
    const std::vector<CBookmark>& bookmarks;
    size_t wordIndex = 0;

    // Builds the sentence text[pos .. last] (last == npos: open-ended).
    void build(const std::u16string& text, size_t pos, size_t last, uint32_t sourcePos) {
        CSentence s;
        s.text = (last == std::u16string::npos) ? text.substr(pos) : text.substr(pos, last - pos + 1);
        s.position = static_cast<int32_t>(sourcePos);
        if (wordIndex < companionWords.size()) {
            size_t n = Tokenize(s.text).size();
            for (size_t k = 0; k < n && wordIndex < companionWords.size(); ++k, ++wordIndex) {
                if (!s.companion.empty() && s.companion.back() != u' ') s.companion += u' ';
                s.companion += companionWords[wordIndex];
            }
        }
        for (const CBookmark& b : bookmarks) {
            if (b.position < pos) continue;
            if (last != std::u16string::npos && b.position > last) continue;
            CBookmark copy = b;
            copy.position = b.position - pos;
            s.bookmarks.push_back(copy);
        }
        s.extra = 0;
        out.push_back(std::move(s));
    }
};

// Removes every `c` from the sentence text; bookmarks after a removed index
// move down by one (a bookmark on the removed character stays). One pass
// over the text (a text of many line breaks once took quadratic time): a
// bookmark moves down by the number of removed indices before it.
void removeChar(CSentence& s, char16_t c) {
    if (s.text.find(c) == std::u16string::npos) return;
    std::vector<uint64_t> removed;  // indices in the text before removal, ascending
    size_t kept = 0;
    for (size_t k = 0; k < s.text.size(); ++k) {
        if (s.text[k] == c)
            removed.push_back(k);
        else
            s.text[kept++] = s.text[k];
    }
    s.text.resize(kept);
    for (CBookmark& b : s.bookmarks)
        b.position -= static_cast<uint64_t>(std::lower_bound(removed.begin(), removed.end(), b.position) - removed.begin());
}

// Chunks one sentence of `units` (code points or UTF-16 units) starting at
// `offset`. The cut falls at the first space at index >= limit, and the space
// begins the next chunk. When the rest holds no such space it stays one
// chunk: cutting it anywhere would split a word (a sentence's last letter
// once went out alone), and a cut there bounds nothing.
template <typename Units, typename Emit>
void chunkSentence(const Units& units, uint64_t offset, int limit, Emit emit) {
    size_t begin = 0;
    const uint64_t lim = static_cast<uint64_t>(static_cast<int64_t>(limit));
    // A limit below 1 never chunks (0 could never advance; negative ones
    // compare as huge unsigned numbers).
    if (limit >= 1) {
        while (static_cast<uint64_t>(units.size() - begin) > lim) {
            size_t remaining = units.size() - begin;
            size_t cut = static_cast<size_t>(lim);
            while (cut < remaining && units[begin + cut] != 0x20) ++cut;
            if (cut == remaining) break;
            emit(offset, offset + cut - 1, begin, cut);
            offset += cut;
            begin += cut;
        }
    }
    if (begin < units.size()) {
        size_t remaining = units.size() - begin;
        emit(offset, offset + remaining - 1, begin, remaining);
    }
}

}  // namespace

std::vector<std::u16string> Tokenize(const std::u16string& text) {
    std::vector<std::u16string> words;
    size_t from = 0;
    while (true) {
        size_t space = text.find(u' ', from);
        if (space == std::u16string::npos) break;
        if (space > from) words.push_back(text.substr(from, space - from));
        from = space + 1;
    }
    if (from < text.size()) words.push_back(text.substr(from));
    return words;
}

void SplitIntoSentences(std::list<CSentence>& sentences, const std::u16string& text,
                        const std::u16string& companion, const OffsetMap& offsets,
                        const std::vector<CBookmark>& bookmarks, bool wholeText) {
    sentences.clear();
    const std::vector<std::u16string> companionWords = Tokenize(companion);
    SentenceBuilder builder{sentences, companionWords, bookmarks};
    const size_t npos = std::u16string::npos;
    const size_t len = text.size();
    size_t pos = 0;

    while (true) {
        while (pos < len && isBlank(text[pos])) ++pos;
        if (pos >= len) break;
        const uint32_t sourcePos = sourcePosition(offsets, pos);
        if (wholeText) {
            builder.build(text, pos, npos, sourcePos);
            break;
        }
        size_t i = findDelimiter(text, pos);
        bool openEnded = false;
        while (true) {
            if (i == npos) {
                openEnded = true;
                break;
            }
            while (i + 1 < len && isDelimiter(text[i + 1])) ++i;
            // A lone full stop directly followed by a visible character (3.5,
            // e.g.x, ." ) does not end the sentence.
            const bool keepsGoing = text[i] == u'.' && (i == 0 || !isDelimiter(text[i - 1])) &&
                                    i != len - 1 && !isBlank(text[i + 1]);
            if (!keepsGoing) break;
            i = findDelimiter(text, i + 1);
        }
        if (openEnded) {
            builder.build(text, pos, npos, sourcePos);
            break;
        }
        builder.build(text, pos, i, sourcePos);
        pos = i + 1;
    }

    for (CSentence& s : sentences) {
        removeChar(s, u'\r');
        removeChar(s, u'\n');
    }
}

std::vector<SplitEntry> split(const std::string& text, int limit) {
    std::vector<SplitEntry> result;
    const std::u16string wide = StringUtils::stringUTF8_to_wstring(text);
    std::list<CSentence> sentences;
    SplitIntoSentences(sentences, wide, std::u16string(), OffsetMap{{0, 0}}, {}, false);
    for (const CSentence& s : sentences) {
        const std::u32string cps = StringUtils::u8_to_u32(StringUtils::wstring_to_stringUTF8(s.text));
        chunkSentence(cps, static_cast<uint64_t>(static_cast<uint32_t>(s.position)), limit,
                      [&](uint64_t start, uint64_t end, size_t begin, size_t count) {
                          result.push_back({start, end, StringUtils::u32_to_u8(cps.substr(begin, count))});
                      });
    }
    return result;
}

std::vector<SplitEntryW> split(const std::u16string& text, int limit) {
    std::vector<SplitEntryW> result;
    std::list<CSentence> sentences;
    SplitIntoSentences(sentences, text, std::u16string(), OffsetMap{{0, 0}}, {}, false);
    for (const CSentence& s : sentences) {
        chunkSentence(s.text, static_cast<uint64_t>(static_cast<uint32_t>(s.position)), limit,
                      [&](uint64_t start, uint64_t end, size_t begin, size_t count) {
                          result.push_back({start, end, s.text.substr(begin, count)});
                      });
    }
    return result;
}

namespace {

template <class Char>
bool isLineBreak(Char c) {
    return c == Char('\r') || c == Char('\n');
}

// The delimiters that are not line breaks.
template <class Char>
bool isMark(Char c) {
    return c == Char('.') || c == Char('?') || c == Char('!');
}

// The length in units of the punctuation character at `at` (0: none): the
// ASCII punctuation and the quotes, guillemets, dashes and ellipsis that
// close a sentence or follow its end (UTF-8 bytes, or UTF-16 units).
size_t punctuationLength(const std::string& text, size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return std::ispunct(c) ? 1 : 0;
    static const char* const kWide[] = {
        "\xC2\xAB", "\xC2\xBB",                                      // « »
        "\xE2\x80\x93", "\xE2\x80\x94",                              // – —
        "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D",  // ‘ ’ “ ”
        "\xE2\x80\xA6", "\xE2\x80\xB9", "\xE2\x80\xBA",                // … ‹ ›
    };
    for (const char* w : kWide)
        if (text.compare(at, std::strlen(w), w) == 0) return std::strlen(w);
    return 0;
}

size_t punctuationLength(const std::u16string& text, size_t at) {
    const char16_t c = text[at];
    if (c < 0x80) return std::ispunct(static_cast<unsigned char>(c)) ? 1 : 0;
    switch (c) {
        case u'\u00AB': case u'\u00BB': case u'\u2013': case u'\u2014': case u'\u2018': case u'\u2019':
        case u'\u201C': case u'\u201D': case u'\u2026': case u'\u2039': case u'\u203A':
            return 1;
        default:
            return 0;
    }
}

// The longest run of punctuation after a word that it takes as its own;
// a longer run stays apart, so that a text of marks alone costs each word a
// bounded look ahead.
constexpr size_t kMaxTrailingPunctuation = 32;

// When text[from ..] up to the next blank, line break or the text's end holds
// only punctuation (at most kMaxTrailingPunctuation units), the last index of
// that run (from - 1 when it is empty); npos otherwise.
template <class Text>
size_t punctuationToWordEnd(const Text& text, size_t from) {
    size_t k = from;
    while (k < text.size() && !isLineBreak(text[k]) && text[k] != ' ' && text[k] != '\t') {
        const size_t n = punctuationLength(text, k);
        if (n == 0 || k + n - from > kMaxTrailingPunctuation) return std::string::npos;
        k += n;
    }
    return k - 1;
}

template <class Text>
bool placeWord(const Text& text, size_t& first, size_t& last) {
    if (first >= text.size() || last < first || isLineBreak(text[first])) return true;
    last = std::min(last, text.size() - 1);
    for (size_t k = first + 1; k <= last; ++k)
        if (isLineBreak(text[k])) {
            last = k - 1;
            break;
        }
    // A sentence ends at its run of marks even when more punctuation follows
    // without a space ("lazy?!," or "home?)."): the word takes that
    // punctuation, and the next sentence's word made of it alone gets no
    // event (its audio still plays).
    const auto takeTrailingPunctuation = [&] {
        const size_t end = punctuationToWordEnd(text, last + 1);
        if (end != std::string::npos && end > last) last = end;
    };
    // Marks right after a line break join that line break's closing run, so
    // a sentence that starts right after them starts inside their word.
    size_t lineStart = first;
    while (lineStart > 0 && isMark(text[lineStart - 1])) --lineStart;
    const bool afterLineBreak = lineStart > 0 && isLineBreak(text[lineStart - 1]);
    if (!afterLineBreak) {
        const bool tail = first > 0 && text[first - 1] != ' ' && text[first - 1] != '\t' &&
                          !isLineBreak(text[first - 1]) &&
                          punctuationToWordEnd(text, first) != std::string::npos;
        if (tail) return false;
        takeTrailingPunctuation();
        return true;
    }
    if (lineStart < first) {
        if (!isMark(text[first])) first = lineStart;
        takeTrailingPunctuation();
        return true;
    }
    for (size_t k = first; k <= last; ++k)
        if (!isMark(text[k])) {
            takeTrailingPunctuation();
            return true;
        }
    if (last + 1 >= text.size()) return true;
    const auto next = text[last + 1];
    return next == ' ' || next == '\t' || isLineBreak(next) || isMark(next);
}

}  // namespace

bool placeWordAsWritten(const std::string& text, size_t& first, size_t& last) {
    return placeWord(text, first, last);
}

bool placeWordAsWritten(const std::u16string& text, size_t& first, size_t& last) {
    return placeWord(text, first, last);
}

}  // namespace splitter

extern "C" void splitter_Split(splitter_Result* out, const char* text, int limit) {
    if (!out) return;
    // A null text would be undefined for std::string; it splits like "".
    const std::vector<splitter::SplitEntry> chunks = splitter::split(std::string(text ? text : ""), limit);
    out->count = static_cast<int32_t>(chunks.size());
    out->items = new char*[chunks.size()];
    for (size_t k = 0; k < chunks.size(); ++k) out->items[k] = strdup(chunks[k].text.c_str());
}

extern "C" void splitter_FreeResult(splitter_Result* result) {
    if (!result) return;
    for (int32_t k = 0; k < result->count; ++k) free(result->items[k]);
    delete[] result->items;
}
