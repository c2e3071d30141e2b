/*
 * Picks a thread count from the kernel's count of runnable tasks. RunnableTasksNow answers -1 on
 * any failure, which ChooseThreadCount takes as unknown and meets with the full maximum.
 */
#include "ThreadBudget.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Dnn {

int ChooseThreadCount(int maximum, int processors, int runnable) {
  const int ceiling = std::max(1, maximum);
  if (runnable < 1 || processors < 1) return ceiling;
  // The caller's own task is not counted against it: 8 processors with 3 runnable leave 6, while
  // 12 runnable give -3, raised to 1.
  const int idle = processors - (runnable - 1);
  return std::clamp(idle, 1, ceiling);
}

int RunnableTasksNow() {
  // "0.50 0.40 0.30 3/512 4242": the fourth field is runnable/total.
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return -1;
    ++p;
  }
  char* end = nullptr;
  const long runnable = std::strtol(p, &end, 10);
  if (end == p || *end != '/' || runnable < 0 || runnable > 1000000) return -1;
  return static_cast<int>(runnable);
}

}  // namespace Dnn
