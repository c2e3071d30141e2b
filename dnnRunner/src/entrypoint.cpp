// The exported cDnnRunner_ functions (see cDnnRunner.h for the rules).
#include <omp.h>

#include <Eigen/Core>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "AudioProcessor.h"
#include "CDecimal.h"
#include "Definitions.h"
#include "Denoiser.h"
#include "Generate.h"
#include "HtsConverter.h"
#include "Model.h"
#include "Synth.h"
#include "SynthesisStop.h"
#include "cDnnRunner.h"

struct cDnnRunnerEngine {};

namespace {

const char* const kRevision = "306af870";
const int kOutputRate = 22050;

void initialiseEigen() {
  Eigen::initParallel();
  std::ptrdiff_t l1 = 0, l2 = 0, l3 = 0;
  Eigen::internal::manage_caching_sizes(Eigen::GetAction, &l1, &l2, &l3);
  if (l1 <= 0 || l2 <= 0 || l3 <= 0)
    Eigen::setCpuCacheSizes(l1 > 0 ? l1 : 32768, l2 > 0 ? l2 : 262144, l3 > 0 ? l3 : 2097152);
}

// Runs a working export: standard exceptions leave as raised; anything else
// leaves as a std::runtime_error, so every failure is catchable by type.
template <class F>
int guarded(F&& body) {
  try {
    return body();
  } catch (const std::exception&) {
    throw;
  } catch (...) {
    throw std::runtime_error("unknown failure in the DNN runner");
  }
}

// Turns each waveform of a call into output-rate samples and adds them to
// the call's audio: a long phoneme string is spoken in several syntheses,
// whose audio follows one another as one result.
struct OutputStep {
  const cDnnRunnerSynthesizeOptions* options;
  std::vector<int16_t>* collected;
  bool* delivered;

  void operator()(const std::vector<int16_t>& samples, int rate, int /*bits*/, const char* /*fileName*/,
                  const std::string& vocoderType) const {
    *delivered = true;
    if (samples.empty()) return;
    std::vector<short> buffer(samples.begin(), samples.end());
    int workingRate = rate;
    if (vocoderType == "LPCVOX" && options->denoise != 0) {
      RNNoiseCleaner::process(buffer, workingRate, kOutputRate);
      workingRate = kOutputRate;
    }
    const bool speedChanges = options->speed != 1.0f && !std::isnan(options->speed);
    const bool pitchChanges = options->pitch != 1.0f && !std::isnan(options->pitch);
    if ((speedChanges || pitchChanges) && !buffer.empty())
      AudioProcessor::changeTempo(buffer, buffer, workingRate, options->speed, options->pitch, 1.0f);
    if (workingRate != kOutputRate) {
      if (workingRate <= 0) throw std::runtime_error("invalid sample rate of the voice");
      AudioProcessor::changeSampleRate(buffer, buffer, static_cast<double>(kOutputRate) / workingRate);
    }
    if (buffer.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - collected->size())
      throw std::length_error("the audio of one call exceeds 2^31 samples");
    collected->insert(collected->end(), buffer.begin(), buffer.end());
  }
};

// Hands the call's audio out; `delivered` false (stopped before any
// waveform) leaves *out without samples.
void fillResult(cDnnRunnerGeneratedAudio* out, std::vector<int16_t>& collected, bool delivered,
                std::chrono::steady_clock::time_point start) {
  if (!delivered) return;
  const auto n = static_cast<int32_t>(collected.size());
  out->samples = new int16_t[static_cast<size_t>(n > 0 ? n : 1)];
  if (n > 0) std::memcpy(out->samples, collected.data(), static_cast<size_t>(n) * sizeof(int16_t));
  std::vector<int16_t>().swap(collected);
  out->bitsPerSample = 16;
  out->sampleCount = n;
  out->sampleRate = kOutputRate;
  out->synthesisMs = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() /
      1000000);
  if (n > 0) {
    out->audioMs = static_cast<int32_t>(static_cast<float>(n) / kOutputRate * 1000.0f);
    // Below 23 samples audioMs is 0 and the quotient infinite (NaN at 0 ms).
    out->realTimeFactor = static_cast<float>(out->synthesisMs) / static_cast<float>(out->audioMs);
  } else {
    out->audioMs = 0;
    out->realTimeFactor = 0.0f;
  }
}

}  // namespace

