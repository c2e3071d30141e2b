// STAND-IN for the Piper runtime libPiper (not the real runtime). It opens
// the voice archive the engine opened (folder, ".zip" or ".dat"), requires the
// model file "model.onnx" (its content is not read) and reads the voice
// configuration "model.onnx.json":
//   { "audio": { "sample_rate": 16000 },        rate of the produced audio
//     "phoneme_type": "espeak",                 reported by cPiper_GetPhonemizerType
//     "streaming": true,                        cPiper_IsStreamSupported
//     "standin": { "samples_per_phoneme": 200,  samples of each phoneme at speed 1
//                  "part_phonemes": 4,          phonemes per stream part
//                  "fail_load": "message",      loading fails
//                  "fail_part": 2,              1-based stream part whose call fails
//                  "load_delay_ms": 0 } }       sleep before loading ends
// Each phoneme (an id of "1,20,33" for type "espeak", else a space-separated
// token) becomes a deterministic tone. A phoneme string containing "#fail"
// gives empty audio and no stream.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cPiper.h"
#include "StringUtils.h"
#include "talvex_vfs_loader.h"

// Holds no state; synthesis and stream calls ignore the engine they are given.
struct cPiperEngine {};

// Filled once while loading and only read afterwards. Streams keep a pointer to it.
struct cPiperModel {
  std::string voiceName;
  std::string phonemeType;
  bool streaming = false;
  int sampleRate = 22050;
  int samplesPerPhoneme = 200;
  int partPhonemes = 4;
  int failPart = 0;
};

// Borrows the model, which must outlive the stream. The position in units and the number of parts
// delivered carry over from one call to the next.
struct cPiperStream {
  const cPiperModel* model;
  std::vector<int> units;
  size_t next = 0;
  int samplesPerPhoneme = 0;
  int partsDone = 0;
};

namespace {

// Turns the phoneme string into one number per phoneme, which later picks the tone. For "espeak"
// an id that does not parse becomes 0, so it still takes up its share of audio. Other tokens
// become the sum of their bytes: "ab" gives 97 + 98 = 195.
std::vector<int> phonemeUnits(const cPiperModel& model, const std::string& phonemes) {
  std::vector<int> units;
  if (model.phonemeType == "espeak") {
    for (const auto& piece : StringUtils::split(phonemes, ",")) {
      std::string id = StringUtils::trim(piece);
      if (id.empty()) continue;
      try {
        units.push_back(std::stoi(id));
      } catch (const std::exception&) {
        units.push_back(0);
      }
    }
  } else {
    for (const auto& token : StringUtils::split(phonemes, " ")) {
      if (token.empty()) continue;
      int v = 0;
      // Reading the bytes as unsigned keeps non-ASCII characters from adding negative values.
      for (unsigned char c : token) v += c;
      units.push_back(v);
    }
  }
  return units;
}

// Adds count samples of a sine wave between 120 and 705 Hz, chosen by unit modulo 40: unit 20
// gives 120 + 20 * 15 = 420 Hz. Units 40 apart sound alike, and each tone starts again at phase
// zero.
void appendTone(std::vector<int16_t>& audio, int unit, int count, int rate) {
  const double freq = 120.0 + (std::abs(unit) % 40) * 15.0;
  for (int i = 0; i < count; ++i)
    audio.push_back(static_cast<int16_t>(6000.0 * std::sin(2.0 * M_PI * freq * i / rate)));
}

// Copies the audio into an array that the caller must release with cPiper_FreeGeneratedAudio.
// fullCount is in samples and may exceed what this record holds.
void fillRecord(cPiperGeneratedAudio* out, const std::vector<int16_t>& audio, int rate,
                std::chrono::steady_clock::time_point start, int32_t fullCount) {
  const int n = static_cast<int>(audio.size());
  // At least one element is allocated, so samples is not null even when sampleCount is 0.
  out->samples = new int16_t[static_cast<size_t>(std::max(n, 1))];
  std::copy(audio.begin(), audio.end(), out->samples);
  out->sampleCount = n;
  out->sampleRate = rate;
  out->bitsPerSample = 16;
  out->synthesisMs = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // For example, 800 samples at 16000 Hz give 50 ms. Audio shorter than 1 ms rounds down to 0,
  // which the next line must not divide by.
  out->audioMs = n > 0 ? static_cast<int32_t>(static_cast<double>(n) * 1000.0 / rate) : 0;
  out->realTimeFactor = out->audioMs > 0 ? static_cast<float>(out->synthesisMs) / out->audioMs : 0.0f;
  out->fullSampleCount = fullCount;
}

}  // namespace

