// The child side of the voice helper protocol, shared by vendorhost and
// sysvoicehost.
//
// Argument 1: the voice name. Standard input: a 32-bit little-endian byte
// count, then that many bytes of UTF-8 text (nothing else is read, and the
// parent keeps the pipe open, so we never wait for end of input). Standard
// output: raw 16-bit mono PCM at 22050 Hz, written in one piece on success.
// Standard error: a few diagnostic lines. Exit code 0 on success, 1 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace helperprotocol {

// Longest text accepted. The parent sends chunks of a few hundred bytes; a
// larger count is a broken parent and is refused before anything is allocated.
inline constexpr uint32_t kMaxTextBytes = 16u * 1024u * 1024u;

enum class ReadResult {
    Ok,
    EndOfInput,   // input ended before the count or before the announced bytes
    TooLong,      // count above kMaxTextBytes
    ReadError,    // read(2) failed
};

// Reads the count and the text from standard input. The text ends at its
// first zero byte, as the text is handed on zero-terminated.
ReadResult readText(std::string& text);

// A short description of a failed read, for the program's failure line.
const char* describe(ReadResult result);

// Writes all bytes to standard output; false when the pipe broke.
bool writeAllToStdout(const void* data, size_t bytes);

// Standard input and output carry binary data; there is no text mode to leave
// on this platform, but the programs call this first as the protocol says,
// and it makes a closed pipe a write error instead of a fatal signal.
void setBinaryStdio();

}  // namespace helperprotocol
