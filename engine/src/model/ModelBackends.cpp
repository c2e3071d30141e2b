/*
 * Puts the three runtimes behind the common back-end interface. A buffer call fills the runtime's
 * options, lets the runtime write a zeroed record, copies that record into a ModelAudio and frees
 * it through a guard. Streams follow the same path for each part, after startStream has wrapped
 * the runtime's stream in a handle that knows how to free it. No state is kept here between calls
 * apart from the model handle, which must stay valid until unload().
 */
#include "model/ModelBackends.h"

#include <cstring>

#include "Log.h"
#include "api/cTalvexEngineImpl.h"
#include "cDnnRunner.h"
#include "cPiper.h"
#include "model/LumivoxLibrary.h"

namespace talvexengine {

namespace {

const char* const kTag = "talvex/model_impl";

// StreamHandle stores a plain void (*)(void*), so each runtime's typed free function needs an
// adapter that casts the pointer back.
void freePiperStream(void* stream) { cPiper_FreeStream(static_cast<cPiperStream*>(stream)); }
void freeLumivoxStream(void* stream) { lumivox::FreeStream(static_cast<cLumivoxStream*>(stream)); }

// Copies a runtime's generated-audio record (the three runtimes share the
// field layout up to the timing figures).
template <typename Record>
ModelAudio copyRecord(const Record& record) {
  // ok only says that a record was copied: a record still all zero gives ok with no samples and a
  // rate of 0. synthesisMs and fullSampleCount are left to the caller, since buffer and stream
  // mode fill the latter differently.
  ModelAudio result;
  result.ok = true;
  if (record.samples && record.sampleCount > 0)
    result.samples.assign(record.samples, record.samples + record.sampleCount);
  result.sampleRate = record.sampleRate;
  result.audioMs = record.audioMs;
  result.realTimeFactor = record.realTimeFactor;
  return result;
}

// Frees a record's samples however the copy ended.
template <typename Record, void (*Free)(Record*)>
struct RecordGuard {
  // Held by reference, so the record must be declared before its guard. The free then runs after
  // the result has been copied, and also when allocating the sample vector throws.
  Record& record;
  ~RecordGuard() { Free(&record); }
};

// One part of a runtime stream. next(stream, record, finished) is the
// runtime's next-buffer call; an empty handle reads as a finished stream.
template <typename Record, void (*Free)(Record*), typename Stream, typename Finished, typename Next>
ModelAudio nextStreamPart(StreamHandle& stream, Next next) {
  if (!stream) {
    ModelAudio ended;
    ended.finished = true;
    return ended;
  }
  // Finished is a template parameter because next gets a pointer to it, and the runtimes differ in
  // the integer type they expect.
  Finished finished = 0;
  Record record;
  // If next fails without writing anything, copyRecord then sees null samples and a count of 0
  // instead of stack garbage.
  std::memset(&record, 0, sizeof record);
  RecordGuard<Record, Free> guard{record};
  // get() leaves ownership with the handle, so even a finished stream lives until the caller drops
  // the handle.
  const bool ok = next(static_cast<Stream*>(stream.get()), &record, &finished);
  ModelAudio result = copyRecord(record);
  result.synthesisMs = record.synthesisMs;
  result.fullSampleCount = record.fullSampleCount;
  // A failed call ends the stream even if the runtime left its flag alone: ok false with finished
  // 0 gives true, while ok true with finished 0 means another part follows.
  result.finished = !ok || finished == 1;
  return result;
}

}  // namespace

// ---- DNN runner -------------------------------------------------------------

void DnnModelImpl::unload() { cDnnRunner_FreeModel(modelHandle); }

// Passes on the stop callback and its user data but not the speed. Without options the runtime's
// own defaults stay in force.
ModelAudio DnnModelImpl::synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                            const cTalvexSynthesizeOptions* options) {
  cDnnRunnerSynthesizeOptions runnerOptions;
  cDnnRunner_CreateSynthesizeOptions(&runnerOptions);
  if (options) {
    runnerOptions.isStopRequested = options->isStopRequested;
    runnerOptions.userData = options->userData;
  }
  cDnnRunnerGeneratedAudio record;
  std::memset(&record, 0, sizeof record);
  RecordGuard<cDnnRunnerGeneratedAudio, cDnnRunner_FreeGeneratedAudio> guard{record};
  cDnnRunner_SynthesizeToBuffer(engine ? engine->dnnEngine : nullptr, modelHandle, phonemes.c_str(),
                                &runnerOptions, &record);
  ModelAudio result = copyRecord(record);
  result.synthesisMs = record.synthesisMs;
  // In buffer mode the whole phoneme string is in this one result, so the full count is simply the
  // number of samples copied.
  result.fullSampleCount = static_cast<int32_t>(result.samples.size());
  return result;
}

