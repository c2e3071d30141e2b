// DNN voice runner: the C interface through which the engine layer uses DNN
// parametric voices (phoneme string in, 16-bit mono PCM at 22050 Hz out).
//
// Basic usage:
//   cDnnRunner_Initialize();                              // once per process
//   cDnnRunnerEngine* engine = nullptr; cDnnRunner_CreateEngine(&engine);
//   Model* model = nullptr;
//   cDnnRunner_CreateModelFromPath(&model, "voice.dat", "");   // raises on failure
//   cDnnRunnerSynthesizeOptions options; cDnnRunner_CreateSynthesizeOptions(&options);
//   cDnnRunnerGeneratedAudio audio = {};
//   cDnnRunner_SynthesizeToBuffer(engine, model, "_ h e l o _", &options, &audio);
//   ... use audio.samples / audio.sampleCount ...
//   cDnnRunner_FreeGeneratedAudio(&audio);
//   cDnnRunner_FreeModel(model); cDnnRunner_FreeEngine(engine);
//
// Failures (one rule for the whole interface): only the three working
// functions, cDnnRunner_CreateModelFromPath, cDnnRunner_CreateModelFromBuffer
// and cDnnRunner_SynthesizeToBuffer, report failures, and they do so by
// raising a standard exception (std::runtime_error, std::logic_error,
// std::invalid_argument or another class of the standard library, whose type
// information every caller shares), never anything else; every caller wraps
// them in try/catch. The other ten functions never raise. Every function that
// returns a value returns 1 (cDnnRunner_CreateEngine: the new handle).
// Nothing raised inside the runner's worker threads or callbacks escapes
// other than through these three functions.
#pragma once

#include <cstdint>

#define DNNRUNNER_API __attribute__((visibility("default")))

// Opaque, empty engine object.
struct cDnnRunnerEngine;
// Opaque handle of a loaded DNN voice, owned by the caller until
// cDnnRunner_FreeModel.
class Model;

struct cDnnRunnerSynthesizeOptions {
  uint8_t denoise;                         // non-zero: denoise Lpcvox output (default 1)
  bool (*isStopRequested)(void* userData);  // polled between units of work; null never stops
  void* userData;                          // passed to isStopRequested
  float speed;                             // tempo factor, 1.0 unchanged
  float pitch;                             // pitch factor, 1.0 unchanged
};

struct cDnnRunnerGeneratedAudio {
  int16_t* samples;       // runner memory until cDnnRunner_FreeGeneratedAudio
  int32_t sampleCount;
  int32_t sampleRate;     // 22050 whenever audio was delivered
  int32_t bitsPerSample;  // 16
  int32_t synthesisMs;    // synthesis time, steady clock
  int32_t audioMs;        // sampleCount / sampleRate * 1000, truncated
  // synthesisMs / audioMs in float arithmetic; 0 for 0 samples. For 1 to 22
  // samples audioMs is 0 and the quotient is infinite (NaN when synthesisMs
  // is 0 as well).
  float realTimeFactor;
};

extern "C" {

// Sets up the numeric runtime; returns 1. Once per process, before synthesis.
DNNRUNNER_API int cDnnRunner_Initialize();
// Same with explicit Eigen and OpenMP thread counts; returns 1.
DNNRUNNER_API int cDnnRunner_InitializeEx(int32_t eigenThreads, int32_t ompThreads);
// Tunes the runtime for n simultaneous syntheses; n below 1 counts as 1.
// Returns 1.
DNNRUNNER_API int cDnnRunner_OptimizeForNoOfThreads(int32_t n);

// Allocates an empty engine object into *out and returns it; free with cDnnRunner_FreeEngine.
DNNRUNNER_API cDnnRunnerEngine* cDnnRunner_CreateEngine(cDnnRunnerEngine** out);
// Deletes the engine object; null is ignored.
DNNRUNNER_API void cDnnRunner_FreeEngine(cDnnRunnerEngine* engine);

// Stores a new Model in *out before loading, then loads the archive at path
// (folder, ".zip" or ".dat"); an empty voice name accepts the archive's own.
// Returns 1; a failed load raises, and the partly built model left in *out is
// the caller's to free with cDnnRunner_FreeModel.
DNNRUNNER_API int cDnnRunner_CreateModelFromPath(Model** out, const char* path, const char* voiceName);
// The same from an archive image in memory (size >= 0 bytes).
DNNRUNNER_API int cDnnRunner_CreateModelFromBuffer(Model** out, const void* data, int32_t size,
                                                   const char* voiceName);
// Texts owned by the model, valid until cDnnRunner_FreeModel.
DNNRUNNER_API const char* cDnnRunner_GetVoiceName(Model* model);
DNNRUNNER_API const char* cDnnRunner_GetVocoderType(Model* model);
// Writes "[dnn] unloading model" and deletes the model; null is ignored.
DNNRUNNER_API void cDnnRunner_FreeModel(Model* model);

// Fills the record with the defaults: denoise 1, no stop callback, no user
// data, speed 1.0, pitch 1.0.
DNNRUNNER_API void cDnnRunner_CreateSynthesizeOptions(cDnnRunnerSynthesizeOptions* options);
// Synthesises the phoneme string into *out (cleared first). A string of more
// phones than one synthesis takes (2,000) is spoken in consecutive pieces,
// cut at pauses or word boundaries where it has them, whose audio follows
// one another in *out. A waveform of 0 samples is a result like any other
// (sampleCount 0, sampleRate 22050); so is an utterance of pauses too short
// for the vocoder. A stop request ends with fewer or no samples (nothing
// further is done after it); errors raise and leave no samples in *out.
// Returns 1.
DNNRUNNER_API int cDnnRunner_SynthesizeToBuffer(cDnnRunnerEngine* engine, Model* model, const char* phonemes,
                                                const cDnnRunnerSynthesizeOptions* options,
                                                cDnnRunnerGeneratedAudio* out);
// Releases out->samples and sets it to null; the other fields stay.
DNNRUNNER_API void cDnnRunner_FreeGeneratedAudio(cDnnRunnerGeneratedAudio* audio);

}  // extern "C"
