// The synthesis pipeline behind the engine API's synthesis functions: text
// to sentences, sentences to phoneme strings, phoneme strings to 22050 Hz
// PCM taken from a prepopulated clip, the engine cache, a model stream or a
// model buffer, with tempo, resampling, silence trimming and word timings.
//
// Everything runs on the caller's thread; callbacks are called synchronously.
// Exceptions (failed background load, back-end errors) pass to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/SentenceMappingInfo.h"
#include "talvex_engine.h"

namespace talvexengine {

// What one buffer synthesis reports; zero for clips and cache hits.
struct SynthInfo {
    int32_t synthesisTimeMs = 0;
    int32_t durationMs = 0;
    float realTimeRatio = 0.0f;
};

// Tabs become spaces and space runs collapse to one space; nothing else.
std::string normalizeSentence(const std::string& s);
// Splits (limit 200), normalises and applies the replacement dictionaries.
// start/end of each piece are UTF-8 byte offsets into text.
std::vector<SentenceMappingInfo> postprocessText(const std::string& text, const cTalvexSynthesizeOptions* options);

void synthesizePhonemesToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                                const cTalvexSynthesizeOptions* options, std::vector<int16_t>& samples,
                                int& sampleRate, SynthInfo& info);
void synthesizePhonemesToBufferWithCache(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                         const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                                         std::vector<int16_t>& samples, int& sampleRate, SynthInfo& info);
// One phoneme string through the callback. sentence may be null (no
// timings). Returns false when the call must stop (a stop request).
bool synthesizePhonemesToCallbackWithCache(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                           const std::string& phonemes, SentenceMappingInfo* sentence,
                                           const cTalvexSynthesizeOptions* options, cTalvexAudioCallback callback,
                                           void* userData, bool last, int& sampleOffset);

// The bodies of the engine API's synthesis functions (they catch nothing).
void synthesizeTextToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& text,
                              const cTalvexSynthesizeOptions* options, cTalvexAudioCallback callback,
                              void* userData);
void synthesizeTextToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& text,
                            const cTalvexSynthesizeOptions* options, cTalvexGeneratedAudio* out);
void synthesizePhonemesToBufferRecord(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                      const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                                      cTalvexGeneratedAudio* out);
void synthesizePhonemesToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                                  const cTalvexSynthesizeOptions* options, cTalvexAudioCallback callback,
                                  void* userData);
// The phoneme string of one sentence: the voice's lookup list, else the
// phoneme front. Empty when there is nothing to say.
std::string phonemesForSentence(cTalvexModelImpl* model, const SentenceMappingInfo& sentence,
                                const cTalvexSynthesizeOptions* options);

// Logs the wrapping 32-bit sum of the samples (verbose only).
void printSamplesHash(const std::vector<int16_t>& samples);
void initGeneratedAudio(cTalvexGeneratedAudio* audio);
void fillOutputFromSamples(cTalvexGeneratedAudio* audio, const std::vector<int16_t>& samples, int sampleRate);
// Frees samples and timings and nulls them; safe on a zero record.
void freeGeneratedAudio(cTalvexGeneratedAudio* audio);

}  // namespace talvexengine
