// The vendor voice SDK's entry points, bound by name from the loaded library.
//
// vendorhost relies only on these calls and results: handles are opaque, 0 is
// "no engine"; settings, text insertion and reads return 0 on success, reads
// return kBabTtsNoMoreData at the end and any other value on an error.
#pragma once

#include <cstdint>

using BabTtsHandle = void*;

inline constexpr int BABTTS_PARAM_SPEED = 3;
inline constexpr int BABTTS_PARAM_WAVEFORMAT = 4;
inline constexpr int kBabTtsNoMoreData = 3;
// Wave format 1: 16-bit mono PCM at 22050 Hz.
inline constexpr intptr_t kBabTtsWaveFormatPcm22050Mono16 = 1;
// Text insertion flag vendorhost passes (UTF-8 text).
inline constexpr uint32_t kBabTtsTextUtf8 = 8;

struct BabTtsApi {
    int (*BabTTS_Init)(void) = nullptr;
    BabTtsHandle (*BabTTS_Create)(void) = nullptr;
    int (*BabTTS_Open)(BabTtsHandle, const char* voiceName, uint32_t flags) = nullptr;
    int (*BabTTS_SetSettings)(BabTtsHandle, int param, intptr_t value) = nullptr;
    int (*BabTTS_InsertText)(BabTtsHandle, const char* text, uint32_t flags) = nullptr;
    int (*BabTTS_ReadBuffer)(BabTtsHandle, void* buffer, uint32_t capacitySamples, uint32_t* count) = nullptr;
    void (*BabTTS_Close)(BabTtsHandle) = nullptr;
};

// Binds every entry point from the library handle (from dlopen). Returns the
// library handle, or nullptr when an entry point is missing (api untouched then).
void* BabTtsInitDll(void* library, BabTtsApi& api);
