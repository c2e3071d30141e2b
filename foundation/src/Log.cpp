/*
 * Formats a log message behind a prefix of process id, time and tag, and sends it to standard
 * error. The line is put together in memory first and handed over with write, past the buffers of
 * stdio.
 */
#include "Log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "TimeUtils.h"

namespace talvex {

std::string logPrefix() {
  std::string time = TimeUtils::getTimeString();
  char buffer[128];
  snprintf(buffer, sizeof buffer, "[%5d] [%s] ", static_cast<int>(getpid()), time.c_str());
  return buffer;
}

void logLine(const char* tag, const char* fmt, ...) {
  std::string line = logPrefix();
  line += '[';
  line += tag ? tag : "";
  line += "] ";

  va_list args;
  va_start(args, fmt);
  va_list copy;
  // The first vsnprintf uses up args, so a second pass over a long message needs its own copy.
  va_copy(copy, args);
  char small[512];
  int needed = vsnprintf(small, sizeof small, fmt, args);
  va_end(args);
  if (needed < 0) {
    line += "(unformattable log message)";
  } else if (static_cast<size_t>(needed) < sizeof small) {
    line.append(small, static_cast<size_t>(needed));
  } else {
    // needed leaves out the terminating NUL: a message of 600 characters takes a buffer of 601, of
    // which 600 are appended.
    std::string big(static_cast<size_t>(needed) + 1, '\0');
    vsnprintf(big.data(), big.size(), fmt, copy);
    line.append(big.data(), static_cast<size_t>(needed));
  }
  va_end(copy);
  if (line.empty() || line.back() != '\n') line += '\n';

  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a failing log
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace talvex
