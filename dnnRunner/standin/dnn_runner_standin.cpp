// STAND-IN for the DNN voice runner (not the real runner): it opens the voice
// archive like the real one, then reads its own small file "dnn_standin.conf"
// (lines "key=value") instead of configurations and networks, and "speaks" a
// deterministic tone per phoneme at 22050 Hz. Keys:
//   samples_per_phoneme  samples of each phoneme token (default 220)
//   fail_load            when set, loading raises std::runtime_error(value)
//   load_delay_ms        sleep before loading ends (to observe background loads)
//   refuse_load          when set, loading answers 0 instead of raising
// A phoneme string containing "#fail" makes synthesis raise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CDecimal.h"
#include "cDnnRunner.h"
#include "StringUtils.h"
#include "talvex_vfs_loader.h"

struct cDnnRunnerEngine {};

class Model {
public:
  std::string voiceName;
  std::string vocoderType = "STANDIN";
  int samplesPerPhoneme = 220;
};

namespace {

const int kRate = 22050;

// The stand-in's "OpenMP maximum": the processor's hardware threads.
int maxThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }
// Threads the numeric runtime would use per synthesis (set by
// cDnnRunner_Initialize and cDnnRunner_OptimizeForNoOfThreads).
int eigenThreads = 1;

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

int tokenValue(const std::string& token) {
  int v = 0;
  for (unsigned char c : token) v += c;
  return v;
}

}  // namespace

extern "C" {

int cDnnRunner_Initialize() {
  CDecimal::Initialize(6);
  const int threads = maxThreads();
  eigenThreads = threads;
  fprintf(stderr, "[dnn] Git revision: %s (%d/%d)\n", "standin", threads, eigenThreads);
  return 1;
}

int cDnnRunner_InitializeEx(int32_t eigenThreads, int32_t ompThreads) {
  fprintf(stderr, "[dnn] Git revision: %s\n", "standin");
  return 1;
}

int cDnnRunner_OptimizeForNoOfThreads(int32_t n) {
  const int threads = maxThreads();
  eigenThreads = n > 0 ? std::max(1, threads / n) : 1;
  fprintf(stderr, "[dnn] Optimize for %d, omp: %d, eig: %d\n", n, threads, eigenThreads);
  return 1;
}

cDnnRunnerEngine* cDnnRunner_CreateEngine(cDnnRunnerEngine** out) {
  *out = new cDnnRunnerEngine();
  return *out;
}

void cDnnRunner_FreeEngine(cDnnRunnerEngine* engine) { delete engine; }

int cDnnRunner_CreateModelFromPath(Model** out, const char* path, const char* voiceName) {
  *out = new Model();
  if (!path || !voiceName) throw std::logic_error("null path or voice name");
  std::string name;
  auto root = talvex_vfs_loader::vfsLoadTalvexModel(path, voiceName, name);
  auto conf = parseKeyValues(talvex_vfs_loader::vfsReadFile(*root, "dnn_standin.conf"));
  if (conf.count("load_delay_ms"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(conf["load_delay_ms"])));
  if (conf.count("fail_load")) throw std::runtime_error(conf["fail_load"]);
  if (conf.count("refuse_load")) return 0;
  (*out)->voiceName = name;
  if (conf.count("samples_per_phoneme"))
    (*out)->samplesPerPhoneme = std::clamp(std::stoi(conf["samples_per_phoneme"]), 1, 100000);
  return 1;
}

int cDnnRunner_CreateModelFromBuffer(Model** out, const void* data, int32_t size, const char* voiceName) {
  *out = new Model();
  throw std::runtime_error("archive images are not supported by the stand-in runner");
}

const char* cDnnRunner_GetVoiceName(Model* model) { return model->voiceName.c_str(); }
const char* cDnnRunner_GetVocoderType(Model* model) { return model->vocoderType.c_str(); }

void cDnnRunner_FreeModel(Model* model) {
  if (!model) return;
  fprintf(stderr, "[dnn] unloading model\n");
  delete model;
}

void cDnnRunner_CreateSynthesizeOptions(cDnnRunnerSynthesizeOptions* options) {
  options->denoise = 1;
  options->isStopRequested = nullptr;
  options->userData = nullptr;
  options->speed = 1.0f;
  options->pitch = 1.0f;
}

int cDnnRunner_SynthesizeToBuffer(cDnnRunnerEngine*, Model* model, const char* phonemes,
                                  const cDnnRunnerSynthesizeOptions* options, cDnnRunnerGeneratedAudio* out) {
  *out = cDnnRunnerGeneratedAudio{};
  if (!phonemes) throw std::logic_error("null phoneme string");
  std::string text(phonemes);
  if (text.find("#fail") != std::string::npos) throw std::runtime_error("synthesis failed");
  auto start = std::chrono::steady_clock::now();
  std::vector<int16_t> audio;
  for (const auto& token : StringUtils::split(text, " ")) {
    if (token.empty()) continue;
    if (options && options->isStopRequested && options->isStopRequested(options->userData))
      return 1;  // stopped before the waveform reached the output step
    const int v = tokenValue(token);
    const double freq = 120.0 + (v % 40) * 15.0;
    for (int i = 0; i < model->samplesPerPhoneme; ++i)
      audio.push_back(token == "_" ? 0
                                   : static_cast<int16_t>(6000.0 * std::sin(2.0 * M_PI * freq * i / kRate)));
  }
  const int n = static_cast<int>(audio.size());
  out->samples = new int16_t[static_cast<size_t>(std::max(n, 1))];
  std::copy(audio.begin(), audio.end(), out->samples);
  out->sampleCount = n;
  out->sampleRate = kRate;
  out->bitsPerSample = 16;
  out->synthesisMs = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  out->audioMs = n > 0 ? static_cast<int32_t>(static_cast<float>(n) / kRate * 1000.0f) : 0;
  out->realTimeFactor = out->audioMs > 0 ? static_cast<float>(out->synthesisMs) / out->audioMs : 0.0f;
  return 1;
}

void cDnnRunner_FreeGeneratedAudio(cDnnRunnerGeneratedAudio* audio) {
  if (audio && audio->samples) {
    delete[] audio->samples;
    audio->samples = nullptr;
  }
}

}  // extern "C"
