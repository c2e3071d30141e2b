// The six functions voxcom takes from libvoxbridge by name at attach. The
// record types and signatures come from the bridge's public header; voxcom
// never links the bridge, it binds it at run time.
#pragma once

#include "voxbridge.h"

namespace voxcom {

struct BridgeApi {
    const SAPI_Configuration* (*GetConfiguration)() = nullptr;
    int (*Initialize)(const char16_t* logTarget) = nullptr;
    void (*Finalize)() = nullptr;
    void (*NewHandler)(Handler** out) = nullptr;
    void (*FreeHandler)(Handler* handler) = nullptr;
    int32_t (*Speak)(Handler* handler, const char* voiceId, const char16_t* text, int32_t textOffset,
                     int32_t textLength, float rate, float volume, const SAPI_SpeakCallbacks* callbacks) = nullptr;

    bool complete() const
    {
        return GetConfiguration && Initialize && Finalize && NewHandler && FreeHandler && Speak;
    }
};

}  // namespace voxcom
