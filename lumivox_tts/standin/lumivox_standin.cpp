// STAND-IN for libLumivox (not the real runtime): it opens the voice archive
// like the real library and reads "lang", "features" and "version", but its
// "module.pt" holds lines "key=value" for the stand-in instead of a
// TorchScript module. Every phoneme token (words split at spaces) becomes a
// deterministic tone at 22050 Hz. Keys of "module.pt":
//   samples_per_phoneme  samples of each token (default 220)
//   part_phonemes        tokens per stream buffer (default 4)
//   fail_load            when set, loading fails with that message
//   fail_part            1-based stream buffer whose call fails (0: none)
//   load_delay_ms        sleep before loading ends
// A phoneme string containing "#fail" makes synthesis and stream start fail.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cLumivox.h"
#include "StringUtils.h"
#include "talvex_vfs_loader.h"

struct cLumivoxEngine {};

// The numbers below apply when "module.pt" lacks the matching key.
struct cLumivoxModel {
  std::string voiceName;
  std::string lang;
  std::set<std::string> features;
  int samplesPerPhoneme = 220;
  int partPhonemes = 4;
  int failPart = 0;
};

struct cLumivoxStream {
  // Not owned; each buffer call reads partPhonemes and failPart through it, so the model must
  // outlive the stream.
  cLumivoxModel* model;
  std::vector<int> tokens;  // token values; -1 is a pause
  size_t next = 0;
  // The stream's own copy, because a speed change scales it without touching the model.
  int samplesPerPhoneme = 0;
  // Counts delivered buffers only; a scripted failure leaves it as it was.
  int partsDone = 0;
  int32_t expectedSampleCount = 0;
};

namespace {

const int kRate = 22050;
bool initialized = false;

bool neverStop(void*) { return false; }

// Splits at the first "=", so a value may itself contain one. A repeated key keeps its last value;
// lines without "=" are skipped.
std::map<std::string, std::string> parseKeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  for (const auto& rawLine : StringUtils::splitLines(text)) {
    std::string line = StringUtils::trim(rawLine);
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    values[StringUtils::trim(line.substr(0, eq))] = StringUtils::trim(line.substr(eq + 1));
  }
  return values;
}

// A token's value is the sum of its bytes, so "ab" gives 97 + 98 = 195 and "ba" the same. Repeated
// spaces add no token.
std::vector<int> tokenize(const std::string& phonemes) {
  std::vector<int> tokens;
  for (const auto& token : StringUtils::split(phonemes, " ")) {
    if (token.empty()) continue;
    int v = 0;
    for (unsigned char c : token) v += c;
    tokens.push_back(token == "_" ? -1 : v);
  }
  return tokens;
}

// Value 195 gives 120 + (195 % 40) * 15 = 645 Hz; the modulo keeps tones between 120 and 705 Hz. A
// negative value writes zeros of the same length.
void appendTone(std::vector<int16_t>& audio, int value, int count) {
  const double freq = 120.0 + ((value < 0 ? 0 : value) % 40) * 15.0;
  for (int i = 0; i < count; ++i)
    audio.push_back(value < 0 ? 0 : static_cast<int16_t>(6000.0 * std::sin(2.0 * M_PI * freq * i / kRate)));
}

// Overwrites without freeing, so the caller must free a record's samples before passing it in
// again.
void clearRecord(cLumivoxGeneratedAudio* out) { *out = cLumivoxGeneratedAudio{}; }

void fillRecord(cLumivoxGeneratedAudio* out, const std::vector<int16_t>& audio,
                std::chrono::steady_clock::time_point start, int32_t expected) {
  const int n = static_cast<int>(audio.size());
  // At least one element is allocated, so samples is not null even for text without tokens, where
  // sampleCount is 0.
  out->samples = new int16_t[static_cast<size_t>(std::max(n, 1))];
  std::copy(audio.begin(), audio.end(), out->samples);
  out->sampleCount = n;
  out->sampleRate = kRate;
  out->bitsPerSample = 16;
  out->synthesisMs = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // Rounds down: 880 samples give 39 ms.
  out->audioMs = n > 0 ? static_cast<int32_t>(static_cast<float>(n) / kRate * 1000.0f) : 0;
  // Up to 22 samples round down to 0 ms, so audioMs is tested as well to avoid dividing by zero.
  out->realTimeFactor = n > 0 && out->audioMs > 0 ? static_cast<float>(out->synthesisMs) / out->audioMs : 0.0f;
  out->fullSampleCount = expected;
}

