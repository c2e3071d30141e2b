// Client side of the speech API as sysvoicehost uses it (stand-in).
//
// Mirrors the shape of the speech API's client objects so that a program can
// run the same steps and fail at the same places: initialise, create a voice,
// open a token by identifier, select it, direct output into a memory-backed
// stream in a fixed wave format, speak synchronously, rewind and read back.
// Tokens come from the VoiceTokenStore; tokens whose Engine is "espeak-ng"
// are spoken by the espeak-ng voice named in their EspeakVoice attribute, at
// 22050 Hz, 16-bit mono.
//
// Results are 0 for success and a negative code for failure, as the speech
// API's are. Single-threaded: espeak-ng keeps process-wide state, so one
// process speaks one text at a time.
#pragma once

#include "VoiceTokenStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace speechclient {

using Result = int32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kFail = -1;
inline constexpr Result kNotFound = -2;        // token identifier names no token
inline constexpr Result kInvalidArg = -3;
inline constexpr Result kNotInitialised = -4;
inline constexpr Result kUnsupported = -5;     // format or engine this layer cannot drive
inline constexpr Result kEngineError = -6;     // the synthesiser refused the voice or text
inline constexpr Result kOutOfMemory = -7;

// Speak flags (values of the speech API).
inline constexpr uint32_t kSpeakIsXml = 0x8;

// Wave format record; the stream format identifier is implied (wave format).
struct WaveFormat {
    uint16_t formatTag = 1;  // 1 = PCM
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint32_t avgBytesPerSec = 44100;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

// Process-wide start and end of the client layer. initialize() must precede
// every other call; a second initialize() fails.
Result initialize();
void uninitialize();

// Where espeak-ng's data lives: $TALVEX_ESPEAK_DATA_DIR, else the build's default.
std::string espeakDataDir();

// Growable byte buffer with a read/write position.
class MemoryStream {
public:
    Result write(const void* data, size_t bytes);
    Result seek(int64_t offset, int origin /*0 start, 1 current, 2 end*/, uint64_t* newPosition);
    Result stat(uint64_t* size) const;
    Result read(void* buffer, size_t bytes, size_t* bytesRead);

private:
    std::string bytes_;
    size_t position_ = 0;
};

// A speech stream over a base stream in a fixed wave format.
class SpStream {
public:
    Result setBaseStream(std::shared_ptr<MemoryStream> base, const WaveFormat& format);
    Result getBaseStream(std::shared_ptr<MemoryStream>* base) const;
    Result seek(int64_t offset, int origin, uint64_t* newPosition);
    const WaveFormat& format() const { return format_; }
    Result writeSamples(const int16_t* samples, size_t count);

private:
    std::shared_ptr<MemoryStream> base_;
    WaveFormat format_;
};

class SpObjectToken {
public:
    // Opens the token of the given identifier (kVoiceTokenPrefix + name) from
    // the machine's store. createIfMissing is not supported (kInvalidArg).
    Result setId(const std::u16string& tokenId, bool createIfMissing = false);
    // Same, from a store of the caller's choice.
    Result setId(const voicetokens::VoiceTokenStore& store, const std::u16string& tokenId,
                 bool createIfMissing = false);
    const std::optional<voicetokens::VoiceToken>& token() const { return token_; }

private:
    std::optional<voicetokens::VoiceToken> token_;
};

class SpVoice {
public:
    static Result create(std::unique_ptr<SpVoice>* voice);

    // Fails with kUnsupported for a token no engine of this layer speaks.
    Result setVoice(const SpObjectToken& token);
    // Output must be 22050 Hz 16-bit mono PCM unless allowFormatChanges.
    Result setOutput(std::shared_ptr<SpStream> stream, bool allowFormatChanges);
    // Synchronous: returns when the whole text is in the output stream.
    // With kSpeakIsXml the speech markup is obeyed (<silence msec="N"/>
    // becomes a pause; other elements are not read out).
    Result speak(const std::u16string& text, uint32_t flags);

private:
    SpVoice() = default;
    std::string espeakVoice_;
    std::shared_ptr<SpStream> output_;
};

}  // namespace speechclient
