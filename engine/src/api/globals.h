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

// The most audio (22050 Hz samples) one synthesis call may produce; audio
// beyond it is cut and the cut logged. The setting TALVEX_MAX_AUDIO_SECONDS
// (whole seconds, read once) replaces the default of kDefaultMaxAudioSeconds.
// Keeps every sample count of a call far inside int's range.
constexpr int32_t kDefaultMaxAudioSeconds = 600;
int32_t maxRequestSamples();
// Replaces the limit for the rest of the process (tests); values outside
// 1 .. 20000 s of samples are ignored.
void setMaxRequestSamples(int32_t samples);

}  // namespace talvexengine
