#include "globals.h"

#include <cstdlib>
#include <string>

#include "Log.h"

namespace talvexengine {

std::string dataPath;
std::atomic<bool> verbose{true};

namespace {

constexpr int32_t kSampleRateHz = 22050;
// 20000 s of samples is about a quarter of int's range, so sums of a few
// such counts and the byte count of a cache entry stay representable.
constexpr long kMaxAudioSecondsSetting = 20000;

int32_t samplesFromSetting() {
    long seconds = kDefaultMaxAudioSeconds;
    if (const char* setting = std::getenv("TALVEX_MAX_AUDIO_SECONDS"); setting && *setting) {
        char* end = nullptr;
        const long value = std::strtol(setting, &end, 10);
        if (*end == '\0' && value >= 1 && value <= kMaxAudioSecondsSetting) {
            seconds = value;
        } else {
            talvex::logLine("talvex", "Ignoring TALVEX_MAX_AUDIO_SECONDS: whole seconds from 1 to %ld expected",
                            kMaxAudioSecondsSetting);
        }
    }
    return static_cast<int32_t>(seconds * kSampleRateHz);
}

std::atomic<int32_t>& limitCell() {
    static std::atomic<int32_t> cell{samplesFromSetting()};
    return cell;
}

}  // namespace

int32_t maxRequestSamples() { return limitCell().load(); }

void setMaxRequestSamples(int32_t samples) {
    if (samples >= 1 && samples <= kMaxAudioSecondsSetting * kSampleRateHz) limitCell() = samples;
}

}  // namespace talvexengine
