// The text that talvex-say hands to the voice object: read from a file or
// standard input and decoded as the speech API takes it (UTF-16), or refused
// with a message when it could not be passed on whole.
#pragma once

#include <cstddef>
#include <string>

namespace talvexsay {

// Text files and standard input are read up to this size.
inline constexpr size_t kMaxTextBytes = 4 * 1024 * 1024;

// Reads fd to its end into `bytes`. False with *error set (naming `source`,
// a path or "standard input") on a read error or beyond kMaxTextBytes.
bool readTextBytes(int fd, const std::string& source, std::string& bytes, std::string* error);

// The text that `bytes` of `source` hold, as the speech API takes it:
//  - a UTF-16 byte-order mark (FF FE or FE FF) makes it UTF-16 of that byte
//    order; otherwise it is UTF-8, and a UTF-8 byte-order mark (EF BB BF) is
//    no part of the text;
//  - the mark is left out, so text positions count from the first character
//    after it;
//  - a NUL character is refused: the speech API's text ends at the first
//    one, and nothing after it could be spoken;
//  - ill-formed UTF-8 or UTF-16 (a lone surrogate, an odd byte count) and
//    UTF-32 are refused; so is UTF-16 or UTF-32 without a byte-order mark,
//    which holds NUL bytes (the message names the encoding it looks like).
// False with *error set; its byte offsets count bytes of `bytes`.
bool decodeText(const std::string& bytes, const std::string& source, std::u16string& text, std::string* error);

// Why a decoded text holds nothing to speak, to follow its source's name
// ("is empty", "holds only white space ..."); empty when it holds something.
std::string nothingToSpeak(const std::string& bytes, const std::u16string& text);

}  // namespace talvexsay
