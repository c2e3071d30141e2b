// Process-wide state of the engine API.
#pragma once

#include <atomic>
#include <string>

namespace talvexengine {

// Resources path given to cTalvex_InitializeEx.
extern std::string dataPath;
// Gates the progress lines of the pipeline, the engine cache and the model;
// on from the start.
extern std::atomic<bool> verbose;

}  // namespace talvexengine
