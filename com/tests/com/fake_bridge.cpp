// A stand-in bridge for the voice object's attach tests: records what the
// voice object hands it and exports fakebridge_state() for the test to read.
// Built twice: complete, and (FAKE_BRIDGE_WITHOUT_SPEAK) lacking sapi_Speak.
#include <unistd.h>

#include <climits>
#include <string>

#include "voxbridge.h"

#define FAKE_API extern "C" __attribute__((visibility("default")))

struct FakeBridgeState {
    int initializeCalls = 0;
    int finalizeCalls = 0;
    bool logTargetNull = false;
    std::u16string logTarget;
    std::string cwdAtInitialize;
};

static FakeBridgeState g_state;

FAKE_API FakeBridgeState* fakebridge_state()
{
    return &g_state;
}

FAKE_API int sapi_Initialize(const char16_t* logTarget)
{
    ++g_state.initializeCalls;
    g_state.logTargetNull = logTarget == nullptr;
    g_state.logTarget = logTarget ? logTarget : u"";
    char buf[PATH_MAX];
    g_state.cwdAtInitialize = ::getcwd(buf, sizeof buf) ? buf : "";
    return 0;
}

FAKE_API const SAPI_Configuration* sapi_GetConfiguration()
{
    static const SAPI_Configuration config{u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}",
                                           u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}"};
    return &config;
}

FAKE_API void sapi_NewHandler(Handler** out)
{
    if (out)
        *out = reinterpret_cast<Handler*>(0x1234);
}

FAKE_API void sapi_FreeHandler(Handler*) {}

FAKE_API void sapi_Finalize()
{
    ++g_state.finalizeCalls;
}

#ifndef FAKE_BRIDGE_WITHOUT_SPEAK
FAKE_API int32_t sapi_Speak(Handler*, const char*, const char16_t*, int32_t, int32_t, float, float,
                            const SAPI_SpeakCallbacks*)
{
    return 0;
}
#endif
