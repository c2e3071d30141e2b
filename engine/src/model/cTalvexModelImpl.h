// The voice model behind cTalvexModelImpl*: one opened voice archive, the few
// entries the engine API reads itself (engine type, language, features,
// prepopulated sentences and clips) and the back end of its model family,
// created at once or on the model's background loader thread.
//
// Voice archive entries read here (names matched without regard to case):
//   "engine_type"              "dnn" (default), "piper" or "glowtts_melgan"
//   "lang"                     language code, any case, "-" or "_" (default "en_us")
//   "features"                 feature words separated by ","
//   "prepopulated/lookup.txt"  lines "sentence<TAB>phoneme string"
//   "prepopulated/<hex>.aac|.flac"  a recorded clip of the phoneme string whose
//                              trimmed bytes, in hexadecimal, give <hex>
//
// Thread rules: loadModel, the forwarding calls, unload and destruction run on
// the request thread. A background load writes only `impl`; every forwarding
// call and unload first wait for it (assertLoaded). getPhonemesFromLookup and
// getPrepopulatedData do not wait: they need only the archive and the lookup.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/BackgroundLoader.h"
#include "model/IModelImpl.h"
#include "talvex_engine.h"

namespace vfs {
class Root;
}

class cTalvexModelImpl {
public:
  cTalvexModelImpl();
  // Joins a loader thread that is still running before anything is freed.
  // Does not free the runtime's model: call unload() first.
  ~cTalvexModelImpl();
  cTalvexModelImpl(const cTalvexModelImpl&) = delete;
  cTalvexModelImpl& operator=(const cTalvexModelImpl&) = delete;

  // Opens the archive, reads the engine's entries and starts the back-end
  // load (in the background when the options ask for it). false only for an
  // unsupported engine type; archive errors raise std::runtime_error, and a
  // synchronous load's runtime exception passes on too.
  bool loadModel(const std::string& modelPath, const cTalvexModelLoadOptions* options);
  // Creates the back end of `engineType` (the load task). false when the
  // runtime refused the model.
  bool loadModelInternal(const std::string& modelPath, const std::string& name);

  // Each waits for the load and raises talvexengine::BackgroundLoadingException
  // ("loading failed") when it failed, then forwards to the back end.
  bool isStreamSupported();
  int32_t getPhonemizerType();
  bool canStreamChangeSpeed();
  talvexengine::ModelAudio synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                              const cTalvexSynthesizeOptions* options);
  talvexengine::StreamHandle startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                                         const cTalvexSynthesizeOptions* options);
  talvexengine::ModelAudio nextStream(talvexengine::StreamHandle& stream);

  // Waits for the load (never raises) and frees the runtime's model; a
  // failed load, or a second call, does nothing more.
  void unload();
  void assertModelLoaded(bool noThrow);

  // Exact, case-sensitive lookup of a processed sentence; out untouched on a miss.
  bool getPhonemesFromLookup(const std::string& sentence, std::string& phonemes) const;
  // A prerecorded clip for the phoneme string: decoded, at 22050 Hz, silence
  // trimmed, tempo and pitch applied. false when there is none. Decoder
  // errors raise std::runtime_error.
  bool getPrepopulatedData(const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                           std::vector<int16_t>& samples, int& sampleRate);

  std::string path;           // archive path given to loadModel (also in the cache key)
  std::string voiceName;      // voice name reported by the archive loader
  std::string engineType;     // "dnn", "piper" or "glowtts_melgan"
  std::string voiceLanguage;  // normalised language code
  std::set<std::string> features;
  std::unique_ptr<talvexengine::IModelImpl> impl;  // empty until the load succeeds
  std::shared_ptr<vfs::Root> archive;            // kept open for the model's life
  talvexengine::BackgroundLoader loader;
  std::map<std::string, std::string> lookup;       // processed sentence -> phoneme string

private:
  talvexengine::IModelImpl& backend();
  bool unloaded = false;
};

namespace talvexengine {

// The engine type as logged: "glowtts_melgan" -> "LVX_RUN", "dnn" -> "MRLN",
// "piper" -> "PIPR" (case-insensitive).
std::string sanitize(const std::string& text);

// Lower-case hexadecimal of each byte taken as a signed 8-bit value: bytes
// 0x00-0x7F give two digits, 0x80-0xFF "ffffff" and two digits.
std::string prepopulatedName(const std::string& trimmedPhonemes);

// "en" -> "en_us", "he_il" -> "he", "en_au" -> "en_uk" after "-" -> "_" and
// ASCII lower-casing; other codes stay as normalised.
std::string normalizeVoiceLanguage(const std::string& raw);

}  // namespace talvexengine