// Null options or a null callback count as no request.
bool stopRequested(const cLumivoxSynthesizeOptions* options) {
  return options && options->isStopRequested && options->isStopRequested(options->userData);
}

}  // namespace

extern "C" {

bool cLumivox_Initialize() {
  initialized = true;
  fprintf(stderr, "[LVX_RUN] ptv: %d.%d.%d\n", 1, 13, 1);
  return true;
}

void cLumivox_Finalize() { initialized = false; }

cLumivoxEngine* cLumivox_CreateEngine(cLumivoxEngine** out) {
  *out = new cLumivoxEngine();
  return *out;
}

void cLumivox_FreeEngine(cLumivoxEngine* engine) { delete engine; }

// Writes the handle only on success; an exception on the way becomes one log line and false, and
// the unique_ptr frees the half-filled model.
bool cLumivox_CreateModelFromPath(cLumivoxModel** out, const char* path, const char* voiceName) {
  try {
    if (!path) throw std::runtime_error("null path");
    auto model = std::make_unique<cLumivoxModel>();
    std::string name;
    auto root = talvex_vfs_loader::vfsLoadTalvexModel(path, voiceName ? voiceName : "", name);
    auto module = parseKeyValues(talvex_vfs_loader::vfsReadFile(*root, "module.pt"));
    // The sleep comes before the fail_load test, so a failing load can be slow too.
    if (module.count("load_delay_ms"))
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(module["load_delay_ms"])));
    if (module.count("fail_load")) throw std::runtime_error(module["fail_load"]);
    model->voiceName = name;
    model->lang = "en_us";
    if (root->GetFile("lang")) model->lang = StringUtils::trim(talvex_vfs_loader::vfsReadFile(*root, "lang"));
    std::string version = "3";
    if (root->GetFile("version"))
      version = StringUtils::trim(talvex_vfs_loader::vfsReadFile(*root, "version"));
    // Each name is trimmed, so spaces after the commas do not matter here.
    if (root->GetFile("features"))
      for (const auto& f : StringUtils::split(StringUtils::trim(talvex_vfs_loader::vfsReadFile(*root, "features")), ","))
        model->features.insert(StringUtils::trim(f));
    // A value that is not a number makes std::stoi throw, which fails the load; numbers outside 1
    // to 100000 are clamped.
    if (module.count("samples_per_phoneme"))
      model->samplesPerPhoneme = std::clamp(std::stoi(module["samples_per_phoneme"]), 1, 100000);
    // The lower bound of 1 makes each buffer consume a token, so a stream always reaches its end.
    if (module.count("part_phonemes")) model->partPhonemes = std::clamp(std::stoi(module["part_phonemes"]), 1, 100000);
    if (module.count("fail_part")) model->failPart = std::stoi(module["fail_part"]);
    fprintf(stderr, "[LVX_RUN] version: %s\n", version.c_str());
    fprintf(stderr, "[LVX_RUN] lang: %s\n", model->lang.c_str());
    *out = model.release();
    return true;
  } catch (const std::exception& e) {
    fprintf(stderr, "[LVX_RUN] error loading the model: %s\n", e.what());
    return false;
  }
}

void cLumivox_FreeModel(cLumivoxModel* model) { delete model; }

// The returned text belongs to the model and is valid until the model is freed.
const char* cLumivox_GetVoiceName(const cLumivoxModel* model) { return model->voiceName.c_str(); }
const char* cLumivox_GetVoiceLang(const cLumivoxModel* model) { return model->lang.c_str(); }

bool cLumivox_IsStreamSupported(const cLumivoxModel* model) {
  return model && model->features.count("with_streaming_support") && model->features.count("with_options_parameter");
}

// Speed 0 means no change, and the default callback spares callers from setting one.
void cLumivox_CreateSynthesizeOptions(cLumivoxSynthesizeOptions* options) {
  options->isStopRequested = neverStop;
  options->userData = nullptr;
  options->denoise = 1;
  options->denoiserLevel = 0.0f;
  options->streamSubFrameSize = 0;
  options->streamOverlap = 0.0f;
  options->speed = 0.0f;
}

