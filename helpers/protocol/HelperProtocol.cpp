/*
 * Carries one text in and one block of bytes out over the standard streams. readText takes a
 * four-byte count and then the text, both through readExactly, which joins partial reads and tells
 * an early end of input from a failed read. writeAllToStdout loops in the same way until all bytes
 * are out. setBinaryStdio has to run before the first write, since only with SIGPIPE ignored does
 * a closed pipe come back as false.
 */
#include "HelperProtocol.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstring>

namespace helperprotocol {
namespace {

// Reads exactly `bytes` bytes or reports why not.
ReadResult readExactly(void* buffer, size_t bytes)
{
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(STDIN_FILENO, p + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::ReadError;
        if (n == 0)
            return ReadResult::EndOfInput;
        done += static_cast<size_t>(n);
    }
    return ReadResult::Ok;
}

}  // namespace

void setBinaryStdio()
{
    std::signal(SIGPIPE, SIG_IGN);
}

ReadResult readText(std::string& text)
{
    text.clear();
    unsigned char lengthBytes[4];
    if (const ReadResult r = readExactly(lengthBytes, sizeof lengthBytes); r != ReadResult::Ok)
        return r;
    // Built byte by byte, so the host's byte order does not matter: 05 01 00 00 gives 5 + 256 =
    // 261.
    const uint32_t length = static_cast<uint32_t>(lengthBytes[0]) | (static_cast<uint32_t>(lengthBytes[1]) << 8) |
                            (static_cast<uint32_t>(lengthBytes[2]) << 16) | (static_cast<uint32_t>(lengthBytes[3]) << 24);
    if (length > kMaxTextBytes)
        return ReadResult::TooLong;
    // Grow with what really arrives, so a count the parent never fills does
    // not allocate up front.
    char chunk[64 * 1024];
    while (text.size() < length) {
        // Never asks for more than the announced text, as the pipe stays open and a longer read
        // would wait forever. A length of 70000 is read as 65536 and then 4464.
        const size_t want = std::min<size_t>(sizeof chunk, length - text.size());
        if (const ReadResult r = readExactly(chunk, want); r != ReadResult::Ok) {
            text.clear();
            return r;
        }
        text.append(chunk, want);
    }
    // Cut only after all announced bytes have been consumed.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return ReadResult::Ok;
}

const char* describe(ReadResult result)
{
    switch (result) {
    case ReadResult::Ok: return "ok";
    case ReadResult::EndOfInput: return "standard input ended before the announced text";
    case ReadResult::TooLong: return "announced text length too large";
    case ReadResult::ReadError: return "cannot read standard input";
    }
    return "?";
}

bool writeAllToStdout(const void* data, size_t bytes)
{
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(STDOUT_FILENO, p + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace helperprotocol
