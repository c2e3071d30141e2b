// libLumivox: neural voices of the "glowtts_melgan" family (a TorchScript
// acoustic model with vocoder in a voice archive). Phoneme string in,
// 16-bit mono PCM at 22050 Hz out, in one piece or as a stream of buffers.
//
// Basic usage:
//   cLumivox_Initialize();                                   // once per process
//   cLumivoxEngine* engine = nullptr; cLumivox_CreateEngine(&engine);
//   cLumivoxModel* model = nullptr;
//   if (!cLumivox_CreateModelFromPath(&model, "voice.dat", "")) { /* failed */ }
//   cLumivoxSynthesizeOptions options; cLumivox_CreateSynthesizeOptions(&options);
//   cLumivoxGeneratedAudio audio = {};
//   cLumivox_SynthesizeToBuffer(engine, model, "h e l o", &options, &audio);
//   cLumivox_FreeGeneratedAudio(&audio);
//   // or: cLumivox_StreamInit(...), cLumivox_StreamNextBuffer(...) until finished, cLumivox_FreeStream(...)
//   cLumivox_FreeModel(model); cLumivox_FreeEngine(engine); cLumivox_Finalize();
//
// No exception leaves these functions: failures are false results (and a
// "[LVX_RUN] " line on standard error where noted). One synthesis call at a
// time per process.
#pragma once

#include <cstdint>

#define LUMIVOX_API __attribute__((visibility("default")))

struct cLumivoxEngine;
struct cLumivoxModel;
struct cLumivoxStream;

struct cLumivoxSynthesizeOptions {
  bool (*isStopRequested)(void* userData);  // default: a function that always answers false
  void* userData;                          // passed to isStopRequested
  int32_t denoise;                         // non-zero: denoiser on (default 1)
  float denoiserLevel;                     // 0: not given
  int32_t streamSubFrameSize;              // mel frames per stream step; 0: not given
  float streamOverlap;                     // fraction of a step; 0 means 0.25
  float speed;                             // streams only; 0 and 1 leave the rate
};

struct cLumivoxGeneratedAudio {
  int16_t* samples;             // library memory until cLumivox_FreeGeneratedAudio; null when none
  int32_t sampleCount;
  int32_t sampleRate;           // always 22050
  int32_t bitsPerSample;        // always 16
  int32_t synthesisMs;          // wall-clock time of the call
  int32_t audioMs;              // sampleCount / 22050 * 1000; 0 without samples
  float realTimeFactor;         // synthesisMs / audioMs; 0 without samples
  int32_t fullSampleCount;      // batch: sampleCount; stream: samples the whole stream will give
};

extern "C" {

// Registers the stop operator and logs the tensor-runtime version; true.
LUMIVOX_API bool cLumivox_Initialize();
// Undoes cLumivox_Initialize; nothing happens without it.
LUMIVOX_API void cLumivox_Finalize();

// Allocates the (empty) engine object into *out and returns it.
LUMIVOX_API cLumivoxEngine* cLumivox_CreateEngine(cLumivoxEngine** out);
LUMIVOX_API void cLumivox_FreeEngine(cLumivoxEngine* engine);

// Loads a voice archive (folder, ".zip", ".dat"); *out is set only on
// success. Failures are logged ("error loading the model: ...") and give false.
LUMIVOX_API bool cLumivox_CreateModelFromPath(cLumivoxModel** out, const char* path, const char* voiceName);
// Frees the model; null is ignored.
LUMIVOX_API void cLumivox_FreeModel(cLumivoxModel* model);
// Texts owned by the model.
LUMIVOX_API const char* cLumivox_GetVoiceName(const cLumivoxModel* model);
LUMIVOX_API const char* cLumivox_GetVoiceLang(const cLumivoxModel* model);
// True when the features hold "with_streaming_support" and "with_options_parameter".
LUMIVOX_API bool cLumivox_IsStreamSupported(const cLumivoxModel* model);

// Writes the defaults into every field of the record.
LUMIVOX_API void cLumivox_CreateSynthesizeOptions(cLumivoxSynthesizeOptions* options);
// Whole utterance into *out; false (record empty) on a stop or an error.
LUMIVOX_API bool cLumivox_SynthesizeToBuffer(cLumivoxEngine* engine, cLumivoxModel* model, const char* phonemes,
                                             const cLumivoxSynthesizeOptions* options, cLumivoxGeneratedAudio* out);
// Releases out->samples (when set) and sets it to null.
LUMIVOX_API void cLumivox_FreeGeneratedAudio(cLumivoxGeneratedAudio* audio);

// *out = null, then the new stream on success; false when the model cannot
// stream, on a stop request or on an error. The model must outlive the stream.
LUMIVOX_API bool cLumivox_StreamInit(cLumivoxEngine* engine, cLumivoxModel* model, const char* phonemes,
                                     const cLumivoxSynthesizeOptions* options, cLumivoxStream** out);
// Next buffer into *out; *finished becomes 1 with the last buffer, else 0.
// False on an error (finished untouched).
LUMIVOX_API bool cLumivox_StreamNextBuffer(cLumivoxStream* stream, cLumivoxGeneratedAudio* out, int32_t* finished);
// Frees the stream; null is ignored.
LUMIVOX_API void cLumivox_FreeStream(cLumivoxStream* stream);

}  // extern "C"