// Renders the whole text at the model's own rate; options->speed is not read here. False with a
// log line is a failure, false without one is a stop.
bool cLumivox_SynthesizeToBuffer(cLumivoxEngine*, cLumivoxModel* model, const char* phonemes,
                                 const cLumivoxSynthesizeOptions* options, cLumivoxGeneratedAudio* out) {
  clearRecord(out);
  try {
    if (!model || !phonemes) throw std::runtime_error("null argument");
    const std::string text(phonemes);
    if (text.find("#fail") != std::string::npos) throw std::runtime_error("scripted failure");
    auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> audio;
    for (int value : tokenize(text)) {
      // Asked before each token; the tones made so far are dropped and the record stays cleared.
      if (stopRequested(options)) return false;  // a stop is not an internal error
      appendTone(audio, value, model->samplesPerPhoneme);
    }
    fillRecord(out, audio, start, static_cast<int32_t>(audio.size()));
    return true;
  } catch (const std::exception&) {
    fprintf(stderr, "[LVX_RUN] internal error\n");
    clearRecord(out);
    return false;
  }
}

// Resetting the pointer makes a second call on the same record do nothing.
void cLumivox_FreeGeneratedAudio(cLumivoxGeneratedAudio* audio) {
  if (audio && audio->samples) {
    delete[] audio->samples;
    audio->samples = nullptr;
  }
}

// Prepares the tokens without rendering any audio. Each refusal returns false without a log line
// and leaves the handle null.
bool cLumivox_StreamInit(cLumivoxEngine*, cLumivoxModel* model, const char* phonemes,
                         const cLumivoxSynthesizeOptions* options, cLumivoxStream** out) {
  *out = nullptr;
  try {
    if (!model || !phonemes || !cLumivox_IsStreamSupported(model)) return false;
    const std::string text(phonemes);
    if (text.find("#fail") != std::string::npos) return false;
    if (stopRequested(options)) return false;
    auto stream = std::make_unique<cLumivoxStream>();
    stream->model = model;
    stream->tokens = tokenize(text);
    stream->samplesPerPhoneme = model->samplesPerPhoneme;
    const float speed = options ? options->speed : 0.0f;
    // Zero, negative and 1.0 all keep the model's rate and log nothing.
    if (speed > 0.0f && speed != 1.0f) {
      fprintf(stderr, "[LVX_RUN] Changing speed to %.2f\n", speed);
      // 220 samples at speed 2 become 110; the minimum of 1 keeps very high speeds from emptying
      // the tokens.
      stream->samplesPerPhoneme = std::max(1, static_cast<int>(std::lround(model->samplesPerPhoneme / speed)));
    }
    stream->expectedSampleCount = static_cast<int32_t>(stream->tokens.size()) * stream->samplesPerPhoneme;
    *out = stream.release();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Renders the next group of tokens. A failed call clears the record but leaves finished as the
// caller set it.
bool cLumivox_StreamNextBuffer(cLumivoxStream* stream, cLumivoxGeneratedAudio* out, int32_t* finished) {
  clearRecord(out);
  if (!stream || !finished) return false;
  const int partNumber = stream->partsDone + 1;
  // Returns before any stream state moves, so repeating the call fails at the same buffer again.
  if (stream->model->failPart > 0 && partNumber == stream->model->failPart) return false;
  auto start = std::chrono::steady_clock::now();
  std::vector<int16_t> audio;
  // With 10 tokens and 4 per buffer the ends are 4, 8 and 10, and the third call reports finished.
  const size_t end = std::min(stream->tokens.size(), stream->next + static_cast<size_t>(stream->model->partPhonemes));
  for (; stream->next < end; ++stream->next) appendTone(audio, stream->tokens[stream->next], stream->samplesPerPhoneme);
  stream->partsDone = partNumber;
  *finished = stream->next >= stream->tokens.size() ? 1 : 0;
  // Reports the length of the whole stream, not of this buffer, as the full count.
  fillRecord(out, audio, start, stream->expectedSampleCount);
  return true;
}

void cLumivox_FreeStream(cLumivoxStream* stream) { delete stream; }

}  // extern "C"
