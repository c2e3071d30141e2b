/*
 * Loads the two passes of a voice and drives them over the utterances, duration first and acoustic
 * second. Both passes get the same utterances object, so whatever the first changes in it is what
 * the second sees. The model must already hold two configurations and two networks, as they are
 * indexed unchecked.
 */
#include "Synth.h"

#include <chrono>

#include <spdlog/sinks/sink.h>

#include "Model.h"

void LoadConfiguration(vfs::Root& root, const std::string& voiceName, ConfigurationList& configurations,
                       NetworkList& networks) {
  // The networks are loaded from the new configurations, so this assignment has to come first.
  configurations = EnvSetup(root, voiceName, "conf/global_settings_" + voiceName);
  networks = LoadNnetsModels(root, configurations);
}

void Synth(const Model& model, UtteranceLabels& utterances, const std::string& labelOutputName,
           GeneratorOutputHandler& handler, int iterations, bool dumpFeatures) {
  const auto start = std::chrono::steady_clock::now();
  int32_t lastResult = 0;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    for (size_t k = 0; k < 2; ++k) {
      const int32_t result = MainFunctionSynth(*model.configurations[k], *model.networks[k], utterances,
                                               labelOutputName, handler, dumpFeatures);
      if (k == 1) lastResult = result;
      // Asked after the acoustic pass too, so a late stop also skips the report.
      if (handler.IsStopRequested()) return;
    }
  }
  const auto elapsedNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  // The integer division drops anything below a microsecond: 1234567 ns becomes 0.001234 s.
  const double seconds = static_cast<double>(elapsedNs / 1000) * 0.000001;
  auto logger = Dnn::GetLogger("synth");
  if (iterations == 1) {
    logger->info("Elapsed time: {}s", seconds);
    return;
  }
  if (iterations < 1) return;
  logger = Dnn::GetLogger("benchmark");
  const std::string pattern = "[%Y-%m-%d %T.%e] [%n] %v";
  const double samples = static_cast<double>(static_cast<int32_t>(iterations * lastResult));
  // Total time over total audio time: 10 runs of 16000 samples at 16000 Hz in 2 s give 0.2, and
  // below 1 is faster than real time.
  const double ratio = model.configurations[1]->samplerate * seconds / samples;
  auto writeTo = [&](const spdlog::sink_ptr& sink, const std::string& shownName) {
    sink->set_pattern(pattern);
    const std::string lines[] = {fmt::format("Number of iterations: {}", iterations),
                                 fmt::format("Average time per iteration: {}s", seconds / iterations),
                                 fmt::format("Average synthesis time to realtime ratio: {}", ratio)};
    for (const auto& line : lines) {
      // Messages go straight to the sink, so each sink can show its own form of the name, coloured
      // or plain.
      spdlog::details::log_msg message(shownName, spdlog::level::info, line);
      sink->log(message);
    }
    sink->flush();
  };
  const auto& sinks = logger->sinks();
  if (sinks.empty()) return;
  writeTo(sinks[0], "\x1b[1;34mbenchmark\x1b[0m");
  if (sinks.size() == 2) writeTo(sinks[1], "benchmark");
}
