#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "ProcessUtils.h"

namespace ProcessUtils {

bool openMpWaitPolicyIsSleeping(const char* waitPolicy, const char* spinCount) {
  // The runtime reads the policy without regard to case; a spin count of its
  // own (other than none) would take precedence over it.
  return waitPolicy && ::strcasecmp(waitPolicy, "passive") == 0 && (!spinCount || std::strcmp(spinCount, "0") == 0);
}

void restartWithSleepingOpenMpWaiters(char** argv, const char* logTag) {
  if (openMpWaitPolicyIsSleeping(std::getenv("OMP_WAIT_POLICY"), std::getenv("GOMP_SPINCOUNT"))) return;
  ::setenv("OMP_WAIT_POLICY", "passive", 1);
  ::unsetenv("GOMP_SPINCOUNT");
  ::execv("/proc/self/exe", argv);
  talvex::logLine(logTag, "Restart with sleeping OpenMP threads failed (%s); going on as started",
                  std::strerror(errno));
}

}  // namespace ProcessUtils
