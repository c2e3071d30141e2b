/*
 * Formats the current local time as text with milliseconds, and gives the same clock as a 32-bit
 * millisecond count.
 */
#include "TimeUtils.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace TimeUtils {

std::string getTimeString() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  struct tm local;
  localtime_r(&seconds, &local);
  char buffer[80];
  size_t n = strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  // Appends at strftime's terminator; 45678 microseconds become ".045".
  snprintf(buffer + n, sizeof buffer - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
  return buffer;
}

// Each call overwrites the text returned by the one before, so copy it to keep it.
const char* getTimeStringStatic() {
  static char buffer[80];
  std::string text = getTimeString();
  snprintf(buffer, sizeof buffer, "%s", text.c_str());
  return buffer;
}

int32_t getTimeMS() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // Unsigned arithmetic gives the defined two's-complement wrap of the
  // signed 32-bit computation.
  uint32_t ms = static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
  return static_cast<int32_t>(ms);
}

}  // namespace TimeUtils
