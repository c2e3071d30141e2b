/*
 * Looks up the SDK's functions by name in an already loaded library and hands them over as one
 * complete table, or not at all.
 */
#include "BabTtsBinding.h"

#include <dlfcn.h>

namespace {

template <typename Fn>
bool bind(void* library, const char* name, Fn& fn)
{
    void* symbol = dlsym(library, name);
    fn = reinterpret_cast<Fn>(symbol);
    return symbol != nullptr;
}

}  // namespace

void* BabTtsInitDll(void* library, BabTtsApi& api)
{
    if (!library)
        return nullptr;
    // Filled locally and copied to the caller only once every lookup has succeeded. The && chain
    // stops at the first missing name, leaving a half-filled table that is simply dropped.
    BabTtsApi bound;
    const bool ok = bind(library, "BabTTS_Init", bound.BabTTS_Init) &&
                    bind(library, "BabTTS_Create", bound.BabTTS_Create) &&
                    bind(library, "BabTTS_Open", bound.BabTTS_Open) &&
                    bind(library, "BabTTS_SetSettings", bound.BabTTS_SetSettings) &&
                    bind(library, "BabTTS_InsertText", bound.BabTTS_InsertText) &&
                    bind(library, "BabTTS_ReadBuffer", bound.BabTTS_ReadBuffer) &&
                    bind(library, "BabTTS_Close", bound.BabTTS_Close);
    if (!ok)
        return nullptr;
    api = bound;
    return library;
}
