// Talvex engine API: voice archives in, 16-bit mono PCM at 22050 Hz with word
// timings out. Plain exported functions; no exception crosses them: every
// failure inside becomes a log line on standard error and a 0 / null result.
//
// Basic usage:
//   cTalvex_Initialize("/path/to/resources.dat");
//   cTalvexEngineImpl* engine = nullptr;  cTalvex_CreateEngine(&engine);
//   cTalvexModelImpl* model = nullptr;
//   if (!cTalvex_CreateModelFromPath(&model, "/path/to/voice.zip", "VoiceName")) { /* failed */ }
//   cTalvexSynthesizeOptions opts;  cTalvex_CreateSynthesizeOptions(&opts);
//   cTalvexGeneratedAudio audio;
//   if (cTalvex_SynthesizeTextToBuffer(engine, model, "Hello world.", &opts, &audio)) {
//       /* audio.samples, audio.sampleCount, audio.timings */
//       cTalvex_FreeGeneratedAudio(&audio);
//   }
//   cTalvex_FreeModel(model);  cTalvex_FreeEngine(engine);  cTalvex_Finalize();
//
// Threads: one call at a time per engine and model; callbacks run on the
// calling thread, synchronously, in order. Text positions in word timings are
// UTF-8 byte offsets into the text given to the call.
#ifndef TALVEX_ENGINE_H
#define TALVEX_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#define TALVEX_ENGINE_API __attribute__((visibility("default")))

#ifdef __cplusplus
#include <functional>
class cTalvexEngineImpl;  // engine object: back-end engines and the engine cache
class cTalvexModelImpl;   // voice model: archive, language, back end, loader
extern "C" {
#else
typedef struct cTalvexEngineImpl cTalvexEngineImpl;
typedef struct cTalvexModelImpl cTalvexModelImpl;
#endif

typedef struct cTalvexInitOptions {
    int64_t preloadAllLanguages;  // boolean: non-zero loads every front-end language at start
    const char* resourcesPath;    // resource archive (folder, .zip or .dat); null = empty path
} cTalvexInitOptions;

typedef struct cTalvexModelLoadOptions {
    const char* voiceName;  // voice name the archive must carry; null = any
    bool loadInBackground;  // true: back end created on the model's loader thread
} cTalvexModelLoadOptions;

typedef struct cTalvexPhoneticizerOptions {
    // Outside phoneticizer: true and a phoneme string in *result, or false to
    // fall back to the built-in one. Used only when freeResult is set too.
    bool (*phoneticize)(const char* language, const char* text, char** result, void* userData);
    void* userData;
    void (*freeResult)(char* result);  // called on *result after it was copied
} cTalvexPhoneticizerOptions;

typedef struct cTalvexSynthesizeOptions {
    bool (*isStopRequested)(void* userData);  // polled before each sentence and streamed part
    void* userData;
    float speed;                 // tempo factor, 1.0 = unchanged
    float pitch;                 // pitch factor; other than 1.0 forces whole-sentence buffers
    const char* dictionaryText;  // replacement lines "key<TAB>value", or null
    const char* dictionaryPath;  // replacement file applied after dictionaryText, or null
    int32_t useDenoiser;
    cTalvexPhoneticizerOptions phoneticizerOptions;
} cTalvexSynthesizeOptions;

typedef struct cTalvexTimingEntry {
    int32_t textStart;    // first byte of the word in the input text (UTF-8 offset)
    int32_t textEnd;      // last byte of the word, inclusive
    int32_t sampleStart;  // first sample, counted from the first sample of the call
    int32_t sampleEnd;    // last sample, inclusive
} cTalvexTimingEntry;

typedef struct cTalvexTimingsList {
    int32_t count;
    cTalvexTimingEntry* entries;
} cTalvexTimingsList;

typedef struct cTalvexGeneratedAudio {
    int16_t* samples;  // mono PCM
    int32_t sampleCount;
    int32_t sampleRate;     // 22050 (a prepopulated clip keeps its own rate); 0 in a stop or empty record
    int32_t bitsPerSample;  // 16; 0 in a stop or empty record
    int32_t synthesisTimeMs;
    int32_t durationMs;
    float realTimeRatio;          // synthesis time / duration
    cTalvexTimingsList* timings;  // word timings, or null
} cTalvexGeneratedAudio;

// The record and everything it points to belong to the API and live only
// during the call; `last` is set on the final record of the call.
typedef void (*cTalvexAudioCallback)(cTalvexGeneratedAudio* audio, bool last, void* userData);

typedef struct cTalvexVersion {
    int32_t header;     // 96
    int32_t partCount;  // 3
    uint8_t parts[100]; // 2, 4, 5, then zeros
} cTalvexVersion;

// Both fields zero.
TALVEX_ENGINE_API void cTalvex_InitializeInitOptions(cTalvexInitOptions* options);
// cTalvex_InitializeEx with every language preloaded. Returns 1.
TALVEX_ENGINE_API int cTalvex_Initialize(const char* resourcesPath);
// Starts the runtimes and the phoneme front. Returns 1; a runtime's start-up
// failure is logged and returns 0.
TALVEX_ENGINE_API int cTalvex_InitializeEx(const cTalvexInitOptions* options);
// Stops the phoneme front and the runtimes.
TALVEX_ENGINE_API void cTalvex_Finalize(void);
// Tunes the DNN runtime for n syntheses at a time. n < 1 is refused: logged, 0.
TALVEX_ENGINE_API int cTalvex_OptimizeForNoOfThreads(int n);
// 2.4.5.
TALVEX_ENGINE_API cTalvexVersion cTalvex_GetVersion(void);

// New engine in *out (free with cTalvex_FreeEngine). Leaves *out untouched on failure.
TALVEX_ENGINE_API void cTalvex_CreateEngine(cTalvexEngineImpl** out);
// Enables the engine cache in folder (UTF-8; null or empty keeps it off);
// maxSize bytes (0 = no limit), expirySeconds (0 = no age limit).
TALVEX_ENGINE_API void cTalvex_SetupCache(cTalvexEngineImpl* engine, const char* folder, int maxSize, int expirySeconds);
// Null allowed.
TALVEX_ENGINE_API void cTalvex_FreeEngine(cTalvexEngineImpl* engine);

// voiceName null, loadInBackground false.
TALVEX_ENGINE_API void cTalvex_InitializeModelLoadOptions(cTalvexModelLoadOptions* options);
// 1 and *out set, or 0 with *out untouched. Free with cTalvex_FreeModel.
TALVEX_ENGINE_API int cTalvex_CreateModelFromPath(cTalvexModelImpl** out, const char* path, const char* voiceName);
TALVEX_ENGINE_API int cTalvex_CreateModelFromPathWithOptions(cTalvexModelImpl** out, const char* path,
                                                             const cTalvexModelLoadOptions* options);
// Waits for a background load, unloads and destroys. Null allowed.
TALVEX_ENGINE_API void cTalvex_FreeModel(cTalvexModelImpl* model);
// Strings owned by the model, valid while it lives.
TALVEX_ENGINE_API const char* cTalvex_GetVoiceName(cTalvexModelImpl* model);
TALVEX_ENGINE_API const char* cTalvex_GetVoiceLang(cTalvexModelImpl* model);

// Stop callback answering false, speed and pitch 1.0, everything else zero.
TALVEX_ENGINE_API void cTalvex_CreateSynthesizeOptions(cTalvexSynthesizeOptions* options);
// All three fields null.
TALVEX_ENGINE_API void cTalvex_CreatePhoneticizerOptions(cTalvexPhoneticizerOptions* options);

// Whole text into *out (free with cTalvex_FreeGeneratedAudio). 1, or 0 on failure.
TALVEX_ENGINE_API int cTalvex_SynthesizeTextToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                     const char* text, const cTalvexSynthesizeOptions* options,
                                                     cTalvexGeneratedAudio* out);
