/*
 * Drives one SDK engine from opening a voice to collecting its audio. The constructor leaves
 * either an engine with an open voice or a null handle, which the caller must check before calling
 * Speak(). Speak() inserts the text, then pulls buffers until the SDK reports the end or a limit
 * is reached. Closing a successfully opened engine is left to the caller.
 */
#include "CAcapelaTTS.h"

#include <cstdio>

namespace {
constexpr uint32_t kBufferSamples = 1024;
}

CAcapelaTTS::CAcapelaTTS(const BabTtsApi& api, const std::string& voiceName) : api_(api)
{
    handle_ = api_.BabTTS_Create();
    if (!handle_) {
        std::fprintf(stderr, "FAILURE: BabTTS_Create\n");
        return;
    }
    const int openResult = api_.BabTTS_Open(handle_, voiceName.c_str(), 0);
    if (openResult != 0) {
        std::fprintf(stderr, "FAILURE: BabTTS_Open ('%s') = %d\n", voiceName.c_str(), openResult);
        // The engine exists although its voice did not open, so it is closed here; the null handle
        // then tells the caller there is nothing to use or close.
        api_.BabTTS_Close(handle_);
        handle_ = nullptr;
        return;
    }
    const int formatResult = api_.BabTTS_SetSettings(handle_, BABTTS_PARAM_WAVEFORMAT, kBabTtsWaveFormatPcm22050Mono16);
    if (formatResult != 0)
        std::fprintf(stderr, "FAILURE: BabTTS_SetSettings(BABTTS_PARAM_WAVEFORMAT) = %d\n", formatResult);
}

bool CAcapelaTTS::Speak(const std::string& text, std::string& out)
{
    const int insertResult = api_.BabTTS_InsertText(handle_, text.c_str(), kBabTtsTextUtf8);
    if (insertResult != 0) {
        std::fprintf(stderr, "FAILURE: BabTTS_InsertText(...) = %d\n", insertResult);
        return false;
    }
    out.clear();
    int16_t buffer[kBufferSamples];
    int errorRun = 0;
    for (;;) {
        uint32_t count = 0;
        const int result = api_.BabTTS_ReadBuffer(handle_, buffer, kBufferSamples, &count);
        if (result == kBabTtsNoMoreData)
            return true;
        if (result == 0 && count <= kBufferSamples) {
            // Only consecutive failures count, so one good read allows a full new run of errors.
            errorRun = 0;
            if (out.size() + count * 2u > kMaxAudioBytes) {
                std::fprintf(stderr, "FAILURE: BabTTS_ReadBuffer() gave more than %zu bytes\n", kMaxAudioBytes);
                return false;
            }
            out.append(reinterpret_cast<const char*>(buffer), count * 2u);
            continue;
        }
        if (result == 0)  // a count larger than the buffer: nothing of it can be trusted
            std::fprintf(stderr, "FAILURE: BabTTS_ReadBuffer() count %u > %u\n", count, kBufferSamples);
        else
            std::fprintf(stderr, "FAILURE: BabTTS_ReadBuffer() = %d\n", result);
        // The increment comes first: failures 1 to 15 read again, and the 16th gives up.
        if (++errorRun >= kMaxReadErrorRun) {
            std::fprintf(stderr, "FAILURE: BabTTS_ReadBuffer() failed %d times in a row, giving up\n", errorRun);
            return false;
        }
    }
}
