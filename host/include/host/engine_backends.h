#pragma once
// Start-up and shut-down of the in-process back ends (engine API, liblexon,
// libhmmvox), and the synthesis of the two in-process back ends (own voices
// through the engine API, HMM voices through libhmmvox). Main thread only.
#include <functional>
#include <string>

#include "ipc/RPC.h"

// resourcesPath: the resource archive relative to the working directory;
// cacheDir: the engine cache folder (UTF-16). Returns 0.
int engine_Initialize(const char* resourcesPath, const std::u16string& cacheDir, bool useCache,
                      int cacheDays);
// Releases everything engine_Initialize and later requests opened.
void engine_Finalize();

// --- Synthesis inside the process (host/src/engine_backends.cpp) ----------
struct cTalvexGeneratedAudio;
class CodePointString;

// The engine cache lifetime in seconds for "cache_days": days x 86400,
// clamped to [0, INT32_MAX] (negative days read as 0, no age limit).
int engineCacheLifetimeSeconds(int cacheDays);

// Own voices: speaks text (UTF-16) with the voice archive at modelPath
// (UTF-8), sending one type 0 response per audio part the engine delivers,
// the final one with last set. A model that cannot be opened or a synthesis
// that ends without its final part gets one type 2 response instead (the
// model is then closed, so the next request opens it afresh).
// Failures of `send` are raised; nothing else is.
void engine_SynthesizeInternal(const std::string& language, const std::string& modelPath,
                               const std::u16string& text, float speed, const TTSSynthOptions& options,
                               const std::string& voiceName,
                               const std::function<void(RPCSpeakResponse)>& send);

// The engine API's stop callback: userData is the request's stop forwarding
// context (the TTSSynthOptions of the request and the host's abandon flag).
bool forwardStopRequest(void* userData);

// Sends one response made from one engine part: PCM bytes and the word
// timings mapped from UTF-8 byte offsets of `text` to UTF-16 positions.
void handleSynthesizeOutput(const cTalvexGeneratedAudio* audio, bool last, const CodePointString& text,
                            int elapsedMs, const std::function<void(RPCSpeakResponse)>& send);

// Phoneme string (liblexon's alphabet) of text (UTF-8) in language ("en" and
// "he" read as "en_us" and "he_il"), after blank folding and the machine-wide
// replacement dictionary. Holds the engine's phoneme lock around liblexon.
// liblexon giving no string raises std::runtime_error "Unable to phoneticize".
std::string textToPhonemes(const std::string& language, const std::string& text);

// libhmmvox voice name of a built-in HMM voice id; empty for any other id.
std::string htsVoiceNameForId(const std::string& voiceId);

// HMM voices: 16-bit PCM bytes at 22050 Hz of text (UTF-8) spoken by the
// built-in voice of voiceId; empty when the phonemes are empty. An unknown
// voice id, no phonemes from liblexon, an engine that cannot be created and a
// failed synthesis raise std::runtime_error.
std::string engine_SynthesizeInternalHTS(const std::string& language, const std::string& voiceId,
                                         const std::string& text);

// Removes leading and trailing white space (isspace) in place.
void trimInplace(std::string& text);
