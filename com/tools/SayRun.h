// The speaking application's side of the speech API, as talvex-say and the
// road benchmark play it: find a voice token, load the module that serves
// its class, create the engine object through the class factory, hand it the
// token and speak fragments through a site that collects audio and events.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VoiceTokenStore.h"
#include "speech_api.h"

namespace talvexsay {

struct SpeakOptions {
    int32_t rate = 0;          // site rate, -10 .. 10
    uint16_t volume = 100;     // site volume, 0 .. 100
    int64_t abortAfterMs = -1;  // the application stops the speaking after this long (< 0: never)
    // The application stops the speaking once this much audio has arrived
    // (< 0: never): a point in the speech, whatever the machine's speed.
    int64_t abortAfterAudioMs = -1;
    // When set, audio goes here as it arrives instead of into SpeakResult::audio;
    // false refuses it (the engine is told the write failed, and the speaking
    // is stopped).
    std::function<bool(const char* data, size_t bytes)> audioSink;
    // When set, called with the engine's output format before speaking starts;
    // false ends the call with E_FAIL before anything is spoken.
    std::function<bool(const speechapi::WAVEFORMATEX& format)> formatSink;
};

struct WordEvent {
    uint64_t audioOffsetBytes = 0;
    uint32_t position = 0;  // UTF-16 units into the spoken text
    uint32_t length = 0;
};

struct SpeakResult {
    speechapi::HRESULT hr = speechapi::S_OK;
    std::string audio;  // PCM in `format` (empty when SpeakOptions::audioSink took it)
    uint64_t audioBytes = 0;  // all audio written, wherever it went
    speechapi::WAVEFORMATEX format{};
    std::vector<WordEvent> words;
    double firstAudioMs = -1;  // from the Speak call to the first audio block (-1: none)
    double totalMs = 0;        // the whole Speak call
    double abortToEndMs = -1;  // from the first abort report to the end of Speak (-1: no abort)
    // What the bridge would have shown the user in a message box during the
    // call (a worker that stopped, an answer it could not use): the audio
    // was cut short or is missing.
    std::vector<std::string> notices;
};

// Fragments for the engine: one spoken fragment holding the whole text with
// its line breaks (none for an empty text). The bridge takes every line break
// as the end of a sentence and speaks none of them.
std::vector<speechapi::SPVTEXTFRAG> makeFragments(const std::u16string& text);

// The token's module: its InprocServer32 value, else libvoxcom.so beside this
// program, else in $TALVEX_BIN_DIR.
std::string moduleForToken(const voicetokens::VoiceToken& token);

// The named token, or (empty name) the first token that names an engine class.
std::optional<voicetokens::VoiceToken> findVoice(const voicetokens::VoiceTokenStore& store, const std::string& name);

// One engine object of one voice, for any number of speak calls.
class VoiceSession {
public:
    VoiceSession() = default;
    ~VoiceSession();
    VoiceSession(const VoiceSession&) = delete;
    VoiceSession& operator=(const VoiceSession&) = delete;

    // False with error() set when the module, the class or the token fails.
    bool open(const voicetokens::VoiceToken& token);
    SpeakResult speak(const std::u16string& text, const SpeakOptions& options);
    void close();
    const std::string& error() const { return error_; }

private:
    void* module_ = nullptr;
    void* bridge_ = nullptr;  // the bridge the module loaded, for its notices
    speechapi::ISpTTSEngine* engine_ = nullptr;
    std::string error_;
};

// The most data a WAV file can hold: its RIFF size (data + 36) is 32 bits.
inline constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

// 44-byte RIFF header and the data; false when the file cannot be written.
bool writeWav(const std::string& path, const speechapi::WAVEFORMATEX& format, const std::string& pcm);

// A WAV file written as the audio arrives: the header's sizes are filled in
// by finish(). Memory stays small whatever the length of the speech. After
// a failure the file is still a valid WAV of the whole blocks that reached
// it (once finish() has run), unless the header itself could not be written.
class WavFileWriter {
public:
    // maxDataBytes: the most data the file takes (at most kMaxWavDataBytes).
    explicit WavFileWriter(uint64_t maxDataBytes = kMaxWavDataBytes);
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or truncates) the file and writes a header for `format`.
    // False with error() set.
    bool open(const std::string& path, const speechapi::WAVEFORMATEX& format);
    // False with error() set on a write error, or when the data would pass
    // the limit (full()): the whole blocks that fit are kept, no more.
    bool append(const char* data, size_t bytes);
    // Writes the final sizes (of the data in the file) and closes; false
    // with error() set when this or any earlier step failed.
    bool finish();

    // Why the last step failed (the system's reason, or the limit).
    const std::string& error() const { return error_; }
    bool failed() const { return failed_; }
    bool full() const { return full_; }
    uint64_t dataBytes() const { return dataBytes_; }

private:
    bool flush();
    void fail(const std::string& why);

    int fd_ = -1;
    std::string buffer_;      // data not yet written
    uint64_t dataBytes_ = 0;  // data taken (in the file or the buffer)
    uint64_t inFile_ = 0;     // data that reached the file
    uint64_t maxDataBytes_;
    uint16_t blockAlign_ = 1;
    bool failed_ = false;
    bool full_ = false;
    std::string error_;
};

// The class identifier of the voice object, as the bridge beside the module
// reports it (braced text); empty with *error set on failure (what is wrong
// with the module, whose path the caller shows).
std::string voiceObjectClassId(const std::string& modulePath, std::string* error);

// The libraries' diagnostics (what voxcom, the bridge and a worker sharing
// the console write to standard output and error) pass through a pipe: on to
// `forwardFd` (--verbose) or nowhere, watched on the way for the bridge's
// note that the worker answered a speak request with an error. Standard
// output and error are the pipe between start() and stop().
class LibraryDiagnostics {
public:
    LibraryDiagnostics() = default;
    ~LibraryDiagnostics();
    LibraryDiagnostics(const LibraryDiagnostics&) = delete;
    LibraryDiagnostics& operator=(const LibraryDiagnostics&) = delete;

    // forwardFd < 0 drops the diagnostics; the descriptor stays the caller's.
    // False with *error set when the pipe or its reader cannot be set up
    // (standard output and error are then unchanged).
    bool start(int forwardFd, std::string* error);
    // Takes in what the libraries wrote so far and points standard output
    // and error at forwardFd, or at /dev/null, for the rest of the process
    // (a stream that the bridge has pointed at its log file stays there).
    void stop();
    // The bridge noted a worker's error answer (only what passed through the
    // pipe: a bridge writing its own log file bypasses it).
    bool sawWorkerError() const;

private:
    struct Reader;
    Reader* reader_ = nullptr;
    int forwardFd_ = -1;
};

// Whether the bridge's log holds its note of a worker's error answer after
// byte `fromOffset` (the log's size before the speak call).
bool logNotesWorkerError(const std::string& logPath, uint64_t fromOffset);

}  // namespace talvexsay
