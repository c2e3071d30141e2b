#include "markup_filter.h"

namespace voxbridge {
namespace {

// The two tags are matched by a hand-written scanner rather than std::regex:
// the library's regex matcher recurses once per character it consumes, so a
// long digit or blank run inside a tag ("<bookmark mark=\"" and 100000
// digits) overflowed the stack. The scanner accepts exactly what the
// patterns <bookmark mark="\d+"\s*/> and </pitch> accept, case-insensitively
// in ASCII only: \d is 0-9, \s is space, \t, \n, \v, \f and \r. It works on
// UTF-16 units (surrogates kept as they are), so positions and lengths are
// UTF-16 positions and lengths, and one pass costs time linear in the text.

char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Advances `pos` over `literal` (lower-case ASCII) when the text holds it there.
bool skipLiteral(const std::u16string& text, size_t& pos, const char16_t* literal) {
    size_t p = pos;
    for (; *literal; ++literal, ++p) {
        if (p >= text.size() || asciiLower(text[p]) != *literal) return false;
    }
    pos = p;
    return true;
}

// Length of a bookmark tag starting at `start`, or 0.
size_t bookmarkLength(const std::u16string& text, size_t start) {
    size_t p = start;
    if (!skipLiteral(text, p, u"<bookmark mark=\"")) return 0;
    const size_t digits = p;
    while (p < text.size() && isAsciiDigit(text[p])) ++p;
    if (p == digits || !skipLiteral(text, p, u"\"")) return 0;
    while (p < text.size() && isAsciiSpace(text[p])) ++p;
    if (!skipLiteral(text, p, u"/>")) return 0;
    return p - start;
}

// Length of a closing pitch tag starting at `start`, or 0.
size_t pitchEndLength(const std::u16string& text, size_t start) {
    size_t p = start;
    return skipLiteral(text, p, u"</pitch>") ? p - start : 0;
}

// Replaces every match, leftmost first and not overlapping, by as many blanks.
void blankMatches(std::u16string& text, size_t (*matchLength)(const std::u16string&, size_t)) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = text[i] == u'<' ? matchLength(text, i) : 0;
        if (n == 0) {
            ++i;
            continue;
        }
        text.replace(i, n, n, u' ');
        i += n;
    }
}

}  // namespace

std::u16string filterMarkup(const std::u16string& text) {
    std::u16string result = text;
    blankMatches(result, bookmarkLength);
    blankMatches(result, pitchEndLength);
    return result;
}

}  // namespace voxbridge
