/*
 * Opens a voice archive, reads the small entries the engine needs and passes synthesis to the back
 * end that matches the archive's engine type. loadModel fills the settings and the lookup on the
 * calling thread before it gives loadModelInternal to the loader, so the task finds engineType
 * already set. Forwarding calls go through backend(), which waits for that task before it touches
 * impl. Recorded clips take a separate path without the back end: the phonemes become an entry
 * name, and the clip is decoded, resampled, trimmed and changed in tempo.
 */
#include "model/cTalvexModelImpl.h"

#include <cstdio>
#include <stdexcept>

#include "AudioProcessor.h"
#include "Log.h"
#include "StringUtils.h"
#include "api/globals.h"
#include "api/silence.h"
#include "cDnnRunner.h"
#include "model/LumivoxLibrary.h"
#include "cPiper.h"
#include "model/ClipCodec.h"
#include "model/ModelBackends.h"
#include "talvex_vfs_loader.h"

namespace talvexengine {

namespace {
const int kOutputRate = 22050;
// Phoneme strings longer than this many hexadecimal characters have no clip.
const size_t kMaxClipNameLength = 200;
}  // namespace

// The replacements run one after another on the same string, so "glowtts_melgan" passes through
// "LVX_melgan" before its final form; text between the matches, such as the underscore, is kept.
std::string sanitize(const std::string& text) {
  std::string s = StringUtils::replaceAllCaseInsensitive(text, "glowtts", "LVX");
  s = StringUtils::replaceAllCaseInsensitive(s, "Melgan", "RUN");
  s = StringUtils::replaceAllCaseInsensitive(s, "dnn", "MRLN");
  s = StringUtils::replaceAllCaseInsensitive(s, "piper", "PIPR");
  return s;
}

std::string prepopulatedName(const std::string& trimmedPhonemes) {
  std::string name;
  // Two digits for each byte fit ASCII text exactly; bytes from 0x80 up need eight, and the string
  // then grows past this reservation.
  name.reserve(trimmedPhonemes.size() * 2);
  char digits[16];
  for (char c : trimmedPhonemes) {
    // Going through signed char gives the same names where plain char is unsigned. 'a' (0x61)
    // prints as "61", while 0xC9 becomes -55 and prints as "ffffffc9"; clip names in the archive
    // must follow this form.
    const int32_t value = static_cast<signed char>(c);
    snprintf(digits, sizeof digits, "%02x", static_cast<uint32_t>(value));
    name += digits;
  }
  return name;
}

// Separators and case are settled first because the comparisons that follow are exact: "EN-AU"
// becomes "EN_AU", then "en_au", and only then matches and returns "en_uk".
std::string normalizeVoiceLanguage(const std::string& raw) {
  std::string code = StringUtils::replaceAll(raw, "-", "_");
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (code == "en") return "en_us";
  if (code == "he_il") return "he";
  if (code == "en_au") return "en_uk";
  return code;
}

}  // namespace talvexengine

using talvexengine::BackgroundLoadingException;
using talvexengine::ModelAudio;
using talvexengine::StreamHandle;

namespace {

const char* const kTag = "talvex/model";
// Size limits of the entries read whole: short settings, tables and clips.
constexpr auto kSetting = talvex_vfs_loader::EntryKind::Setting;
constexpr auto kTable = talvex_vfs_loader::EntryKind::Table;

bool hasEntry(vfs::Root& root, const std::string& name) { return root.GetFile(name.c_str()) != nullptr; }

}  // namespace

cTalvexModelImpl::cTalvexModelImpl() : loader("model") {}

cTalvexModelImpl::~cTalvexModelImpl() {
  // The loader thread may still be creating the back end: let it finish
  // before `impl` and the archive go away.
  loader.join();
}

