/*
 * Turns raw bytes into the UTF-16 text to be spoken: a size-limited read from a descriptor, a
 * strict decode that picks the encoding from the leading bytes, and a check for text with nothing
 * in it to speak. The steps share no state and hand on their results through the caller's strings,
 * so the check must follow a successful decode of the same bytes. Failures come back as false plus
 * a message, written only when the error pointer is not null. The decoder replaces nothing: the
 * first bad unit ends it, and a NUL prompts a guess at the encoding only to word the message.
 */
#include "SayText.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace talvexsay {

// On failure `bytes` keeps what was read before it, so callers must go by the return value. The
// descriptor stays open and is the caller's to close.
bool readTextBytes(int fd, const std::string& source, std::string& bytes, std::string* error)
{
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = "cannot read " + source + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        // Tested before the append, so `bytes` never passes the limit and the subtraction cannot
        // wrap below zero. A source of exactly 4194304 bytes is accepted; one more byte is
        // refused.
        if (static_cast<size_t>(n) > kMaxTextBytes - bytes.size()) {
            if (error)
                *error = source + " is longer than " + std::to_string(kMaxTextBytes) + " bytes";
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
}

namespace {

std::string hexValue(unsigned value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
    return buf;
}

void appendUtf16(std::u16string& text, char32_t cp)
{
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits (0x3D) give 0xD83D and
        // the lower ten (0x200) give 0xDE00.
        text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        text += static_cast<char16_t>(cp);
    }
}

// The encoding that text with NUL bytes at every other (or every fourth)
// place looks like: UTF-16 or UTF-32 without a byte-order mark, as a NUL
// inside UTF-8 text is not. Empty when it looks like neither.
std::string wideEncodingWithoutMark(const std::string& bytes)
{
    const size_t n = std::min<size_t>(bytes.size(), 65536);
    const auto b = [&bytes](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    // UTF-32 has to be tried first: "A" as 41 00 00 00 contains the pair 00 00, at which the
    // UTF-16 loop below gives up.
    if (n >= 4) {
        bool little = true, big = true;
        for (size_t at = 0; at + 4 <= n; at += 4) {
            const bool nul = (b(at) | b(at + 1) | b(at + 2) | b(at + 3)) == 0;
            // Code points end at 0x10FFFF, so in each group of four the top byte is 0 and the next
            // at most 0x10. One group that breaks this rules the byte order out.
            little = little && !nul && b(at + 3) == 0 && b(at + 2) <= 0x10;
            big = big && !nul && b(at) == 0 && b(at + 1) <= 0x10;
        }
        if (little)
            return "UTF-32 (little-endian)";
        if (big)
            return "UTF-32 (big-endian)";
    }
    size_t evenNuls = 0, oddNuls = 0, pairs = 0;
    for (size_t at = 0; at + 2 <= n; at += 2, ++pairs) {
        if (b(at) == 0 && b(at + 1) == 0)
            return std::string();  // a NUL character in either byte order
        evenNuls += b(at) == 0 ? 1 : 0;
        oddNuls += b(at + 1) == 0 ? 1 : 0;
    }
    // Most characters of most texts lie below U+0100: one byte of each is 0.
    if (oddNuls > 0 && evenNuls == 0 && oddNuls * 4 >= pairs)
        return "UTF-16 (little-endian)";
    // The NULs must all be on one side and in at least a quarter of the pairs: 00 48 00 69 gives
    // evenNuls 2, oddNuls 0 and pairs 2, and 8 >= 2 holds.
    if (evenNuls > 0 && oddNuls == 0 && evenNuls * 4 >= pairs)
        return "UTF-16 (big-endian)";
    return std::string();
}

// Testing single units is enough, as every character listed lies below U+10000 and no surrogate
// half matches.
bool isWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string nothingToSpeak(const std::string& bytes, const std::u16string& text)
{
    if (bytes.empty())
        return "is empty";
    // Bytes without text mean a lone mark only after decodeText succeeded, since a failed decode
    // also leaves the text empty.
    if (text.empty())
        return "holds only a byte-order mark";
    for (char16_t c : text)
        if (!isWhiteSpace(c))
            return std::string();
    return "holds only white space (spaces, tabs, line breaks)";
}

bool decodeText(const std::string& bytes, const std::string& source, std::u16string& text, std::string* error)
{
    text.clear();
    const size_t n = bytes.size();
    const auto b = [&bytes](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    // Clears what was decoded so far, so a refused source never leaves partial text. It returns
    // false so that each error path can return its result directly.
    const auto fail = [&](const std::string& what) {
        text.clear();
        if (error)
            *error = source + " " + what;
        return false;
    };
    const auto nulAt = [&](size_t offset) {
        return fail("holds a NUL character at byte offset " + std::to_string(offset) +
                    ": the speech API's text ends there, so nothing after it could be spoken");
    };

    // FF FE 00 00 is also a UTF-16 mark before a NUL; either way it is no text to speak.
    if (n >= 4 && ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) ||
                   (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)))
        return fail("is UTF-32 (so its byte-order mark says), which is not read: save it as UTF-8, or as UTF-16 "
                    "with a byte-order mark");

    // Must come after the UTF-32 test, because the UTF-32 mark FF FE 00 00 begins with this UTF-16
    // mark.
    if (n >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
        const bool little = b(0) == 0xFF;
        const std::string encoding =
            little ? "UTF-16 (little-endian byte-order mark)" : "UTF-16 (big-endian byte-order mark)";
        // An even size also keeps unitAt's second byte within the data for every offset the loop
        // uses.
        if (n % 2 != 0)
            return fail("is " + encoding + " but has an odd number of bytes (" + std::to_string(n) + ")");
        const auto unitAt = [&](size_t at) {
            return static_cast<char16_t>(little ? (b(at) | b(at + 1) << 8) : (b(at) << 8 | b(at + 1)));
        };
        const auto loneSurrogate = [&](char16_t unit, size_t at) {
            return fail("is " + encoding + " with a lone surrogate " + hexValue(unit, 4) + " at byte offset " +
                        std::to_string(at));
        };
        text.reserve((n - 2) / 2);
        for (size_t at = 2; at < n; at += 2) {
            const char16_t unit = unitAt(at);
            if (unit == 0)
                return nulAt(at);
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return loneSurrogate(unit, at);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // At the end of the data the 0 fails the range test below, so a high surrogate in
                // last place is reported as lone.
                const char16_t low = at + 2 < n ? unitAt(at + 2) : 0;
                if (low < 0xDC00 || low > 0xDFFF)
                    return loneSurrogate(unit, at);
                text += unit;
                text += low;
                // Steps over the low surrogate; the loop's own step then passes the high one.
                at += 2;
                continue;
            }
            text += unit;
        }
        return true;
    }

    const size_t start = n >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;
    // A NUL in text that looks like UTF-16 or UTF-32 without its mark says so.
    const auto nulInText = [&](size_t offset) {
        // After a UTF-8 mark the encoding is settled, so a NUL is reported plainly without a
        // guess.
        const std::string wide = start == 0 ? wideEncodingWithoutMark(bytes) : std::string();
        if (wide.empty())
            return nulAt(offset);
        return fail("holds a NUL character at byte offset " + std::to_string(offset) + ": the text looks like " +
                    wide + " without a byte-order mark, which is not read (save it as UTF-8, or as UTF-16 with a "
                    "byte-order mark)");
    };
    // A sequence that cannot be completed is reported at its first byte.
    const auto illFormed = [&](size_t at) {
        return fail("is not UTF-8: ill-formed byte " + hexValue(b(at), 2) + " at byte offset " + std::to_string(at) +
                    " (save the text as UTF-8, or as UTF-16 with a byte-order mark)");
    };
    // The byte count is enough room: sequences of one to three bytes give one unit each, and four
    // bytes give two.
    text.reserve(n - start);
    for (size_t at = start; at < n;) {
        const unsigned lead = b(at);
        if (lead == 0)
            return nulInText(at);
        if (lead < 0x80) {
            text += static_cast<char16_t>(lead);
            ++at;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0;
        char32_t smallest = 0;  // below it the sequence is an overlong form
        // C0 and C1 could only start overlong forms, F5 and above would pass 0x10FFFF, and 80 to
        // BF only continue a sequence; all of these reach the final else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            smallest = 0x10000;
        } else {
            return illFormed(at);
        }
        for (size_t k = 1; k < length; ++k) {
            if (at + k >= n || (b(at + k) & 0xC0) != 0x80)
                return illFormed(at);
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = cp << 6 | (b(at + k) & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 is overlong, ED A0 80 gives the
        // surrogate 0xD800, and F4 90 80 80 gives 0x110000.
        if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return illFormed(at);
        appendUtf16(text, cp);
        at += length;
    }
    return true;
}

}  // namespace talvexsay
