// Real-time factor of synthetic DNN voices of the configuration defaults'
// size (acoustic network of six hidden layers of 1024; PARAVOC at 48 kHz with
// FFT length 4096, post-filter order 2047 and 60 mel-cepstral coefficients;
// Lpcvox with its fixed 18 cepstral coefficients at 16 kHz), per stage, for
// a 200-character text, on one core and on all cores:
//   features   label lines, question features, silence removal and input
//              normalisation of both passes, and the duration labels
//   duration   the duration network
//   acoustic   the acoustic network
//   MLPG       output denormalisation and parameter generation
//   vocoder    waveform generation (post-filter, spectrogram, synthesis)
// and the whole cDnnRunner_SynthesizeToBuffer call, whose time beyond the
// stages is the runner's own (the output step's resampling to 22050 Hz
// included). RTF = processing time / audio time.
// Then the whole call with all cores once more on a quiet machine and with
// one busy process per processor that the benchmark starts itself ("loaded"),
// and their ratio.
//
//   bench_dnn_voice [repetitions [mgc-width]]
//     repetitions  default 3; the best run is reported
//     mgc-width    PARAVOC mel-cepstral coefficients (default 60)
#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Eigen/Core>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "DeepRnn.h"
#include "DnnVoiceFixture.h"
#include "Generate.h"
#include "ProcessUtils.h"
#include "GenerateDnn.h"
#include "HtsConverter.h"
#include "LabelModification.h"
#include "LabelNormalisation.h"
#include "MeanVarianceNorm.h"
#include "MinMaxNormalisation.h"
#include "Model.h"
#include "ParameterGeneration.h"
#include "SilenceRemover.h"
#include "cDnnRunner.h"

using Clock = std::chrono::steady_clock;
using Dnn::MatrixFile;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A 200-character text, spelled as two-letter phone symbols: letters become
// phones, blanks word boundaries, commas and full stops pauses.
std::string phonemesFor(const std::string& text) {
  std::string out = "_ ";
  bool wordOpen = false;
  for (char c : text) {
    if (c == ' ') {
      if (wordOpen) out += " ";
      wordOpen = false;
    } else if (c == ',' || c == '.') {
      out += " , ";
      wordOpen = false;
    } else {
      if (!wordOpen) out += ".";
      out += std::string(2, c);
      wordOpen = true;
    }
  }
  return out + " _";
}

struct Stages {
  double features = 0, duration = 0, acoustic = 0, mlpg = 0, vocoder = 0, whole = 0;
  double audio = 0;
};

// The passes' stages one after another, timed.
void timeStages(Model& model, const std::string& phonemes, Stages& s) {
  const auto& dc = *model.configurations[0];
  const auto& ac = *model.configurations[1];
  GeneratorOutputHandler handler;
  size_t samples = 0;
  handler.OnWaveformGenerated = [&](const std::vector<int16_t>& w, int, int, const char*, const std::string&) {
    samples = w.size();
  };
  auto inputs = [&](const Dnn::Configuration::CConfiguration& cfg, UtteranceLabels& labels) {
    std::vector<MatrixFile> binary = PrepareFilePathList2(cfg.utterance_ids, "b", ".lab");
    std::vector<MatrixFile> noSilence = PrepareFilePathList2(cfg.utterance_ids, "n", ".lab");
    std::vector<MatrixFile> normalised = PrepareFilePathList2(cfg.utterance_ids, "m", ".lab");
    cfg.label_normaliser->PerformNormalisation(labels, binary, cfg.label_type);
    Dnn::Frontend::CSilenceRemover remover(cfg.label_dimension, cfg.silence_pattern, cfg.label_type,
                                           cfg.add_frame_features, cfg.subphone_feats);
    remover.RemoveSilence(binary, labels, noSilence);
    Dnn::Frontend::CMinMaxNormalisation minMax(cfg.label_dimension, 0.01f, 0.99f, Eigen::RowVectorXf(),
                                               Eigen::RowVectorXf(), {});
    minMax.LoadMinMaxValues(cfg, "label_norm");
    minMax.NormaliseData(noSilence, normalised);
    return normalised;
  };

  auto t = Clock::now();
  UtteranceLabels labels{ReadPhonemesAsLabFromString(phonemes, false, model.vowels)};
  std::vector<MatrixFile> durationIn = inputs(dc, labels);
  s.features += since(t);

  t = Clock::now();
  std::vector<MatrixFile> durationOut = PrepareFilePathList2(dc.utterance_ids, "g", ".cmp");
  DnnGeneration(durationIn, *model.networks[0], dc.label_dimension, dc.cmp, durationOut, handler.IsStopRequested);
  s.duration += since(t);

  t = Clock::now();
  Dnn::Frontend::CMeanVarianceNorm mvn(dc.cmp);
  mvn.FeatureDenormalisation(durationOut, durationOut, dc.output_norm_first, dc.output_norm_second);
  std::vector<MatrixFile> durations;
  Dnn::Frontend::CParameterGeneration(dc.gen_wav_features, false).DurationDecomposition(durationOut, durations, dc);
  Dnn::Frontend::CHTSLabelModification(dc.silence_pattern, dc.label_type).ModifyDurationLabels(labels, durations, "");
  std::vector<MatrixFile> acousticIn = inputs(ac, labels);
  s.features += since(t);

  t = Clock::now();
  std::vector<MatrixFile> acousticOut = PrepareFilePathList2(ac.utterance_ids, "g", ".cmp");
  DnnGeneration(acousticIn, *model.networks[1], ac.label_dimension, ac.cmp, acousticOut, handler.IsStopRequested);
  s.acoustic += since(t);

  t = Clock::now();
  Dnn::Frontend::CMeanVarianceNorm amvn(ac.cmp);
  amvn.FeatureDenormalisation(acousticOut, acousticOut, ac.output_norm_first, ac.output_norm_second);
  Dnn::Frontend::AcousticStreams streams;
  ac.parameter_generation->AcousticDecomposition(labels, acousticOut, streams, ac);
  s.mlpg += since(t);

  t = Clock::now();
  Dnn::Utils::CGenerate::GenerateWav(streams, ac.utterance_ids, ac, handler);
  s.vocoder += since(t);
  s.audio = static_cast<double>(samples) / ac.samplerate;
}

