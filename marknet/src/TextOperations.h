// Byte-level text operations shared by libmarknet's normaliser and its
// neighbours. Texts are std::string holding UTF-8 bytes; positions are byte
// offsets. Regular expressions are ECMAScript over bytes in the classic locale:
// every byte of a multi-byte character is a non-word, non-space, non-digit byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>

namespace marknet {

using RegexCallback = std::function<std::string(const std::smatch&)>;

// The compiled form of an ECMAScript pattern, compiled on first use and kept
// for the life of the process (thread-safe). Throws std::regex_error for an
// invalid pattern.
const std::regex& compiledRegex(const std::string& pattern);

// The two regex routines give exactly what std::regex_replace and
// std::sregex_iterator give with the ECMAScript grammar, but match with an
// engine that keeps its backtracking state on the heap, so a long run of one
// character needs no stack in proportion to its length. That engine gives up
// on a search that would visit too many states (nested repeats over a long
// text); this counts as an engine error.

// std::regex_replace with `format`; any failure (an invalid pattern, an engine
// error) returns a copy of `text`.
std::string regexReplaceFormat(const std::string& text, const std::string& pattern,
                               const std::string& format);
// Replaces every match by callback(match). Pattern and engine errors propagate
// as std::regex_error, the callback's exceptions unchanged.
std::string regexReplaceCallback(const std::string& text, const std::string& pattern,
                                 const RegexCallback& callback);
// Non-overlapping, left to right; an empty `from` returns the text unchanged.
std::string replaceLiteralAll(const std::string& text, const std::string& from,
                              const std::string& to);
// Each run of ' ' becomes one ' '; other whitespace stays, nothing is trimmed.
std::string collapseSpaces(const std::string& text);
// Drops leading and trailing ' ', '\t', '\n', '\r'.
std::string trimWhitespace(const std::string& text);

// Sequence length from the lead byte alone; 0 at or past the end.
int utf8SequenceLength(const std::string& text, size_t pos);
// Decodes the code point at pos and advances pos; U+FFFD on a malformed
// sequence (pos then stands after the bytes read).
uint32_t decodeUtf8At(const std::string& text, size_t& pos);
uint32_t codePointAt(const std::string& text, size_t pos);
bool isHebrewLetter(uint32_t codePoint);
bool isHebrewLetterAt(const std::string& text, size_t pos);
int countHebrewLetters(const std::string& text, size_t pos);
bool isAsciiLetter(unsigned char c);
bool isAsciiDigit(unsigned char c);
std::string intToString(int value);

}  // namespace marknet
