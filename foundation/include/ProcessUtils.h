#pragma once
#include <cstdint>

namespace ProcessUtils {

// The current process id.
uint32_t getProcessId();

}  // namespace ProcessUtils