// Text delivered part by part; the final record has last set (a stop or an
// empty text gives one all-zero record with last set). 1, or 0 on failure
// (then no record with last set follows).
TALVEX_ENGINE_API int cTalvex_SynthesizeTextToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                       const char* text, const cTalvexSynthesizeOptions* options,
                                                       cTalvexAudioCallback callback, void* userData);
// One phoneme string, no word timings. 1, or 0 on failure.
TALVEX_ENGINE_API int cTalvex_SynthesizePhonemesToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                         const char* phonemes, const cTalvexSynthesizeOptions* options,
                                                         cTalvexGeneratedAudio* out);
TALVEX_ENGINE_API int cTalvex_SynthesizePhonemesToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                                           const char* phonemes,
                                                           const cTalvexSynthesizeOptions* options,
                                                           cTalvexAudioCallback callback, void* userData);
// The phoneme string the model would be given (free with cTalvex_Free), or null.
TALVEX_ENGINE_API char* cTalvex_GeneratePhonemesForModel(cTalvexModelImpl* model, const char* text,
                                                         const cTalvexPhoneticizerOptions* options);
// Frees samples and timings of a record from a buffer function; safe twice
// and on a zero-filled record.
TALVEX_ENGINE_API void cTalvex_FreeGeneratedAudio(cTalvexGeneratedAudio* audio);
// Frees a string from cTalvex_GeneratePhonemesForModel.
TALVEX_ENGINE_API void cTalvex_Free(const void* pointer);

#ifdef __cplusplus
}  // extern "C"

// Callable form: the callable receives (audio, last) for every record.
inline int cTalvex_SynthesizeTextToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const char* text,
                                            const cTalvexSynthesizeOptions* options,
                                            std::function<void(cTalvexGeneratedAudio*, bool)> callback) {
    return cTalvex_SynthesizeTextToCallback(
        engine, model, text, options,
        [](cTalvexGeneratedAudio* audio, bool last, void* userData) {
            (*static_cast<std::function<void(cTalvexGeneratedAudio*, bool)>*>(userData))(audio, last);
        },
        &callback);
}
#endif

#endif  // TALVEX_ENGINE_H