// This back end has no streaming, so its audio comes from synthesizeToBuffer only.
StreamHandle DnnModelImpl::startStream(cTalvexEngineImpl*, const std::string&, const cTalvexSynthesizeOptions*) {
  return emptyStreamHandle();
}

ModelAudio DnnModelImpl::nextStream(StreamHandle&) { return ModelAudio{}; }

// ---- Piper runtime ----------------------------------------------------------

void PiperModelImpl::unload() { cPiper_FreeModel(modelHandle); }

bool PiperModelImpl::isStreamSupported() { return cPiper_IsStreamSupported(modelHandle) != 0; }

// Only the exact string "espeak" selects phoneme ids (1); a null or any other answer gives 0, the
// front end's phoneme strings.
int32_t PiperModelImpl::getPhonemizerType() {
  const char* type = cPiper_GetPhonemizerType(modelHandle);
  return type && std::strcmp(type, "espeak") == 0 ? 1 : 0;
}

ModelAudio PiperModelImpl::synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                              const cTalvexSynthesizeOptions*) {
  // The runtime gets neither the stop callback nor the speed here: the
  // pipeline polls for stops and changes the tempo afterwards.
  cPiperSynthesizeOptions piperOptions;
  std::memset(&piperOptions, 0, sizeof piperOptions);
  cPiper_CreateSynthesizeOptions(&piperOptions);
  cPiperGeneratedAudio record;
  std::memset(&record, 0, sizeof record);
  RecordGuard<cPiperGeneratedAudio, cPiper_FreeGeneratedAudio> guard{record};
  cPiper_SynthesizeToBuffer(engine ? engine->piperEngine : nullptr, modelHandle, phonemes.c_str(), &piperOptions,
                            &record);
  ModelAudio result = copyRecord(record);
  result.synthesisMs = record.synthesisMs;
  result.fullSampleCount = static_cast<int32_t>(result.samples.size());
  return result;
}

StreamHandle PiperModelImpl::startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                                         const cTalvexSynthesizeOptions* options) {
  cPiperSynthesizeOptions piperOptions;
  // Zeroed before the runtime sets its defaults, so a field it does not set reads as zero.
  std::memset(&piperOptions, 0, sizeof piperOptions);
  cPiper_CreateSynthesizeOptions(&piperOptions);
  // Set after the defaults, which would otherwise overwrite it. Unlike in buffer mode, the runtime
  // itself applies the speed here.
  if (options) piperOptions.speed = options->speed;
  cPiperStream* stream = nullptr;
  // Both a false return and a null stream count as no stream, so a handle that is not empty always
  // holds a usable pointer to free.
  if (!cPiper_StreamInit(engine ? engine->piperEngine : nullptr, modelHandle, phonemes.c_str(), &piperOptions,
                         &stream) ||
      !stream) {
    talvex::logLine(kTag, "Stop requested during init");
    return emptyStreamHandle();
  }
  return StreamHandle(stream, freePiperStream);
}