extern "C" {

bool cPiper_Initialize() { return true; }
void cPiper_Finalize() {}

cPiperEngine* cPiper_CreateEngine(cPiperEngine** out) {
  *out = new cPiperEngine();
  return *out;
}

void cPiper_FreeEngine(cPiperEngine* engine) { delete engine; }

// Builds the model under a unique_ptr and hands it over only at the very end, so a failure at any
// step frees it and leaves *out untouched. Missing settings take defaults, but one of the wrong
// JSON type throws and fails the load.
bool cPiper_CreateModelFromPath(cPiperModel** out, const char* path, const char* voiceName) {
  try {
    if (!out || !path) return false;
    auto model = std::make_unique<cPiperModel>();
    std::string name;
    auto root = talvex_vfs_loader::vfsLoadTalvexModel(path, voiceName ? voiceName : "", name);
    if (!root->GetFile("model.onnx")) throw std::runtime_error("model.onnx missing");
    auto config = nlohmann::json::parse(talvex_vfs_loader::vfsReadFile(*root, "model.onnx.json", talvex_vfs_loader::EntryKind::Table));
    auto standin = config.value("standin", nlohmann::json::object());
    // The wait comes before the fail_load check, so a failing load can be slow too. It is capped
    // at ten seconds.
    const int delayMs = standin.value("load_delay_ms", 0);
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delayMs, 10000)));
    if (standin.contains("fail_load")) throw std::runtime_error(standin["fail_load"].get<std::string>());
    model->voiceName = name;
    model->phonemeType = config.value("phoneme_type", std::string());
    model->streaming = config.value("streaming", false);
    // The clamp keeps the rate above zero, as tone and duration calculations divide by it.
    model->sampleRate = std::clamp(config.value("audio", nlohmann::json::object()).value("sample_rate", 22050), 8000, 96000);
    model->samplesPerPhoneme = std::clamp(standin.value("samples_per_phoneme", 200), 1, 100000);
    model->partPhonemes = std::clamp(standin.value("part_phonemes", 4), 1, 100000);
    // Zero or a negative number means that no part fails.
    model->failPart = standin.value("fail_part", 0);
    *out = model.release();
    return true;
  } catch (const std::exception& e) {
    fprintf(stderr, "[piper] error loading the model: %s\n", e.what());
    return false;
  }
}

void cPiper_FreeModel(cPiperModel* model) { delete model; }

const char* cPiper_GetPhonemizerType(cPiperModel* model) {
  // The pointer refers to the model's own string and is valid until the model is freed. An empty
  // type is reported as null.
  return model && !model->phonemeType.empty() ? model->phonemeType.c_str() : nullptr;
}

int cPiper_IsStreamSupported(cPiperModel* model) { return model && model->streaming ? 1 : 0; }

void cPiper_CreateSynthesizeOptions(cPiperSynthesizeOptions* options) { options->speed = 1.0f; }

// Clears *out before any check, so a failed call leaves null samples and zero counts; out itself
// must not be null. A string without phonemes still succeeds, with no samples.
bool cPiper_SynthesizeToBuffer(cPiperEngine*, cPiperModel* model, const char* phonemes,
                               const cPiperSynthesizeOptions*, cPiperGeneratedAudio* out) {
  *out = cPiperGeneratedAudio{};
  try {
    if (!model || !phonemes) return false;
    const std::string text(phonemes);
    if (text.find("#fail") != std::string::npos) return false;
    auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> audio;
    for (int unit : phonemeUnits(*model, text)) appendTone(audio, unit, model->samplesPerPhoneme, model->sampleRate);
    fillRecord(out, audio, model->sampleRate, start, static_cast<int32_t>(audio.size()));
    return true;
  } catch (const std::exception&) {
    cPiper_FreeGeneratedAudio(out);
    *out = cPiperGeneratedAudio{};
    return false;
  }
}

void cPiper_FreeGeneratedAudio(cPiperGeneratedAudio* audio) {
  if (audio && audio->samples) {
    delete[] audio->samples;
    // Clearing the pointer makes a second call on the same record do nothing. Copies of the record
    // keep the old pointer and must not be freed as well.
    audio->samples = nullptr;
  }
}

// Parses the whole phoneme string up front, but produces no audio until parts are asked for.
bool cPiper_StreamInit(cPiperEngine*, cPiperModel* model, const char* phonemes,
                       const cPiperSynthesizeOptions* options, cPiperStream** out) {
  if (!out) return false;
  *out = nullptr;
  try {
    if (!model || !phonemes || !model->streaming) return false;
    const std::string text(phonemes);
    if (text.find("#fail") != std::string::npos) return false;
    auto stream = std::make_unique<cPiperStream>();
    stream->model = model;
    stream->units = phonemeUnits(*model, text);
    // Null options and a speed that is zero, negative or not a number all fall back to 1.
    const float speed = options && options->speed > 0.0f ? options->speed : 1.0f;
    // Speed changes the length of each tone, not its pitch: 200 samples become 100 at speed 2 and
    // 400 at 0.5. The minimum of 1 keeps every phoneme audible in the count at extreme speeds.
    stream->samplesPerPhoneme = std::max(1, static_cast<int>(std::lround(model->samplesPerPhoneme / speed)));
    *out = stream.release();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Each call renders the next partPhonemes units: ten units in parts of four come as 4, 4 and 2,
// with *finished set on the third. An empty stream finishes on its first call with no samples.
bool cPiper_StreamNextBuffer(cPiperStream* stream, cPiperGeneratedAudio* out, int* finished) {
  *out = cPiperGeneratedAudio{};
  if (!stream || !finished) return false;
  const int partNumber = stream->partsDone + 1;
  // Returns before any progress is recorded, so repeated calls fail at the same part, and
  // *finished is left unchanged.
  if (stream->model->failPart > 0 && partNumber == stream->model->failPart) return false;
  auto start = std::chrono::steady_clock::now();
  std::vector<int16_t> audio;
  const size_t end = std::min(stream->units.size(), stream->next + static_cast<size_t>(stream->model->partPhonemes));
  for (; stream->next < end; ++stream->next)
    appendTone(audio, stream->units[stream->next], stream->samplesPerPhoneme, stream->model->sampleRate);
  stream->partsDone = partNumber;
  *finished = stream->next >= stream->units.size() ? 1 : 0;
  // The full count is the same for each part: ten units of 200 samples report 2000 every time.
  fillRecord(out, audio, stream->model->sampleRate, start,
             static_cast<int32_t>(stream->units.size()) * stream->samplesPerPhoneme);
  return true;
}

// Frees only the stream; the borrowed model stays with its owner.
void cPiper_FreeStream(cPiperStream* stream) { delete stream; }

}  // extern "C"
