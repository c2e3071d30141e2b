#pragma once
// Wall-clock helpers for log lines.
#include <cstdint>
#include <string>

namespace TimeUtils {

// Local time "YYYY-MM-DD HH:MM:SS.mmm" (e.g. "2024-05-01 13:02:03.042").
std::string getTimeString();

// The same text in one process-wide buffer, overwritten by every call.
// Not thread-safe: concurrent callers share the buffer.
const char* getTimeStringStatic();

// Wall-clock milliseconds (seconds * 1000 + ms) in signed 32-bit arithmetic.
// It wraps; only differences between two calls are meaningful.
int32_t getTimeMS();

}  // namespace TimeUtils