ModelAudio PiperModelImpl::nextStream(StreamHandle& stream) {
  return nextStreamPart<cPiperGeneratedAudio, cPiper_FreeGeneratedAudio, cPiperStream, int>(
      stream, cPiper_StreamNextBuffer);
}

// ---- libLumivox -------------------------------------------------------------

namespace {

// Builds the options in a fixed order: zeroes, then the runtime's defaults, then the caller's
// values on top. withSpeed is false for buffer mode, which leaves the default speed in place, and
// true for streams.
void fillLumivoxOptions(cLumivoxSynthesizeOptions& lumivoxOptions, const cTalvexSynthesizeOptions* options,
                        bool withSpeed) {
  std::memset(&lumivoxOptions, 0, sizeof lumivoxOptions);
  lumivox::CreateSynthesizeOptions(&lumivoxOptions);
  const bool denoise = options && options->useDenoiser != 0;
  if (options) {
    // The callback and its user data are replaced together, or both keep their defaults when the
    // caller gives no callback.
    if (options->isStopRequested) {
      lumivoxOptions.isStopRequested = options->isStopRequested;
      lumivoxOptions.userData = options->userData;
    }
    if (withSpeed) lumivoxOptions.speed = options->speed;
  }
  // Written even without options, so denoising is off unless the caller asks for it, whatever the
  // runtime's default is.
  lumivoxOptions.denoise = denoise ? 1 : 0;
  talvex::logLine(kTag, "Denoiser: %s", denoise ? "on" : "off");
}

}  // namespace

void LumivoxModelImpl::unload() { lumivox::FreeModel(modelHandle); }

// May open libLumivox, as the wrapper loads it on demand; without the library the answer is false.
bool LumivoxModelImpl::isStreamSupported() { return lumivox::IsStreamSupported(modelHandle); }

ModelAudio LumivoxModelImpl::synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                                const cTalvexSynthesizeOptions* options) {
  cLumivoxSynthesizeOptions lumivoxOptions;
  fillLumivoxOptions(lumivoxOptions, options, false);
  cLumivoxGeneratedAudio record;
  std::memset(&record, 0, sizeof record);
  RecordGuard<cLumivoxGeneratedAudio, lumivox::FreeGeneratedAudio> guard{record};
  lumivox::SynthesizeToBuffer(engine ? engine->lumivoxEngineHandle() : nullptr, modelHandle, phonemes.c_str(),
                              &lumivoxOptions, &record);
  // Without the library the record is still zeroed at this point, so the result has no samples and
  // the guard has nothing to free.
  ModelAudio result = copyRecord(record);
  result.synthesisMs = record.synthesisMs;
  result.fullSampleCount = static_cast<int32_t>(result.samples.size());
  return result;
}

StreamHandle LumivoxModelImpl::startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                                           const cTalvexSynthesizeOptions* options) {
  cLumivoxSynthesizeOptions lumivoxOptions;
  fillLumivoxOptions(lumivoxOptions, options, true);
  cLumivoxStream* stream = nullptr;
  // A library that cannot be opened ends here too, since the wrapper then returns false and leaves
  // stream null.
  if (!lumivox::StreamInit(engine ? engine->lumivoxEngineHandle() : nullptr, modelHandle, phonemes.c_str(),
                           &lumivoxOptions, &stream) ||
      !stream) {
    talvex::logLine(kTag, "Stop requested during init");
    return emptyStreamHandle();
  }
  return StreamHandle(stream, freeLumivoxStream);
}

ModelAudio LumivoxModelImpl::nextStream(StreamHandle& stream) {
  // The wrapper functions, not the library's own symbols, are the template arguments, so parts and
  // their frees also go through the run-time lookup.
  return nextStreamPart<cLumivoxGeneratedAudio, lumivox::FreeGeneratedAudio, cLumivoxStream, int32_t>(
      stream, lumivox::StreamNextBuffer);
}

}  // namespace talvexengine
