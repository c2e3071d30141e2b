// The Piper runtime library (libPiper): voices of the "piper" model family.
// The engine layer links it by name and relies only on what this header
// states. Audio is 16-bit mono at the rate each result reports.
//
// Basic usage:
//   cPiper_Initialize();                                     // once, after espeak-ng
//   cPiperEngine* engine = nullptr; cPiper_CreateEngine(&engine);
//   cPiperModel* model = nullptr;
//   if (!cPiper_CreateModelFromPath(&model, "voice.dat", "")) { /* failed */ }
//   const char* type = cPiper_GetPhonemizerType(model);      // "espeak": ids "1,2,3"
//   cPiperSynthesizeOptions options = {}; cPiper_CreateSynthesizeOptions(&options);
//   cPiperGeneratedAudio audio = {};
//   cPiper_SynthesizeToBuffer(engine, model, "1,20,33,2", &options, &audio);
//   cPiper_FreeGeneratedAudio(&audio);
//   // or: cPiper_StreamInit, cPiper_StreamNextBuffer until finished, cPiper_FreeStream
//   cPiper_FreeModel(model); cPiper_FreeEngine(engine); cPiper_Finalize();
//
// No exception leaves these functions.
#pragma once

#include <cstdint>

#define PIPER_API __attribute__((visibility("default")))

struct cPiperEngine;
struct cPiperModel;
struct cPiperStream;

struct cPiperSynthesizeOptions {
  float speed;  // 1.0 = unchanged; streams only
};

struct cPiperGeneratedAudio {
  int16_t* samples;          // library memory until cPiper_FreeGeneratedAudio
  int32_t sampleCount;
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t synthesisMs;
  int32_t audioMs;
  float realTimeFactor;
  int32_t fullSampleCount;   // stream parts: expected samples of the whole phoneme string
};

extern "C" {

PIPER_API bool cPiper_Initialize();
PIPER_API void cPiper_Finalize();

// Allocates the engine into *out and returns it.
PIPER_API cPiperEngine* cPiper_CreateEngine(cPiperEngine** out);
PIPER_API void cPiper_FreeEngine(cPiperEngine* engine);

// Opens the voice archive at path (folder, ".zip" or ".dat"); *out set only
// on success, which answers true.
PIPER_API bool cPiper_CreateModelFromPath(cPiperModel** out, const char* path, const char* voiceName);
PIPER_API void cPiper_FreeModel(cPiperModel* model);
// "espeak": the model takes eSpeak phoneme ids joined with ","; anything else
// (or null): phoneme strings of the front end. Owned by the model.
PIPER_API const char* cPiper_GetPhonemizerType(cPiperModel* model);
// Non-zero when streams are allowed.
PIPER_API int cPiper_IsStreamSupported(cPiperModel* model);

PIPER_API void cPiper_CreateSynthesizeOptions(cPiperSynthesizeOptions* options);
// Whole utterance into *out (empty on failure). Speed is not applied here.
PIPER_API bool cPiper_SynthesizeToBuffer(cPiperEngine* engine, cPiperModel* model, const char* phonemes,
                                         const cPiperSynthesizeOptions* options, cPiperGeneratedAudio* out);
PIPER_API void cPiper_FreeGeneratedAudio(cPiperGeneratedAudio* audio);

// *out = null, then the new stream (playing at options->speed); false = no stream.
PIPER_API bool cPiper_StreamInit(cPiperEngine* engine, cPiperModel* model, const char* phonemes,
                                 const cPiperSynthesizeOptions* options, cPiperStream** out);
// Next part into *out; *finished = 1 on the last part. False = no part.
PIPER_API bool cPiper_StreamNextBuffer(cPiperStream* stream, cPiperGeneratedAudio* out, int* finished);
PIPER_API void cPiper_FreeStream(cPiperStream* stream);

}  // extern "C"
