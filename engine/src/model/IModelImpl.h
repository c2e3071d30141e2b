// The model back ends: one abstract interface over the three synthesis
// runtimes (the DNN runner, the Piper runtime, libLumivox), driven by the
// synthesis pipeline in buffer mode (one call, whole result) or in streaming
// mode (startStream, then nextStream until a part comes back finished).
//
// Thread rules: a back end is used from the request thread only, after its
// model's load has ended. Ownership: a back end holds its runtime's model
// handle but frees it only in unload(); its destructor frees nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "talvex_engine.h"

class cTalvexEngineImpl;

namespace talvexengine {

// The result of one synthesis call or of one stream part.
struct ModelAudio {
  bool ok = false;               // true for every result a back end produced
  std::vector<int16_t> samples;  // mono 16-bit, copied out of the runtime's record
  int32_t sampleRate = 0;        // Hz, as the runtime reports it
  int32_t synthesisMs = 0;
  int32_t audioMs = 0;
  float realTimeFactor = 0.0f;
  // Samples the whole phoneme string gives at sampleRate: buffer mode, the
  // number copied; stream mode, the runtime's figure (0 or less: none).
  int32_t fullSampleCount = 0;
  bool finished = false;         // stream mode: this is the last part
};

// Owning handle of one runtime stream: the stream pointer and the runtime's
// function that frees it. Dropping (reset / destruction) frees the stream.
// The empty handle (no pointer, no function) means "no stream".
using StreamHandle = std::unique_ptr<void, void (*)(void*)>;

inline StreamHandle emptyStreamHandle() { return StreamHandle(nullptr, nullptr); }

class IModelImpl {
public:
  virtual ~IModelImpl() = default;
  // Frees the runtime's model; the back end must not be used afterwards.
  virtual void unload() = 0;
  virtual bool isStreamSupported() = 0;
  // 0: the voice takes phoneme strings of the front end; 1: eSpeak phoneme
  // ids in the Piper convention, joined with ",".
  virtual int32_t getPhonemizerType() = 0;
  // True when a stream started with a speed already plays at that speed.
  virtual bool canStreamChangeSpeed() = 0;
  virtual ModelAudio synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                        const cTalvexSynthesizeOptions* options) = 0;
  // The empty handle when no stream could be started (a stop, or no support).
  virtual StreamHandle startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                                   const cTalvexSynthesizeOptions* options) = 0;
  // A part whose runtime call failed comes back with finished set, so that
  // no caller asks the same stream again.
  virtual ModelAudio nextStream(StreamHandle& stream) = 0;
};

}  // namespace talvexengine
