// What one batch call of libLumivox costs beside the voice module itself.
// Two fixture modules (scripted on start by scripts/torchscript-fixtures.py):
// one that costs nothing (hands back a ready second of silence) and one of
// realistic size (four convolution layers over 22050 samples). For each, the
// median time of cLumivox_SynthesizeToBuffer + cLumivox_FreeGeneratedAudio
// beside the median of the same module's forward called directly with the
// tensor runtime; the difference is the library's overhead. The library's
// own steps (ids and tensors, per-call set-up, conversion and copy of one
// second of samples) are also timed alone. Usage: bench_lumivox_call [runs]
#include <torch/csrc/jit/runtime/graph_executor.h>
#include <torch/script.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../tests/TorchScriptFixtures.h"
#include "cLumivox.h"
#include "lumivox_runtime.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* kPhonemes = "h e l o w o r l d";

double medianMicroseconds(int runs, const std::function<void()>& call) {
  for (int i = 0; i < std::max(3, runs / 10); ++i) call();  // warm up
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    call();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

std::string voiceFolder(const std::string& module) {
  const auto folder = torchscriptfixtures::folder().path / ("voice_" + module);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(torchscriptfixtures::path(module), folder / "module.pt",
                             std::filesystem::copy_options::overwrite_existing);
  return folder.string();
}

void compare(const char* what, const std::string& module, int runs, cLumivoxEngine* engine) {
  cLumivoxModel* model = nullptr;
  if (!cLumivox_CreateModelFromPath(&model, voiceFolder(module).c_str(), "")) {
    std::fprintf(stderr, "cannot load %s\n", module.c_str());
    std::exit(1);
  }
  cLumivoxSynthesizeOptions options;
  cLumivox_CreateSynthesizeOptions(&options);
  int32_t samples = 0;
  const double library = medianMicroseconds(runs, [&] {
    cLumivoxGeneratedAudio audio{};
    if (!cLumivox_SynthesizeToBuffer(engine, model, kPhonemes, &options, &audio)) std::exit(1);
    samples = audio.sampleCount;
    cLumivox_FreeGeneratedAudio(&audio);
  });
  cLumivox_FreeModel(model);

  torch::jit::Module direct = torch::jit::load(torchscriptfixtures::path(module));
  const lumivox_tts::ModelInputs inputs = lumivox_tts::makeInputs(kPhonemes);
  const double forward = medianMicroseconds(runs, [&] {
    c10::NoGradGuard noGrad;
    torch::jit::setGraphExecutorOptimize(false);
    torch::manual_seed(1);
    at::Tensor out = direct.forward({inputs.ids, inputs.lengths, 0.667}).toTensor();
    if (out.numel() < 1) std::exit(1);
  });
  std::printf("%-28s library call %9.1f us   module alone %9.1f us   overhead %7.1f us   (%d samples)\n", what,
              library, forward, library - forward, samples);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  torchscriptfixtures::prepare({"lumivox_null_voice", "lumivox_conv_voice"});
  cLumivox_Initialize();
  cLumivoxEngine* engine = nullptr;
  cLumivox_CreateEngine(&engine);
  std::printf("median of %d calls, phonemes \"%s\"\n", runs, kPhonemes);

  cLumivoxSynthesizeOptions options;
  cLumivox_CreateSynthesizeOptions(&options);
  const at::Tensor second = torch::zeros({22050}, torch::kShort);
  const double steps = medianMicroseconds(runs, [&] {
    const lumivox_tts::ModelInputs inputs = lumivox_tts::makeInputs(kPhonemes);
    at::Tensor samples;
    {
      lumivox_tts::CallSetup setup(options);
      samples = lumivox_tts::samplesOf(second);
    }
    cLumivoxGeneratedAudio audio{};
    lumivox_tts::fillAudio(&audio, samples, Clock::now(), -1);
    delete[] audio.samples;
  });
  std::printf("%-28s %9.1f us\n", "library steps alone", steps);
  compare("no-cost module", "lumivox_null_voice", runs, engine);
  compare("four conv layers, 22050", "lumivox_conv_voice", std::max(10, runs / 10), engine);
  cLumivox_FreeEngine(engine);
  cLumivox_Finalize();
  return 0;
}
