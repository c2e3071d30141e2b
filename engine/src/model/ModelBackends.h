// The three back ends of talvexengine::IModelImpl, one per model family.
// Each holds its runtime's model handle (given by cTalvexModelImpl when the
// runtime has created it) and frees it only in unload().
#pragma once

#include "model/IModelImpl.h"

class Model;  // the DNN runner's voice
struct cPiperModel;
struct cLumivoxModel;

namespace talvexengine {

// DNN voices: buffer mode only; runner exceptions pass to the caller.
class DnnModelImpl : public IModelImpl {
public:
  explicit DnnModelImpl(Model* model) : modelHandle(model) {}
  void unload() override;
  bool isStreamSupported() override { return false; }
  int32_t getPhonemizerType() override { return 0; }
  bool canStreamChangeSpeed() override { return false; }
  ModelAudio synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                const cTalvexSynthesizeOptions* options) override;
  StreamHandle startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                           const cTalvexSynthesizeOptions* options) override;
  ModelAudio nextStream(StreamHandle& stream) override;

  Model* modelHandle;
};

// Voices of the Piper runtime.
class PiperModelImpl : public IModelImpl {
public:
  explicit PiperModelImpl(cPiperModel* model) : modelHandle(model) {}
  void unload() override;
  bool isStreamSupported() override;
  int32_t getPhonemizerType() override;
  bool canStreamChangeSpeed() override { return true; }
  ModelAudio synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                const cTalvexSynthesizeOptions* options) override;
  StreamHandle startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                           const cTalvexSynthesizeOptions* options) override;
  ModelAudio nextStream(StreamHandle& stream) override;

  cPiperModel* modelHandle;
};

// Voices of libLumivox ("glowtts_melgan").
class LumivoxModelImpl : public IModelImpl {
public:
  explicit LumivoxModelImpl(cLumivoxModel* model) : modelHandle(model) {}
  void unload() override;
  bool isStreamSupported() override;
  int32_t getPhonemizerType() override { return 0; }
  bool canStreamChangeSpeed() override { return true; }
  ModelAudio synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                const cTalvexSynthesizeOptions* options) override;
  StreamHandle startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                           const cTalvexSynthesizeOptions* options) override;
  ModelAudio nextStream(StreamHandle& stream) override;

  cLumivoxModel* modelHandle;
};

}  // namespace talvexengine
