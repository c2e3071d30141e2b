/*
 * libhmmvox: the two built-in HMM voices ("veska" and "marel"). A phoneme
 * string of liblexon's alphabet in; 16-bit mono PCM at 22050 Hz out, handed to
 * a callback once per synthesis. The voices are synthesised with hts_engine at
 * 48000 Hz and resampled; the built-in models here are synthetic (sound, not
 * speech).
 *
 * Basic usage:
 *   htsengine_Initialize();                          // once, before any engine
 *   void* engine = NULL;
 *   if (!htsengine_CreateEngine(&engine, "veska")) { // failure logged on stderr
 *     htsengine_FreeEngine(engine);                  // *out is set even on failure
 *     return;
 *   }
 *   htsengine_SynthesizeToCallback(engine, "_ h e l o _", onAudio, userData);
 *   htsengine_FreeEngine(engine);
 *
 * Threads: no function takes a lock or starts a thread; one engine serves one
 * call at a time; the callback runs on the calling thread before the call
 * returns. No exception leaves any function of this header: every failure is
 * a 0 result and a log line on standard error.
 */
#ifndef HMMVOX_H
#define HMMVOX_H

#include <stdint.h>

#define HMMVOX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The audio of one synthesis. The record and the samples belong to the
   library and live only until the callback returns. */
typedef struct htsengine_GeneratedAudio {
  int16_t* samples;      /* mono, signed 16-bit, native (little-endian) order */
  int32_t sampleCount;
  int32_t sampleRate;    /* always 22050 */
  int32_t bitsPerSample; /* always 16 */
} htsengine_GeneratedAudio;

typedef void (*htsengine_AudioCallback)(htsengine_GeneratedAudio* audio, void* userData);

/* Sets the library's process-wide decimal precision (6 digits). Call once,
   before the first engine. */
HMMVOX_API void htsengine_Initialize(void);

/* Creates an engine (48000 Hz internally, scale 1.0) and stores it in *out at
   once, then loads the built-in voice named exactly "veska" or "marel".
   Returns 1, or 0 on failure (logged: "unsupported model name", "unable to add
   archive", "unable to configure HFS", a null name or out of memory); after a
   failure *out may still hold a partly built engine, which the caller frees
   with htsengine_FreeEngine. A null out returns 0 and creates nothing. */
HMMVOX_API int htsengine_CreateEngine(void** out, const char* voiceName);

/* Destroys an engine; null is ignored. */
HMMVOX_API void htsengine_FreeEngine(void* engine);

/* Synthesises the phoneme string and calls callback exactly once with all
   samples at 22050 Hz (an empty string gives a short pause). Returns 1, or 0
   on failure (null engine or phonemes, an error inside the synthesis; logged)
   without calling the callback. The engine is ready for the next call either
   way. */
HMMVOX_API int htsengine_SynthesizeToCallback(void* engine, const char* phonemes,
                                              htsengine_AudioCallback callback, void* userData);

#ifdef __cplusplus
}
#endif

#endif /* HMMVOX_H */
