// Process-wide state of the engine API.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace talvexengine {

// Resources path given to cTalvex_InitializeEx.
extern std::string dataPath;
// Gates the progress lines of the pipeline, the engine cache and the model;
// on from the start.
extern std::atomic<bool> verbose;

// The most audio (22050 Hz samples) one synthesis call may produce (the
// request limit of utils::maxRequestAudioSamples); audio beyond it is cut.
int32_t maxRequestSamples();

}  // namespace talvexengine
