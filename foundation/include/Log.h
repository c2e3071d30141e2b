#pragma once
// One-line diagnostics on standard error:
//   "[  pid] [YYYY-MM-DD HH:MM:SS.mmm] [tag] message\n"
// Each line goes out in a single write(2), so lines of concurrent threads and
// processes sharing the same log file do not interleave.
#include <string>

namespace talvex {

// Writes one log line; a trailing line feed in the message is not doubled.
// Safe from any thread.
void logLine(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// "[  pid] [time] " for code that prints its own fixed format strings.
std::string logPrefix();

}  // namespace talvex