double wholeCall(Model* model, const std::string& phonemes, int repetitions, double& audioSeconds) {
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    cDnnRunnerGeneratedAudio audio{};
    const auto t = Clock::now();
    cDnnRunner_SynthesizeToBuffer(nullptr, model, phonemes.c_str(), &options, &audio);
    best = std::min(best, since(t));
    audioSeconds = audio.sampleCount / 22050.0;
    cDnnRunner_FreeGeneratedAudio(&audio);
  }
  return best;
}

// One busy process per processor, started for the loaded measurement.
class BusyProcesses {
public:
  explicit BusyProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let them take the processors
  }
  ~BusyProcesses() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
  std::vector<pid_t> pids_;
};

Stages run(Model* model, const std::string& phonemes, int repetitions) {
  Stages best;
  best.whole = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    Stages s;
    timeStages(*model, phonemes, s);
    cDnnRunnerSynthesizeOptions options;
    cDnnRunner_CreateSynthesizeOptions(&options);
    cDnnRunnerGeneratedAudio audio{};
    const auto t = Clock::now();
    cDnnRunner_SynthesizeToBuffer(nullptr, model, phonemes.c_str(), &options, &audio);
    s.whole = since(t);
    cDnnRunner_FreeGeneratedAudio(&audio);
    if (s.whole < best.whole) best = s;
  }
  return best;
}

void report(const char* what, int threads, const Stages& s) {
  const double sum = s.features + s.duration + s.acoustic + s.mlpg + s.vocoder;
  std::printf("%-9s threads=%-2d audio=%.2fs  RTF: features %.4f  duration %.4f  acoustic %.4f  MLPG %.4f  "
              "vocoder %.4f  | stages %.4f  whole call %.4f  runner overhead %.1f%%\n",
              what, threads, s.audio, s.features / s.audio, s.duration / s.audio, s.acoustic / s.audio,
              s.mlpg / s.audio, s.vocoder / s.audio, sum / s.audio, s.whole / s.audio,
              100.0 * (s.whole - sum) / s.whole);
}

}  // namespace

int main(int argc, char** argv) {
  // OpenMP threads wait as the worker's do.
  ProcessUtils::restartWithSleepingOpenMpWaiters(argv, "bench");
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int mgcWidth = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  const std::string text =
      "The quick brown fox jumps over the lazy dog, and then it runs far away into the green woods. "
      "Later that day the fox came back home, tired but happy, and slept until the sun rose again over hills.";
  const std::string phonemes = phonemesFor(text.substr(0, 200));
  std::fprintf(stderr, "text: %zu characters; phonemes: %s\n", text.substr(0, 200).size(), phonemes.c_str());

  cDnnRunner_Initialize();
  const int all = omp_get_max_threads();
  for (const char* vocoder : {"PARAVOC", "LPCVOX"}) {
    dnnfixture::VoiceSpec spec;
    spec.voiceName = "bench";
    spec.vocoder = vocoder;
    spec.acousticHidden = {1024, 1024, 1024, 1024, 1024, 1024};
    spec.frameLength = 4096;
    spec.minimumPhaseOrder = 2047;
    spec.mgcWidth = mgcWidth;
    spec.sampleRate = std::string(vocoder) == "PARAVOC" ? 48000 : 16000;
    spec.defaultPhoneFrames = 16;  // 80 ms per phone
    const std::string image = dnnfixture::ZipImage(dnnfixture::MakeVoice(spec));
    Model* model = nullptr;
    cDnnRunner_CreateModelFromBuffer(&model, image.data(), static_cast<int32_t>(image.size()), "");
    std::printf("%s (mgc %d where it applies)\n", vocoder, mgcWidth);
    for (int threads : {1, all}) {
      omp_set_num_threads(threads);
      Eigen::setNbThreads(threads);
      report(threads == 1 ? "one core" : "all cores", threads, run(model, phonemes, repetitions));
    }
    double audio = 0;
    const double quiet = wholeCall(model, phonemes, repetitions, audio);
    double loaded = 0;
    {
      const BusyProcesses busy(omp_get_num_procs());
      loaded = wholeCall(model, phonemes, repetitions, audio);
    }
    std::printf("whole call, threads=%d: quiet RTF %.4f  loaded RTF %.4f (%d busy processes)  loaded/quiet %.2f\n",
                all, quiet / audio, loaded / audio, omp_get_num_procs(), loaded / quiet);
    cDnnRunner_FreeModel(model);
  }
  return 0;
}