extern "C" {

int cDnnRunner_Initialize() {
  try {
    initialiseEigen();
    CDecimal::Initialize(6);
    Eigen::setNbThreads(omp_get_max_threads());
    omp_set_num_threads(omp_get_max_threads());
    std::fprintf(stderr, "[dnn] Git revision: %s (%d/%d)\n", kRevision, omp_get_max_threads(), Eigen::nbThreads());
  } catch (...) {
  }
  return 1;
}

int cDnnRunner_InitializeEx(int32_t eigenThreads, int32_t ompThreads) {
  try {
    initialiseEigen();
    CDecimal::Initialize(6);
    std::fprintf(stderr, "[dnn] Git revision: %s\n", kRevision);
    std::fprintf(stderr, "[dnn] Initial values - omp_get_max_threads() = %d, Eigen::nbThreads() = %d\n",
                 omp_get_max_threads(), Eigen::nbThreads());
    std::fprintf(stderr, "[dnn] User options   -           omp threads = %d,      eigen threads = %d\n", ompThreads,
                 eigenThreads);
    Eigen::setNbThreads(eigenThreads);
    // The OpenMP runtime takes a count below 1 as 1.
    omp_set_num_threads(ompThreads);
    std::fprintf(stderr, "[dnn] Final values   - omp_get_max_threads() = %d, Eigen::nbThreads() = %d\n",
                 omp_get_max_threads(), Eigen::nbThreads());
  } catch (...) {
  }
  return 1;
}

int cDnnRunner_OptimizeForNoOfThreads(int32_t n) {
  try {
    const int maximum = omp_get_max_threads();
    // n < 1 is read as one synthesis at a time.
    const int divisor = n > 0 ? n : 1;
    Eigen::setNbThreads(std::max(1, maximum / divisor));
    omp_set_num_threads(omp_get_max_threads());
    std::fprintf(stderr, "[dnn] Optimize for %d, omp: %d, eig: %d\n", n, omp_get_max_threads(), Eigen::nbThreads());
  } catch (...) {
  }
  return 1;
}

cDnnRunnerEngine* cDnnRunner_CreateEngine(cDnnRunnerEngine** out) {
  cDnnRunnerEngine* engine = new (std::nothrow) cDnnRunnerEngine();
  if (out) *out = engine;
  return engine;
}

void cDnnRunner_FreeEngine(cDnnRunnerEngine* engine) { delete engine; }

int cDnnRunner_CreateModelFromPath(Model** out, const char* path, const char* voiceName) {
  return guarded([&] {
    if (!out) throw std::logic_error("no place for the model");
    *out = new Model();
    if (!path || !voiceName) throw std::logic_error("basic_string::_M_construct null not valid");
    (*out)->loadModel(std::string(path), std::string(voiceName));
    return 1;
  });
}

int cDnnRunner_CreateModelFromBuffer(Model** out, const void* data, int32_t size, const char* voiceName) {
  return guarded([&] {
    if (!out) throw std::logic_error("no place for the model");
    *out = new Model();
    if (!voiceName) throw std::logic_error("basic_string::_M_construct null not valid");
    if (size < 0) throw std::invalid_argument("negative archive size");
    (*out)->loadModel(data, static_cast<size_t>(size), std::string(voiceName));
    return 1;
  });
}

const char* cDnnRunner_GetVoiceName(Model* model) { return model ? model->getVoiceName().c_str() : ""; }
const char* cDnnRunner_GetVocoderType(Model* model) { return model ? model->getVocoderType().c_str() : ""; }

void cDnnRunner_FreeModel(Model* model) {
  if (!model) return;
  std::fprintf(stderr, "[dnn] unloading model\n");
  delete model;
}

void cDnnRunner_CreateSynthesizeOptions(cDnnRunnerSynthesizeOptions* options) {
  if (!options) return;
  options->denoise = 1;
  options->isStopRequested = nullptr;
  options->userData = nullptr;
  options->speed = 1.0f;
  options->pitch = 1.0f;
}

int cDnnRunner_SynthesizeToBuffer(cDnnRunnerEngine* /*engine*/, Model* model, const char* phonemes,
                                  const cDnnRunnerSynthesizeOptions* options, cDnnRunnerGeneratedAudio* out) {
  return guarded([&] {
    if (!out) throw std::logic_error("no result record");
    out->samples = nullptr;
    out->sampleCount = 0;
    out->sampleRate = 0;
    out->bitsPerSample = 0;
    if (!phonemes) throw std::logic_error("basic_string::_M_construct null not valid");
    if (!model || model->configurations.size() != 2 || model->networks.size() != 2)
      throw std::logic_error("the model is not loaded");
    cDnnRunnerSynthesizeOptions defaults;
    cDnnRunner_CreateSynthesizeOptions(&defaults);
    const cDnnRunnerSynthesizeOptions* used = options ? options : &defaults;
    const auto start = std::chrono::steady_clock::now();
    // One synthesis takes at most kMaxPhonesPerCall phones; a longer string
    // is spoken piece by piece, each piece's work and memory released before
    // the next, so only the audio grows with the string.
    const std::vector<std::string> pieces = SplitPhonemesForSynthesis(phonemes, model->vowels);
    std::vector<int16_t> collected;
    bool delivered = false;
    GeneratorOutputHandler handler;
    handler.IsStopRequested = MakeStopPredicate(used);
    handler.OnWaveformGenerated = OutputStep{used, &collected, &delivered};
    for (const std::string& piece : pieces) {
      UtteranceLabels utterances{ReadPhonemesAsLabFromString(piece, false, model->vowels)};
      try {
        Synth(*model, utterances, "", handler, 1, false);
      } catch (const Dnn::Utils::UtteranceTooShort&) {
        // Pauses alone can predict too few frames for the vocoder: that is
        // silence, which has no samples, not a failure of the text.
        delivered = true;
      }
      if (handler.IsStopRequested()) break;
    }
    // A failed call hands out no audio: nothing reaches *out before this.
    fillResult(out, collected, delivered, start);
    return 1;
  });
}

void cDnnRunner_FreeGeneratedAudio(cDnnRunnerGeneratedAudio* audio) {
  if (audio && audio->samples) {
    delete[] audio->samples;
    audio->samples = nullptr;
  }
}

}  // extern "C"
