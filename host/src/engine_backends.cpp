// The back ends that synthesise inside voxhost: the engine API for the
// system's own voices and libhmmvox for the two built-in HMM voices (phonemes
// from liblexon), plus start-up and shut-down of the three libraries.
//
// Everything here runs on voxhost's main thread, one request at a time; the
// state below is touched by no other thread. The engine API may load a model
// on its own loader thread and warm up liblexon languages on another; the HMM
// path's liblexon calls take the phoneme generation's lock so they never
// overlap such a load.
#include "host/engine_backends.h"

#include <chrono>
#include <cctype>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "CodePointString.h"
#include "Log.h"
#include "ReplacementDictionary.h"
#include "StringUtils.h"
#include "hmmvox.h"
#include "lexon.h"
#include "phonemes/Phonemes.h"
#include "talvex_engine.h"
#include "utils.h"

namespace {

constexpr const char* kTag = "ttsengine";

using Clock = std::chrono::steady_clock;

// Process-wide back-end state (main thread only).
cTalvexEngineImpl* engine = nullptr;   // created once by engine_Initialize
cTalvexModelImpl* model = nullptr;     // the one open voice model, or none
std::string loadedModelPath;           // path `model` was opened from; empty without one
void* htsEngine = nullptr;             // the one open HMM engine, or none
std::string htsVoice;                  // voice name `htsEngine` was created for

// What the engine API's stop callback sees: the request's options, and the
// host's own flag, set once a response could not be delivered, so the engine
// stops at its next check instead of synthesising for nobody.
struct StopForwarding {
  const TTSSynthOptions* options = nullptr;
  bool abandoned = false;
};

void closeModel() {
  if (model) cTalvex_FreeModel(model);
  model = nullptr;
  loadedModelPath.clear();
}

void closeHtsEngine() {
  if (htsEngine) htsengine_FreeEngine(htsEngine);
  htsEngine = nullptr;
  htsVoice.clear();
}

// 16-bit samples as little-endian byte pairs.
std::string samplesToBytes(const int16_t* samples, int32_t count) {
  std::string bytes;
  if (!samples || count <= 0) return bytes;
  bytes.resize(static_cast<size_t>(count) * 2);
  char* out = bytes.data();
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t v = static_cast<uint16_t>(samples[i]);
    out[2 * i] = static_cast<char>(v & 0xFF);
    out[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return bytes;
}

// Whole milliseconds of audio, computed in single precision as the log shows them.
int durationMs(int32_t sampleCount, int32_t sampleRate) {
  if (sampleRate <= 0) return 0;
  return static_cast<int>(static_cast<float>(sampleCount) / static_cast<float>(sampleRate) * 1000.0f);
}

int elapsedMsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The answer that ends a request of an own voice that produced no final part.
void sendFailure(const std::function<void(RPCSpeakResponse)>& send) {
  RPCSpeakResponse response;
  response.type = kResponseHandledError;
  // The last flag is set so that no bridge, even one that only counts last
  // flags while draining, is ever left waiting for this request.
  response.last = 1;
  send(std::move(response));
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

struct HtsResult {
  Clock::time_point start;
  std::string audio;
  std::exception_ptr error;  // nothing may leave the library's callback
};

void onHtsAudio(htsengine_GeneratedAudio* audio, void* userData) {
  auto* result = static_cast<HtsResult*>(userData);
  try {
    const int ms = elapsedMsSince(result->start);
    result->audio = samplesToBytes(audio->samples, audio->sampleCount);
    const int duration = durationMs(audio->sampleCount, audio->sampleRate);
    talvex::logLine(kTag, "Synthesized (in %d ms) to %d samples and duration of %d ms", ms, audio->sampleCount,
                    duration);
    talvex::logLine(kTag, "Real-time ratio: %.2f", static_cast<double>(static_cast<float>(ms) / duration));
  } catch (...) {
    result->error = std::current_exception();
  }
}

}  // namespace

int engineCacheLifetimeSeconds(int cacheDays) {
  if (cacheDays <= 0) return 0;
  const int64_t seconds = static_cast<int64_t>(cacheDays) * 86400;
  return seconds > INT32_MAX ? INT32_MAX : static_cast<int>(seconds);
}

int engine_Initialize(const char* resourcesPath, const std::u16string& cacheDir, bool useCache, int cacheDays) {
  const char* path = resourcesPath ? resourcesPath : "";
  talvex::logLine(kTag, "lexon initialization...");
  {
    // The engine's phoneme unit may already run a warm-up load in a test
    // process that initialises twice; liblexon's start-up must not overlap it.
    std::lock_guard<std::recursive_mutex> lock(talvexengine::phonemes::phonemesEngineMutex);
    lexon_InitOptions lexonOptions{};
    lexonOptions.loadAllLanguages = 0;
    lexonOptions.dataPath = path;
    lexon_InitializeEx(&lexonOptions);
  }

  talvex::logLine(kTag, "Talvex initialization...");
  cTalvexInitOptions talvexOptions;
  cTalvex_InitializeInitOptions(&talvexOptions);
  talvexOptions.preloadAllLanguages = 0;
  talvexOptions.resourcesPath = path;
  cTalvex_InitializeEx(&talvexOptions);

  talvex::logLine(kTag, "HTS initialization...");
  htsengine_Initialize();

  talvex::logLine(kTag, "Engine cache %s, %d days", useCache ? "on" : "off", cacheDays);
  if (!engine) cTalvex_CreateEngine(&engine);
  if (useCache && engine) {
    const std::string folder = StringUtils::wstring_to_stringUTF8(cacheDir);
    cTalvex_SetupCache(engine, folder.c_str(), 0, engineCacheLifetimeSeconds(cacheDays));
  }
  talvex::logLine(kTag, "Initialization completed");
  return 0;
}

void engine_Finalize() {
  talvex::logLine(kTag, "engine_Finalize: releasing the back ends");
  closeModel();
  {
    std::lock_guard<std::recursive_mutex> lock(talvexengine::phonemes::phonemesEngineMutex);
    lexon_Finalize();
  }
  closeHtsEngine();
  if (engine) cTalvex_FreeEngine(engine);
  engine = nullptr;
  cTalvex_Finalize();
}

bool forwardStopRequest(void* userData) {
  const auto* forwarding = static_cast<const StopForwarding*>(userData);
  if (!forwarding) return false;
  if (forwarding->abandoned) return true;
  const TTSSynthOptions* options = forwarding->options;
  if (!options || !options->isStopRequested) return false;
  return options->isStopRequested(options->context);
}

void handleSynthesizeOutput(const cTalvexGeneratedAudio* audio, bool last, const CodePointString& text,
                            int elapsedMs, const std::function<void(RPCSpeakResponse)>& send) {
  RPCSpeakResponse response;
  response.type = kResponseAudio;
  response.last = last ? 1 : 0;
  const int32_t count = audio && audio->samples ? audio->sampleCount : 0;
  response.audio = samplesToBytes(count > 0 ? audio->samples : nullptr, count);

  if (count <= 0) {
    talvex::logLine(kTag, "Synthesized (in %d ms) - no output samples", elapsedMs);
  } else {
    const int duration = durationMs(count, audio->sampleRate);
    talvex::logLine(kTag, "Synthesized (in %d ms) to %d samples and duration of %d ms", elapsedMs, count, duration);
    talvex::logLine(kTag, "Real-time ratio: %.2f", static_cast<double>(static_cast<float>(elapsedMs) / duration));
  }

  if (audio && audio->timings && audio->timings->entries && audio->timings->count > 0) {
    const cTalvexTimingsList& list = *audio->timings;
    response.timings.reserve(static_cast<size_t>(list.count));
    for (int32_t i = 0; i < list.count; ++i) {
      const cTalvexTimingEntry& entry = list.entries[i];
      RPCTimingEntry timing;
      timing.textStart = text.mapUtf8ToNativeStart(entry.textStart);
      timing.textEnd = text.mapUtf8ToNativeEnd(entry.textEnd);
      timing.sampleStart = entry.sampleStart;
      timing.sampleEnd = entry.sampleEnd;
      talvex::logLine(kTag, "Timing, ss: %d, se: %d, ts: %d, te: %d, tsm: %d, tem: %d", entry.sampleStart,
                      entry.sampleEnd, entry.textStart, entry.textEnd, timing.textStart, timing.textEnd);
      response.timings.push_back(timing);
    }
  }
  send(std::move(response));
}

void engine_SynthesizeInternal(const std::string& language, const std::string& modelPath,
                               const std::u16string& text, float speed, const TTSSynthOptions& options,
                               const std::string& voiceName,
                               const std::function<void(RPCSpeakResponse)>& send) {
  const CodePointString codePoints = CodePointString::fromUTF16(text.data(), text.size());
  const std::string utf8 = codePoints.toUTF8String();
  talvex::logLine(kTag, "Internal synthesize using model: %s", modelPath.c_str());
  talvex::logLine(kTag, "Synthesizing: (%s) [%d bytes] %s...", language.c_str(), static_cast<int>(text.size()),
                  utf8.c_str());
  talvex::logLine(kTag, "Text hex (u8) [%d bytes]: %s", static_cast<int>(utf8.size()),
                  StringUtils::str2hex(utf8).c_str());

  if (!(model && modelPath == loadedModelPath)) {
    closeModel();
    talvex::logLine(kTag, "Loading new model: %s", modelPath.c_str());
    cTalvexModelLoadOptions loadOptions;
    cTalvex_InitializeModelLoadOptions(&loadOptions);
    loadOptions.voiceName = voiceName.c_str();
    loadOptions.loadInBackground = true;
    cTalvexModelImpl* opened = nullptr;
    if (cTalvex_CreateModelFromPathWithOptions(&opened, modelPath.c_str(), &loadOptions) && opened) {
      model = opened;
      loadedModelPath = modelPath;
      talvex::logLine(kTag, "Model loaded");
    } else {
      talvex::logLine(kTag, "Unable to load model");
      sendFailure(send);
      return;
    }
  }

  const char* modelLanguage = cTalvex_GetVoiceLang(model);
  std::string phonemesLanguage = modelLanguage ? modelLanguage : "";
  if (language == "he" && phonemesLanguage == "en_us") phonemesLanguage = "he";
  talvex::logLine(kTag, "Phonemes lang: %s", phonemesLanguage.c_str());

  StopForwarding forwarding;
  forwarding.options = &options;
  cTalvexSynthesizeOptions synthOptions;
  cTalvex_CreateSynthesizeOptions(&synthOptions);
  synthOptions.useDenoiser = options.useDenoiser;
  const std::string dictionaryPath = utils::getDictionaryPath();
  if (fileExists(dictionaryPath)) synthOptions.dictionaryPath = dictionaryPath.c_str();
  synthOptions.speed = speed;
  synthOptions.userData = &forwarding;
  synthOptions.isStopRequested = &forwardStopRequest;

  // The callback runs inside the engine API, which turns every exception into
  // a 0 result: a failure of `send` (the bridge is gone) is kept here, the
  // engine is asked to stop, and the failure is raised once the call returns.
  std::exception_ptr sendError;
  bool lastSent = false;
  // The engine cuts a request's audio at the request limit and ends it there,
  // which it does not report: a final part that brings the audio up to the
  // limit is marked as cut, so the bridge can tell its caller the rest of
  // the text went unspoken.
  int64_t samplesSent = 0;
  const std::function<void(RPCSpeakResponse)> sendMarkingCut = [&](RPCSpeakResponse response) {
    samplesSent += static_cast<int64_t>(response.audio.size() / 2);
    if (response.last != 0 && samplesSent >= utils::maxRequestAudioSamples()) {
      talvex::logLine(kTag, "Audio limit of %d samples reached: the rest of the text is not spoken",
                      utils::maxRequestAudioSamples());
      response.cutByLimit = true;
    }
    send(std::move(response));
  };
  Clock::time_point start = Clock::now();
  const int ok = cTalvex_SynthesizeTextToCallback(
      engine, model, utf8.c_str(), &synthOptions, [&](cTalvexGeneratedAudio* audio, bool last) {
        if (sendError) return;
        try {
          handleSynthesizeOutput(audio, last, codePoints, elapsedMsSince(start), sendMarkingCut);
          if (last) lastSent = true;
        } catch (...) {
          sendError = std::current_exception();
          forwarding.abandoned = true;
        }
        start = Clock::now();
      });
  if (sendError) std::rethrow_exception(sendError);

  if (!ok) {
    // Also what a model whose background load failed gives: close it, so the
    // next request of this voice loads it again instead of failing forever.
    talvex::logLine(kTag, "Synthesis failed; the model is closed");
    closeModel();
  }
  if (!lastSent) {
    talvex::logLine(kTag, "No final audio part; answering with an error");
    sendFailure(send);
  }
}

void trimInplace(std::string& text) {
  size_t end = text.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  size_t begin = 0;
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  text = text.substr(begin, end - begin);
}

std::string textToPhonemes(const std::string& language, const std::string& text) {
  std::string sentence = StringUtils::replaceAll(text, "\t", " ");
  while (sentence.find("  ") != std::string::npos) sentence = StringUtils::replaceAll(sentence, "  ", " ");
  talvex::logLine(kTag, "Normalized sentence: %s", sentence.c_str());

  const std::string dictionaryPath = utils::getDictionaryPath();
  if (fileExists(dictionaryPath)) {
    talvex::logLine(kTag, "Using dictionary file: %s", dictionaryPath.c_str());
    sentence = ReplacementDictionary::fromFile(dictionaryPath).process(sentence);
    talvex::logLine(kTag, "Processed sentence: %s", StringUtils::forConsole(sentence).c_str());
  }

  std::string lexonLanguage = language;
  if (lexonLanguage == "en") lexonLanguage = "en_us";
  if (lexonLanguage == "he") lexonLanguage = "he_il";

  int error = 0;
  char* phonemes = nullptr;
  {
    // liblexon's own lock covers only the phoneticize call; the engine's
    // phoneme unit loads and unloads languages (also on its warm-up thread)
    // under this lock, so enabling and phoneticizing here never overlap them.
    std::lock_guard<std::recursive_mutex> lock(talvexengine::phonemes::phonemesEngineMutex);
    lexon_EnableLanguage(lexonLanguage.c_str());
    phonemes = lexon_PhoneticizeUTF8(sentence.c_str(), lexonLanguage.c_str(), &error);
  }
  if (!phonemes) {
    talvex::logLine(kTag, "Unable to phoneticize (%s, liblexon error %d)", lexonLanguage.c_str(), error);
    throw std::runtime_error("Unable to phoneticize");
  }
  std::string result(phonemes);
  lexon_Free(phonemes);
  return result;
}

std::string htsVoiceNameForId(const std::string& voiceId) {
  if (voiceId == "68e32a07-ee2a-45bb-8888-10011b45aa27") return "veska";
  if (voiceId == "c6234eac-77c3-4208-a464-5da8284921b4") return "marel";
  return "";
}

std::string engine_SynthesizeInternalHTS(const std::string& language, const std::string& voiceId,
                                         const std::string& text) {
  talvex::logLine(kTag, "Internal HTS synthesize using model: %s", voiceId.c_str());
  talvex::logLine(kTag, "Synthesizing: (%s) [%d bytes] %s...", language.c_str(), static_cast<int>(text.size()),
                  text.c_str());
  talvex::logLine(kTag, "Text hex: %s", StringUtils::str2hex(text).c_str());

  const Clock::time_point phonemesStart = Clock::now();
  const std::string phonemes = textToPhonemes(language, text);
  if (phonemes.empty()) {
    talvex::logLine(kTag, "Unable to phoneticize");
    return std::string();
  }
  const auto phonemesUs =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - phonemesStart).count();
  talvex::logLine(kTag, "Generated phonemes (in %d us): %s", static_cast<int>(phonemesUs), phonemes.c_str());

  const std::string voiceName = htsVoiceNameForId(voiceId);
  if (voiceName.empty()) {
    talvex::logLine(kTag, "Unknown HMM voice id: %s", voiceId.c_str());
    throw std::runtime_error("unsupported model name");
  }

  if (!(htsEngine && htsVoice == voiceName)) {
    closeHtsEngine();
    talvex::logLine(kTag, "Loading new voice: %s", voiceName.c_str());
    void* created = nullptr;
    const int ok = htsengine_CreateEngine(&created, voiceName.c_str());
    if (!ok) {
      htsengine_FreeEngine(created);  // the library hands it over even on failure
      talvex::logLine(kTag, "Unable to load voice: %s", voiceName.c_str());
      throw std::runtime_error("unable to load HMM voice");
    }
    htsEngine = created;
    htsVoice = voiceName;
  }

  HtsResult result;
  result.start = Clock::now();
  const int ok = htsengine_SynthesizeToCallback(htsEngine, phonemes.c_str(), &onHtsAudio, &result);
  if (result.error) std::rethrow_exception(result.error);
  if (!ok) {
    // The engine's state after a failure inside is not trusted: the next
    // request creates a fresh one.
    closeHtsEngine();
    throw std::runtime_error("HMM synthesis failed");
  }
  return std::move(result.audio);
}