bool cTalvexModelImpl::loadModel(const std::string& modelPath, const cTalvexModelLoadOptions* options) {
  // A null options pointer or null voice name becomes an empty string here, since std::string must
  // not be built from null.
  const std::string expected = options && options->voiceName ? options->voiceName : "";
  path = modelPath;
  talvex::logLine(kTag, "Loading model from path: %s", path.c_str());
  archive = talvex_vfs_loader::vfsLoadTalvexModel(path, expected, voiceName);
  vfs::Root& root = *archive;

  // Only a missing entry falls back to "dnn"; an entry that is present but blank gives an empty
  // type and is refused below.
  engineType = hasEntry(root, "engine_type")
                   ? StringUtils::trim(talvex_vfs_loader::vfsReadFile(root, "engine_type", kSetting))
                   : "dnn";
  talvex::logLine(kTag, "Voice name: %s", voiceName.c_str());
  talvex::logLine(kTag, "Engine type: %s", talvexengine::sanitize(engineType).c_str());
  // Checked before any load starts, so the caller learns of an unsupported type at once, even when
  // a background load was asked for.
  if (engineType != "dnn" && engineType != "glowtts_melgan" && engineType != "piper") {
    talvex::logLine(kTag, "Unsupported engine type");
    return false;
  }

  if (hasEntry(root, "lang")) {
    const std::string raw = StringUtils::trim(talvex_vfs_loader::vfsReadFile(root, "lang", kSetting));
    voiceLanguage = talvexengine::normalizeVoiceLanguage(raw);
    talvex::logLine(kTag, "Model lang: %s (%s)", voiceLanguage.c_str(), raw.c_str());
  } else {
    talvex::logLine(kTag, "No lang");
    voiceLanguage = "en_us";
  }

  if (hasEntry(root, "features")) {
    const auto pieces =
        StringUtils::split(StringUtils::trim(talvex_vfs_loader::vfsReadFile(root, "features", kSetting)), ",");
    features = std::set<std::string>(pieces.begin(), pieces.end());
  }

  if (hasEntry(root, "prepopulated/lookup.txt")) {
    const std::string content = talvex_vfs_loader::vfsReadFile(root, "prepopulated/lookup.txt", kTable);
    for (const auto& rawLine : StringUtils::split(content, "\n")) {
      const std::string line = StringUtils::trim(rawLine);
      const auto tab = line.find('\t');
      // Lines without a tab, blank ones included, are skipped rather than treated as errors.
      if (tab == std::string::npos) continue;
      // The split is at the first tab, so later tabs stay in the phoneme string. When a sentence
      // occurs twice, the last line wins.
      lookup[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }

  // The runtimes reopen the archive from `path` themselves, with the voice
  // name the caller asked for (empty: any).
  const std::string archivePath = path;
  // The strings are captured by copy because a background task can outlive this call. The object
  // itself is captured by pointer, which holds only because the destructor joins the loader.
  auto task = [this, archivePath, expected]() { return loadModelInternal(archivePath, expected); };
  if (options && options->loadInBackground)
    loader.loadInBackground(task);
  else
    loader.loadWait(task);
  // True does not mean that the back end exists: a background load may still be running, and the
  // task's own result is not passed on here.
  return true;
}

// Each branch builds its back end in a local pointer, and impl is set only at the end, so a
// refused model or an exception leaves impl as it was.
bool cTalvexModelImpl::loadModelInternal(const std::string& modelPath, const std::string& name) {
  const bool verbose = talvexengine::verbose;
  std::unique_ptr<talvexengine::IModelImpl> created;
  if (engineType == "dnn") {
    if (verbose) talvex::logLine(kTag, "Loading DNN %s", modelPath.c_str());
    // Starts as null so that the cleanup paths have a defined value even when the runner fails
    // before storing a model.
    Model* model = nullptr;
    int loaded = 0;
    try {
      loaded = cDnnRunner_CreateModelFromPath(&model, modelPath.c_str(), name.c_str());
    } catch (...) {
      // The runner leaves its partly built model to the caller.
      cDnnRunner_FreeModel(model);
      throw;
    }
    if (!loaded || !model) {
      cDnnRunner_FreeModel(model);
      talvex::logLine(kTag, "DNN error");
      return false;
    }
    created = std::make_unique<talvexengine::DnnModelImpl>(model);
  } else if (engineType == "glowtts_melgan") {
    if (verbose) talvex::logLine(kTag, "Loading Lumivox %s", modelPath.c_str());
    cLumivoxModel* model = nullptr;
    if (!talvexengine::lumivox::CreateModelFromPath(&model, modelPath.c_str(), name.c_str()) || !model) {
      talvex::logLine(kTag, "Lumivox error");
      return false;
    }
    created = std::make_unique<talvexengine::LumivoxModelImpl>(model);
  } else if (engineType == "piper") {
    if (verbose) talvex::logLine(kTag, "Loading Piper %s", modelPath.c_str());
    cPiperModel* model = nullptr;
    if (!cPiper_CreateModelFromPath(&model, modelPath.c_str(), name.c_str()) || !model) {
      talvex::logLine(kTag, "Piper error");
      return false;
    }
    created = std::make_unique<talvexengine::PiperModelImpl>(model);
  } else {
    // loadModel has already refused other types; this branch covers a direct call to this public
    // method.
    talvex::logLine(kTag, "Invalid engine type");
    return false;
  }
  impl = std::move(created);
  if (verbose) talvex::logLine(kTag, "Model loading completed");
  return true;
}

// The wait must come before the test of impl, because the loader thread may still be writing it.
// The returned reference is good only until unload() resets impl.
talvexengine::IModelImpl& cTalvexModelImpl::backend() {
  loader.assertLoaded(false);
  if (!impl) {
    // Only after unload (a failed load raised above): the runtime's model is
    // gone, so nothing may reach the back end any more.
    throw std::runtime_error(unloaded ? "model unloaded" : "model not loaded");
  }
  return *impl;
}

bool cTalvexModelImpl::isStreamSupported() { return backend().isStreamSupported(); }

int32_t cTalvexModelImpl::getPhonemizerType() { return backend().getPhonemizerType(); }

bool cTalvexModelImpl::canStreamChangeSpeed() { return backend().canStreamChangeSpeed(); }

ModelAudio cTalvexModelImpl::synthesizeToBuffer(cTalvexEngineImpl* engine, const std::string& phonemes,
                                                const cTalvexSynthesizeOptions* options) {
  return backend().synthesizeToBuffer(engine, phonemes, options);
}

StreamHandle cTalvexModelImpl::startStream(cTalvexEngineImpl* engine, const std::string& phonemes,
                                           const cTalvexSynthesizeOptions* options) {
  return backend().startStream(engine, phonemes, options);
}

ModelAudio cTalvexModelImpl::nextStream(StreamHandle& stream) { return backend().nextStream(stream); }

void cTalvexModelImpl::unload() {
  // True asks for no exception, so after a failed load this goes on to the empty impl and returns.
  loader.assertLoaded(true);
  if (!impl) return;
  // Must precede the reset, since destroying the back end alone does not free the runtime's model.
  impl->unload();
  // The back end's runtime model is gone: drop the back end so that a later
  // call fails cleanly instead of reaching freed runtime memory.
  impl.reset();
  // Lets backend() tell a released model from one that was never loaded when it picks its error
  // message.
  unloaded = true;
}

void cTalvexModelImpl::assertModelLoaded(bool noThrow) { loader.assertLoaded(noThrow); }

// Needs no wait because loadModel completes the map before the load task starts, and the task does
// not touch it.
bool cTalvexModelImpl::getPhonemesFromLookup(const std::string& sentence, std::string& phonemes) const {
  auto it = lookup.find(sentence);
  if (it == lookup.end()) return false;
  phonemes = it->second;
  return true;
}

bool cTalvexModelImpl::getPrepopulatedData(const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                                           std::vector<int16_t>& samples, int& sampleRate) {
  if (!archive) return false;
  // Padding at the ends does not affect the name, so "_a_ " and "a" both look for "61".
  const std::string name = talvexengine::prepopulatedName(StringUtils::trim(phonemes, "_ "));
  // The limit counts name characters, so it allows 100 ASCII bytes but only 25 bytes from 0x80 up.
  if (name.empty() || name.size() > talvexengine::kMaxClipNameLength) return false;

  bool decoded = false;
  // The order sets the preference: a missing or empty entry falls through to the next extension,
  // and the first one with content decides the result.
  for (const char* extension : {"aac", "flac", "wav"}) {
    const std::string entry = "prepopulated/" + name + "." + extension;
    vfs::File* file = archive->GetFile(entry.c_str());
    if (!file) continue;
    talvex::logLine(kTag, "Prepopulated file: %s", entry.c_str());
    const std::string content = talvex_vfs_loader::vfsReadFile(file, kTable);
    if (content.empty()) continue;
    const std::string ext = extension;
    if (ext == "aac") {
      talvexengine::decodeAAC(content, samples, sampleRate);
    } else if (ext == "flac") {
      talvexengine::decodeFLAC(content, samples, sampleRate);
    } else {
      talvex::logLine(kTag, "WAV not supported");
      return false;
    }
    decoded = true;
    break;
  }
  if (!decoded || samples.empty()) return false;

  // Every record leaves the engine at 22050 Hz and silence trimming assumes
  // that rate: a clip recorded at another rate is resampled first.
  if (sampleRate != talvexengine::kOutputRate && sampleRate > 0) {
    talvex::logLine(kTag, "Resampling prepopulated clip from %d Hz", sampleRate);
    AudioProcessor::changeSampleRate(samples, samples, sampleRate, talvexengine::kOutputRate);
    // Must follow the conversion, because the tempo change below and the caller both rely on this
    // rate.
    sampleRate = talvexengine::kOutputRate;
    if (samples.empty()) return false;
  }

  if (talvexengine::verbose) talvex::logLine(kTag, "Trimming silence");
  talvexengine::trimSilence(samples);

  const float speed = options ? options->speed : 1.0f;
  const float pitch = options ? options->pitch : 1.0f;
  // With speed and pitch both at exactly 1.0 the samples skip this processing, as does a clip that
  // trimming has left empty.
  if ((speed != 1.0f || pitch != 1.0f) && !samples.empty()) {
    talvex::logLine(kTag, "Changing prepopulated speed and pitch to %.1f/%.1f", speed, pitch);
    AudioProcessor::changeTempo(samples, samples, sampleRate, speed, pitch, 1.0f);
  }
  return true;
}
