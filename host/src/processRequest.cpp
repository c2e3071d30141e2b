// The request dispatcher: one RPCSpeakRequest in, one or more responses out.
// It finds the voice in the catalogue, lets a Hebrew voice hand text of
// another language to that language's default voice, serves the IPC audio
// cache for the voices voxhost does not stream itself, and calls the back end.
//
// Main thread only, one request at a time; nothing is kept between requests
// (settings are read afresh each time).
//
// Failure rule: a request always ends with an answer the bridge recognises.
// An exception of a back end, the cache or the settings becomes a type 2
// answer (last set, so no bridge is left waiting) and a log line, and the worker goes on serving; only a
// failure to deliver a response (the channel) leaves processRequest, which
// ends the request loop.
#include "host/processRequest.h"

#include <cmath>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "AudioProcessor.h"
#include "IpcCache.h"
#include "ExternalBackends.h"
#include "Log.h"
#include "StringUtils.h"
#include "host/engine_backends.h"
#include "host/voices.h"
#include "utils.h"

namespace {

constexpr int kSampleRateHz = 22050;

// The per-request log tag "voxhost/<bridge pid>/<request number>".
struct RequestLog {
  char tag[64];
  RequestLog(int32_t clientProcessId, int32_t requestId) {
    std::snprintf(tag, sizeof tag, "voxhost/%d/%d", clientProcessId, requestId);
  }
};

// Stands for the modal warning box "Voice not downloaded" of the desktop
// system: here it is a log line (nobody would be there to close a box).
void reportVoiceNotDownloaded(const RequestLog& log) {
  talvex::logLine(log.tag, "[message box] Voice not downloaded: the selected voice is not downloaded; "
                           "download it in the Talvex application");
}

void sendEmpty(const SendResponseFunction& send, uint8_t type, uint8_t last) {
  RPCSpeakResponse response;
  response.type = type;
  response.last = last;
  send(std::move(response));
}

void sendVoiceNotFound(const RequestLog& log, const SendResponseFunction& send, int which) {
  talvex::logLine(log.tag, "Voice not found (%d)", which);
  reportVoiceNotDownloaded(log);
  sendEmpty(send, kResponseHandledError, 0);
}

void sendAudio(const SendResponseFunction& send, std::string audio, bool cutByLimit = false) {
  RPCSpeakResponse response;
  response.type = kResponseAudio;
  response.audio = std::move(audio);
  response.last = kLastPart;
  response.cutByLimit = cutByLimit;
  send(std::move(response));
}

// A helper program that is missing, hangs past its time limit or fails
// without audio: an error answer, so the bridge stops this speak call
// instead of waiting out the same failure for every following part. (A
// helper that succeeds with empty audio is answered with that empty audio.)
void sendHelperFailure(const RequestLog& log, const SendResponseFunction& send) {
  talvex::logLine(log.tag, "No audio from the helper program; answering with an error");
  sendEmpty(send, kResponseHandledError, 1);
}

// Step 10: the request's speed and volume applied to cached or fallback audio.
// The audio of one request stays within the request limit: a tiny speed
// would otherwise stretch it to gigabytes, so the input is cut first.
void sendAdjusted(const RPCSpeakRequest& request, const SendResponseFunction& send, std::string audio) {
  const int64_t limitBytes = static_cast<int64_t>(utils::maxRequestAudioSamples()) * 2;
  bool cut = false;
  if (request.speed > 0.0f && std::isfinite(request.speed)) {
    const int64_t maxInputBytes = static_cast<int64_t>(std::floor(limitBytes / 2 * static_cast<double>(request.speed))) * 2;
    if (static_cast<int64_t>(audio.size()) > maxInputBytes) {
      talvex::logLine("ttsengine", "Audio limit of %d samples reached, the audio is cut", utils::maxRequestAudioSamples());
      audio.resize(static_cast<size_t>(maxInputBytes));
      cut = true;
    }
  }
  AudioProcessor::changeTempoS16(audio, audio, kSampleRateHz, request.speed, 1.0f, request.volume);
  if (static_cast<int64_t>(audio.size()) > limitBytes) {
    audio.resize(static_cast<size_t>(limitBytes));
    cut = true;
  }
  sendAudio(send, std::move(audio), cut);
}

std::string defaultVoiceKeyFor(const std::string& detectedLang) {
  if (detectedLang == "en") return "lang-en";
  if (detectedLang == "ru") return "lang-ru";
  if (detectedLang == "ar") return "lang-ar";
  if (detectedLang == "he") return "lang-he";
  return std::string();
}

const voices::InstalledVoice* findRequestedVoice(const std::string& voiceId) {
  if (voiceId == "default") return installedVoices.empty() ? nullptr : &installedVoices.front();
  for (const auto& voice : installedVoices)
    if (voice.Id == voiceId) return &voice;
  return nullptr;
}

// The last catalogue entry with this Id (a fallback names its voice so).
const voices::InstalledVoice* findFallbackVoice(const std::string& id) {
  const voices::InstalledVoice* found = nullptr;
  for (const auto& voice : installedVoices)
    if (voice.Id == id) found = &voice;
  return found;
}

void dispatch(RPCSpeakRequest& request, const SendResponseFunction& send, RPCSpeakRequestShm* stopBlock,
              const RequestLog& log) {
  talvex::logLine(log.tag, "Got speak request [%d bytes] /%s/: %s", static_cast<int>(request.text.size()),
                  request.voiceId.c_str(), StringUtils::forConsole(request.text).c_str());

  const std::string defaultVoices[4] = {
      utils::getGlobalConfigString("default-voices", "lang-en", ""),
      utils::getGlobalConfigString("default-voices", "lang-ru", ""),
      utils::getGlobalConfigString("default-voices", "lang-ar", ""),
      utils::getGlobalConfigString("default-voices", "lang-he", ""),
  };
  auto defaultVoiceValue = [&defaultVoices](const std::string& key) -> std::string {
    if (key == "lang-en") return defaultVoices[0];
    if (key == "lang-ru") return defaultVoices[1];
    if (key == "lang-ar") return defaultVoices[2];
    if (key == "lang-he") return defaultVoices[3];
    return std::string();
  };

  TTSSynthOptions options;
  if (stopBlock) {
    options.isStopRequested = &readStopFlag;
    options.context = stopBlock;
  }
  options.useDenoiser = utils::getConfigBool("general", "use_denoiser", false) ? 1 : 0;

  const voices::InstalledVoice* voice = findRequestedVoice(request.voiceId);
  if (!voice) {
    sendVoiceNotFound(log, send, 3);
    return;
  }

  cache_manager::setCacheDir(prepareAndGetCacheDir());
  cache_manager::setExpirationTime(utils::getConfigInt("general", "cache_days", 7));
  const std::string voiceType = utils::toLower(voice->VoiceType);
  // The cache serves only voices voxhost does not stream itself.
  const bool useCache = voiceType != "internal" && utils::getConfigBool("general", "use_cache", true);

  // Looks the text up under the voice that speaks it; true with the audio on a hit.
  auto lookUp = [&](const std::string& speakingVoice, std::string& audio) {
    if (!useCache) return false;
    if (cache_manager::getFromCache(cache_manager::makeKey(speakingVoice, request.text), audio)) {
      talvex::logLine(log.tag, "Cache hit");
      return true;
    }
    talvex::logLine(log.tag, "Cache miss");
    return false;
  };

  const std::string utf8Text = StringUtils::wstring_to_stringUTF8(request.text);

  if (shouldUseModelLanguage(voice->LanguageCode, request.detectedLang)) {
    talvex::logLine(log.tag, "Detected language (%s) matches voice language (%s) - voice type: %s",
                    request.detectedLang.c_str(), voice->LanguageCode.c_str(), voice->VoiceType.c_str());
    if (voiceType == "internal") {
      engine_SynthesizeInternal(voice->LanguageCode, voice->DownloadedPath, request.text, request.speed, options,
                                voice->Id, send);
      return;
    }
    std::string cached;
    if (lookUp(voice->Id, cached)) {
      sendAdjusted(request, send, std::move(cached));
      return;
    }
    if (voiceType == "internalhts") {
      sendAudio(send, engine_SynthesizeInternalHTS(voice->LanguageCode, voice->ExternalId, utf8Text));
      return;
    }
    if (voiceType == "acapela") {
      bool helperFailed = false;
      std::string audio = engine_SynthesizeAcapela(voice->ExternalId, utf8Text, &helperFailed);
      if (helperFailed) {
        sendHelperFailure(log, send);
        return;
      }
      sendAudio(send, std::move(audio));
      return;
    }
    talvex::logLine(log.tag, "Invalid voice type (%s)", voice->VoiceType.c_str());
    sendEmpty(send, kResponseNotHandled, 0);
    return;
  }

  // A Hebrew voice and text detected as another language: that language's
  // default voice speaks it.
  talvex::logLine(log.tag, "Detected language (%s) doesn't match voice language (%s)", request.detectedLang.c_str(),
                  voice->LanguageCode.c_str());
  const std::string key = defaultVoiceKeyFor(request.detectedLang);
  if (key.empty()) {
    talvex::logLine(log.tag, "Invalid detectedLang (%s)", request.detectedLang.c_str());
    sendEmpty(send, kResponseNotHandled, 0);
    return;
  }
  const std::string value = defaultVoiceValue(key);
  if (value.empty()) {
    sendVoiceNotFound(log, send, 1);
    return;
  }
  const std::vector<std::string> parts = utils::split(value, '@');
  const std::string type = parts.empty() ? std::string() : parts[0];
  const std::string fallbackVoice = parts.size() > 1 ? parts[1] : std::string();

  const voices::InstalledVoice* entry = nullptr;
  if (type == "Internal" || type == "InternalHTS") {
    entry = findFallbackVoice(fallbackVoice);
    if (!entry) {
      sendVoiceNotFound(log, send, 2);
      return;
    }
    talvex::logLine(log.tag, "Override with %s voice: %s", type.c_str(), entry->Id.c_str());
    if (type == "Internal") {
      engine_SynthesizeInternal(entry->LanguageCode, entry->DownloadedPath, request.text, request.speed, options,
                                entry->Id, send);
      return;
    }
  }

  // The cache entry belongs to the voice that speaks: the default voice as
  // configured ("<type>@<voice>"), not the requested Hebrew voice, so a
  // changed setting or the voice's own text never meet a stale entry.
  const std::string speakingVoice = type + "@" + fallbackVoice;
  std::string audio;
  bool helperFailed = false;
  if (lookUp(speakingVoice, audio)) {
    sendAdjusted(request, send, std::move(audio));
    return;
  }
  if (type == "InternalHTS") {
    audio = engine_SynthesizeInternalHTS(entry->LanguageCode, entry->Id, utf8Text);
  } else if (type == "Acapela") {
    talvex::logLine(log.tag, "Override with Acapela voice: %s", fallbackVoice.c_str());
    audio = engine_SynthesizeAcapela(fallbackVoice, utf8Text, &helperFailed);
  } else if (type == "ExternalSAPI") {
    talvex::logLine(log.tag, "Override with external SAPI voice: %s", fallbackVoice.c_str());
    audio = engine_SynthesizeSAPI(fallbackVoice, utf8Text, &helperFailed);
  }
  if (helperFailed) {
    sendHelperFailure(log, send);
    return;
  }
  if (useCache && !audio.empty()) cache_manager::saveToCache(cache_manager::makeKey(speakingVoice, request.text), audio);
  sendAdjusted(request, send, std::move(audio));
}

}  // namespace

bool shouldUseModelLanguage(const std::string& voiceLanguage, const std::string& detectedLanguage) {
  return detectedLanguage.empty() || detectedLanguage == voiceLanguage || voiceLanguage != "he";
}

void processRequest(RPCSpeakRequest& request, const SendResponseFunction& send, RPCSpeakRequestShm* stopBlock) {
  const RequestLog log(request.clientProcessId, request.requestId);
  bool channelFailed = false;
  const SendResponseFunction guardedSend = [&send, &channelFailed](RPCSpeakResponse response) {
    try {
      send(std::move(response));
    } catch (...) {
      channelFailed = true;
      throw;
    }
  };
  const char* failure = nullptr;
  std::string message;
  try {
    dispatch(request, guardedSend, stopBlock, log);
    return;
  } catch (const std::exception& e) {
    if (channelFailed) throw;
    message = e.what();
    failure = message.c_str();
  } catch (...) {
    if (channelFailed) throw;
    failure = "unknown exception";
  }
  talvex::logLine(log.tag, "Request failed: %s", failure);
  sendEmpty(send, kResponseHandledError, 1);
}
