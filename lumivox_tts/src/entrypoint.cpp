// The cLumivox_ functions. Every one catches what the runtime throws and
// answers with its false result (and the log line where one is due).
#include <torch/version.h>

#include <cstdio>
#include <memory>

#include "cLumivox.h"
#include "lumivox_runtime.h"

using namespace lumivox_tts;

namespace {

// A stop ends quietly; anything else is an internal error of the call.
bool reportBatchFailure(const std::exception& e) {
  // The stop flag is still readable here: CallSetup's destructor clears only the options pointer,
  // and the flag stays until the next CallSetup is built.
  if (!isStop(e)) fprintf(stderr, "[LVX_RUN] internal error\n");
  return false;
}

}  // namespace

extern "C" {

bool cLumivox_Initialize() {
  try {
    registerOps();
  } catch (...) {
    // Another library took "my_ops": modules that call the stop operator
    // then fail to load, with the runtime's message.
  }
  fprintf(stderr, "[LVX_RUN] ptv: %d.%d.%d\n", TORCH_VERSION_MAJOR, TORCH_VERSION_MINOR, TORCH_VERSION_PATCH);
  return true;
}

void cLumivox_Finalize() {
  try {
    unregisterOps();
  } catch (...) {
  }
}

cLumivoxEngine* cLumivox_CreateEngine(cLumivoxEngine** out) {
  // On failed allocation both the result and *out are null instead of an exception crossing the C
  // boundary. The synthesis functions ignore their engine argument.
  auto* engine = new (std::nothrow) cLumivoxEngine();
  if (out) *out = engine;
  return engine;
}

void cLumivox_FreeEngine(cLumivoxEngine* engine) { delete engine; }

bool cLumivox_CreateModelFromPath(cLumivoxModel** out, const char* path, const char* voiceName) {
  try {
    if (!out || !path) throw std::runtime_error("no model path");
    std::string version;
    // The unique_ptr owns the model until release() hands it over as the last step, so a throw
    // anywhere before that frees it and leaves the caller's *out as it was.
    std::unique_ptr<cLumivoxModel> model = loadModel(path, voiceName ? voiceName : "", version);
    fprintf(stderr, "[LVX_RUN] version: %s\n", version.c_str());
    fprintf(stderr, "[LVX_RUN] lang: %s\n", model->lang.c_str());
    *out = model.release();
    return true;
  } catch (const std::exception& e) {
    fprintf(stderr, "[LVX_RUN] error loading the model: %s\n", e.what());
  } catch (...) {
    fprintf(stderr, "[LVX_RUN] error loading the model: %s\n", "unknown error");
  }
  return false;
}

void cLumivox_FreeModel(cLumivoxModel* model) { delete model; }

const char* cLumivox_GetVoiceName(const cLumivoxModel* model) { return model ? model->voiceName.c_str() : ""; }

const char* cLumivox_GetVoiceLang(const cLumivoxModel* model) { return model ? model->lang.c_str() : ""; }

bool cLumivox_IsStreamSupported(const cLumivoxModel* model) { return model && isStreamSupported(*model); }

void cLumivox_CreateSynthesizeOptions(cLumivoxSynthesizeOptions* options) {
  if (!options) return;
  // Zero stands for "not given" in the fields below: makeOptionsDict leaves out a zero level or
  // sub-frame size and turns a zero overlap into 0.25, and startStream skips the speed change.
  options->isStopRequested = neverStop;
  options->userData = nullptr;
  options->denoise = 1;
  options->denoiserLevel = 0.0f;
  options->streamSubFrameSize = 0;
  options->streamOverlap = 0.0f;
  options->speed = 0.0f;
}

bool cLumivox_SynthesizeToBuffer(cLumivoxEngine*, cLumivoxModel* model, const char* phonemes,
                                 const cLumivoxSynthesizeOptions* options, cLumivoxGeneratedAudio* out) {
  if (!out) return false;
  // The old samples pointer is overwritten, not freed, so a caller that reuses a record has to
  // call cLumivox_FreeGeneratedAudio on it first.
  clearAudio(out);
  // Taken before the inputs are built, so synthesisMs covers symbol conversion, the model run and
  // the copy of the samples.
  const Clock::time_point start = Clock::now();
  try {
    if (!model || !phonemes || !options) throw std::runtime_error("missing argument");
    // Declared outside the block so that the tensor outlives CallSetup, whose destructor drops the
    // pointer to the caller's options on success and on a throw alike.
    at::Tensor samples;
    {
      const ModelInputs inputs = makeInputs(phonemes);
      CallSetup setup(*options);
      samples = samplesOf(runBatch(*model, inputs, *options));
    }
    fillAudio(out, samples, start, -1);
    return true;
  } catch (const std::exception& e) {
    clearAudio(out);
    return reportBatchFailure(e);
  } catch (...) {
    clearAudio(out);
    fprintf(stderr, "[LVX_RUN] internal error\n");
    return false;
  }
}

void cLumivox_FreeGeneratedAudio(cLumivoxGeneratedAudio* audio) {
  if (!audio || !audio->samples) return;
  delete[] audio->samples;
  audio->samples = nullptr;
}

bool cLumivox_StreamInit(cLumivoxEngine*, cLumivoxModel* model, const char* phonemes,
                         const cLumivoxSynthesizeOptions* options, cLumivoxStream** out) {
  if (!out) return false;
  *out = nullptr;
  // These refusals write no log line; a caller can tell a model that cannot stream by asking
  // cLumivox_IsStreamSupported beforehand.
  if (!model || !phonemes || !options || !isStreamSupported(*model)) return false;
  try {
    const ModelInputs inputs = makeInputs(phonemes);
    CallSetup setup(*options);
    *out = startStream(*model, inputs, *options).release();
    return true;
  } catch (...) {
    // A stop or an error: the caller reports a stop during initialisation.
    return false;
  }
}

bool cLumivox_StreamNextBuffer(cLumivoxStream* stream, cLumivoxGeneratedAudio* out, int32_t* finished) {
  if (!out) return false;
  clearAudio(out);
  const Clock::time_point start = Clock::now();
  try {
    if (!stream || !finished) return false;
    // No CallSetup is made for a step, so currentOptions is null and the stop operator returns at
    // once. To end a stream early, the caller stops asking for buffers and frees it.
    StreamStep step = runStreamStep(*stream);
    const at::Tensor samples = samplesOf(step.samples);
    fillAudio(out, samples, start, stream->expectedSampleCount);
    // Stored only once the record is filled: if the step or the conversion throws, the stream
    // still holds its earlier state handle and *finished is untouched.
    stream->state = std::move(step.nextState);
    *finished = step.finished ? 1 : 0;
    return true;
  } catch (...) {
    cLumivox_FreeGeneratedAudio(out);
    clearAudio(out);
    return false;
  }
}

// Releases the stream and its state handle; the model is only borrowed and stays with the caller.
void cLumivox_FreeStream(cLumivoxStream* stream) { delete stream; }

}  // extern "C"
