/*
 * Defines the shared path and log switch, and forwards the sample limit.
 */
#include "globals.h"

#include "utils.h"

namespace talvexengine {

std::string dataPath;
std::atomic<bool> verbose{true};

int32_t maxRequestSamples() { return utils::maxRequestAudioSamples(); }

}  // namespace talvexengine
