// STAND-IN for libhmmvox (not the real HMM engine): the real library turns
// phonemes into HTS labels and runs hts_engine over two embedded voices; this
// one keeps the exported interface and its contracts and "speaks" a
// deterministic tone per phoneme token at 22050 Hz:
//   - tokens are the phoneme string's pieces between spaces; a pause token
//     ("_", or one made only of punctuation) is 2205 samples of silence, any
//     other token 1764 samples of a sine whose pitch follows the token's bytes
//     and the voice (veska higher than marel);
//   - the whole string is framed by two pauses, so an empty string still gives
//     4410 samples of silence and one callback;
//   - a token "#fail" makes the synthesis fail (result 0, no callback);
//   - every engine creation is counted (htsengine_standin_CreatedEngineCount)
//     and logged as "engine #<n> created for <name>" under the tag
//     "hmmvox-standin", so tests see how often the host creates engines.
#include "hmmvox_standin.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Log.h"

namespace {

constexpr const char* kTag = "hmmvox-standin";
constexpr int kRateHz = 22050;
constexpr int kPauseSamples = 2205;
constexpr int kPhoneSamples = 1764;
constexpr double kPi = 3.14159265358979323846;

std::atomic<int> createdEngines{0};
std::atomic<int> decimalPrecision{0};

struct StandinEngine {
  std::string voice;
  double baseHz = 0.0;  // 0 until a voice is loaded
};

bool isPause(const std::string& token) {
  if (token == "_") return true;
  for (unsigned char c : token)
    if (!std::ispunct(c)) return false;
  return !token.empty();
}

void appendToken(std::vector<int16_t>& out, const std::string& token, double baseHz) {
  if (isPause(token)) {
    out.insert(out.end(), kPauseSamples, 0);
    return;
  }
  unsigned sum = 0;
  for (unsigned char c : token) sum += c;
  const double hz = baseHz + static_cast<double>(sum % 97);
  for (int i = 0; i < kPhoneSamples; ++i)
    out.push_back(static_cast<int16_t>(8000.0 * std::sin(2.0 * kPi * hz * i / kRateHz)));
}

std::vector<int16_t> speak(const StandinEngine& engine, const std::string& phonemes) {
  std::vector<int16_t> out;
  out.insert(out.end(), kPauseSamples, 0);
  size_t from = 0;
  while (from < phonemes.size()) {
    size_t space = phonemes.find(' ', from);
    if (space == std::string::npos) space = phonemes.size();
    const std::string token = phonemes.substr(from, space - from);
    if (token == "#fail") throw std::runtime_error("scripted synthesis failure");
    if (!token.empty()) appendToken(out, token, engine.baseHz);
    from = space + 1;
  }
  out.insert(out.end(), kPauseSamples, 0);
  return out;
}

}  // namespace

extern "C" {

HMMVOX_API void htsengine_Initialize(void) { decimalPrecision = 6; }

HMMVOX_API int htsengine_CreateEngine(void** out, const char* voiceName) {
  if (!out) {
    talvex::logLine(kTag, "htsengine_CreateEngine: null out-parameter");
    return 0;
  }
  try {
    auto* engine = new StandinEngine;
    *out = engine;  // stored at once: after a failure the caller frees it
    const int n = ++createdEngines;
    if (!voiceName) throw std::logic_error("null voice name");
    const std::string name = voiceName;
    talvex::logLine(kTag, "engine #%d created for %s", n, name.c_str());
    if (name == "veska")
      engine->baseHz = 220.0;
    else if (name == "marel")
      engine->baseHz = 130.0;
    else
      throw std::runtime_error("unsupported model name");
    engine->voice = name;
    return 1;
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "htsengine_CreateEngine failed: %s", e.what());
  } catch (...) {
    talvex::logLine(kTag, "htsengine_CreateEngine failed: unknown error");
  }
  return 0;
}

HMMVOX_API void htsengine_FreeEngine(void* engine) { delete static_cast<StandinEngine*>(engine); }

HMMVOX_API int htsengine_SynthesizeToCallback(void* engine, const char* phonemes,
                                              htsengine_AudioCallback callback, void* userData) {
  try {
    if (!engine) throw std::invalid_argument("null engine");
    if (!phonemes) throw std::logic_error("null phoneme string");
    const auto* e = static_cast<const StandinEngine*>(engine);
    if (e->baseHz == 0.0) throw std::runtime_error("engine has no voice loaded");
    std::vector<int16_t> samples = speak(*e, phonemes);
    htsengine_GeneratedAudio audio{samples.data(), static_cast<int32_t>(samples.size()), kRateHz, 16};
    if (callback) callback(&audio, userData);
    return 1;
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "htsengine_SynthesizeToCallback failed: %s", e.what());
  } catch (...) {
    talvex::logLine(kTag, "htsengine_SynthesizeToCallback failed: unknown error");
  }
  return 0;
}

HMMVOX_API int htsengine_standin_CreatedEngineCount(void) { return createdEngines.load(); }

}  // extern "C"
