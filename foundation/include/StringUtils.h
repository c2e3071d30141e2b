#pragma once
// Stateless text helpers: trimming, splitting, replacing, UTF conversions,
// hexadecimal dumps for log lines, whole-file reading and a repeating-key XOR.
//
// std::string holds UTF-8 unless a function says it works on raw bytes.
// std::u16string holds UTF-16 for wstring_to_stringUTF8 / stringUTF8_to_wstring
// and the wide forConsole / str2hex; for u8_to_u16 and friends it holds UCS-2
// (one unit per character, no surrogate pairs). std::u32string holds code points.
// Every function may run on any thread.
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace StringUtils {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// One piece of splitWithMeta. end is inclusive; an empty piece has
// end == start - 1 (wrapping to the largest value when start is 0).
struct SplitEntry {
  uint64_t start;
  uint64_t end;
  std::string text;
};

// Removes the leading and trailing runs of bytes for which the predicate holds.
// Bytes are handed over as signed chars widened to int (0x80..0xFF are negative).
std::string trim(const std::string& text, const std::function<bool(int)>& predicate);
// Removes bytes that occur in characters (empty characters: nothing removed).
std::string trim(const std::string& text, const std::string& characters);
// Removes ASCII white space (space, \t, \n, \v, \f, \r); never UTF-8 bytes.
std::string trim(const std::string& text);

// Pieces between occurrences of delimiter, searched from byte index start.
// limit counts pieces (the last one keeps the rest of the text); 0 or kNoLimit
// means no limit. No occurrence (or start past the end): the whole text.
// An empty delimiter gives the whole text as one piece.
std::vector<std::string> split(const std::string& text, const std::string& delimiter,
                               uint64_t limit = kNoLimit, uint64_t start = 0);
std::vector<SplitEntry> splitWithMeta(const std::string& text, const std::string& delimiter,
                                      uint64_t limit = kNoLimit, uint64_t start = 0);
// split at '\n', no limit, start 0.
std::vector<std::string> splitLines(const std::string& text);
// split without limit, each piece converted like std::stoi (throws
// std::invalid_argument / std::out_of_range "stoi").
std::vector<int> split_int(const std::string& text, const std::string& delimiter, uint64_t start = 0);

// Decimal numbers joined by separator: join_int(", ", {1, 20, 300}) == "1, 20, 300".
template <typename Container>
std::string join_int(const std::string& separator, const Container& values) {
  std::string result;
  for (const auto& value : values) {
    if (!result.empty()) result += separator;
    result += std::to_string(value);
  }
  return result;
}

// Every non-overlapping occurrence of from, left to right, replaced by to.
// An empty from returns the text unchanged.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to);
// replaceAll repeated until from no longer occurs. When to itself holds from
// (the loop could never end) a single replaceAll is done. An empty from
// returns the text unchanged.
std::string replaceAllUntilFound(const std::string& text, const std::string& from, const std::string& to);
// Occurrences found by root-collator search at primary strength (case and
// accents ignored). Empty text or from: the text unchanged.
std::string replaceAllCaseInsensitive(const std::string& text, const std::string& from, const std::string& to);
// Whole-word, case-insensitive replacement; replacement is inserted literally.
// Throws std::runtime_error("invalid regex") if the pattern does not compile.
std::string replaceWordsCaseInsensitive(const std::string& text, const std::string& word,
                                        const std::string& replacement);
// A backslash before each of . ^ $ | ( ) [ ] { } * + ? and backslash.
icu::UnicodeString escapeRegexPattern(const icu::UnicodeString& pattern);
// Equal under the root collator at primary strength.
bool areEqualCaseInsensitive(const std::string& a, const std::string& b);

// The text in the stream-safe format of Unicode's normalisation annex (UAX
// #15): U+034F COMBINING GRAPHEME JOINER goes before any character that would
// make a run of non-starters (counted in the characters' compatibility
// decompositions) longer than kStreamSafeRun. Canonical reordering sorts each
// run by insertion, so normalising a text that is not stream-safe costs time
// quadratic in its longest run; call this before every normalisation of
// outside text. A text without such a run comes back unchanged. Ill-formed
// UTF-8 is kept byte for byte and counts as a starter.
constexpr int kStreamSafeRun = 30;
std::string streamSafe(const std::string& text);
icu::UnicodeString streamSafe(const icu::UnicodeString& text);

// The text without its ill-formed UTF-8: each maximal ill-formed part (the
// bytes one U+FFFD would replace) and a sequence cut short by the end are
// left out. Well-formed text comes back unchanged, byte for byte.
std::string dropIllFormedUtf8(const std::string& text);

// Every byte in 0x20..0x7E (an empty text is printable).
bool isPrintableAscii(const std::string& text);
// The text when printable ASCII, else str2hex of its bytes (safe for log lines).
std::string forConsole(const std::string& text);
std::string forConsole(const std::u16string& text);

// Lowercase hexadecimal of each byte / unit, no padding, no separators
// ({0x05, 0xAB, 0x10} -> "5ab10"). Not the inverse of hex2str.
std::string str2hex(const char* bytes, int count);
std::string str2hex(const std::string& bytes);
std::string str2hex(const char16_t* units, int count);
// Two characters per byte (the last piece may be one character), each parsed
// like std::stoi base 16; throws std::invalid_argument("stoi") on a piece
// without a leading hex digit.
std::string hex2str(const std::string& hex);

// Whole file as bytes; throws std::runtime_error("unable to open file: |path|").
std::string readTextFile(const std::string& path);
// Lines without their '\n'; same error as readTextFile.
std::vector<std::string> readTextFileLines(const std::string& path);

// Repeating-key XOR, output as long as data; enciphers and deciphers alike.
// An empty key returns data unchanged.
std::string xorStrings(const std::string& data, const std::string& key);

// What appendUtf8 does with a value that has no UTF-8 form: a surrogate
// (U+D800..U+DFFF, such as a lone UTF-16 surrogate) or one above U+10FFFF.
enum class Unencodable {
  Replace,  // writes U+FFFD in its place
  Throw,    // throws std::range_error("wstring_convert::to_bytes")
};

// Appends the UTF-8 form (1 to 4 bytes) of one code point to out. The one
// UTF-8 encoder of the code base: every UTF-16 / UTF-32 to UTF-8 conversion
// goes through it, each with its own policy for surrogates.
void appendUtf8(std::string& out, char32_t codePoint, Unencodable policy);

// UTF-16 <-> UTF-8; never throw: ill-formed input becomes U+FFFD.
std::string wstring_to_stringUTF8(const std::u16string& text);
std::u16string stringUTF8_to_wstring(const std::string& text);

// Strict conversions. Ill-formed input throws std::range_error with
// "wstring_convert::from_bytes" (decoding UTF-8) or "wstring_convert::to_bytes"
// (encoding). Surrogate code points are ill-formed in every direction.
// u8_to_u32 drops a well-begun sequence cut short by the end of the input
// without error; u8_to_u16 throws on it.
std::u32string u8_to_u32(const std::string& text);
std::string u32_to_u8(const std::u32string& text);
// UCS-2: a code point above U+FFFF throws; a surrogate unit throws on encoding.
std::u16string u8_to_u16(const std::string& text);
std::string u16_to_u8(const std::u16string& text);
std::u32string u16_to_u32(const std::u16string& text);
std::u16string u32_to_u16(const std::u32string& text);

}  // namespace StringUtils
