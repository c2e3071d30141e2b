// Waveform generation, the last step of an acoustic pass: each utterance's
// parameter streams become 16-bit samples through the vocoder that the
// voice's configuration names (PARAVOC or LPCVOX), handed to the synthesis's
// output handler one utterance at a time.
//
// Results of the working operations: the sample count of the last utterance,
// 0 without utterances, -1 when a stop was requested (nothing of the stopped
// utterance is handed on). Errors are exceptions.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "Definitions.h"
#include "ParameterGeneration.h"

namespace Dnn::Configuration {
class CConfiguration;
}

namespace Dnn::Utils {

// An utterance with fewer frames than the PARAVOC vocoder needs (two): an
// utterance of pauses only can come out that short. Raised before any audio
// of the utterance; a caller that speaks whole texts may take it as silence.
class UtteranceTooShort : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class CGenerate {
public:
  using Streams = Frontend::AcousticStreams;

  // Dispatches on the configuration's vocoder_type ("PARAVOC" or "LPCVOX",
  // exact); any other type is logged (critical) and raises.
  static int GenerateWav(const Streams& streams, const std::vector<std::string>& names,
                         const Configuration::CConfiguration& cfg, GeneratorOutputHandler& handler);
  static int WavgenStraightTypeVocoder(const Streams& streams, const std::vector<std::string>& names,
                                       const Configuration::CConfiguration& cfg,
                                       const std::shared_ptr<spdlog::logger>& logger, GeneratorOutputHandler& handler);
  static int WavgenLpcvox(const Streams& streams, const std::vector<std::string>& names,
                          const Configuration::CConfiguration& cfg, const std::shared_ptr<spdlog::logger>& logger,
                          GeneratorOutputHandler& handler);

  // The warping coefficient of the PARAVOC path from the configuration's
  // fw_alpha (a number, "Bark" or "ERB"); raises for anything else.
  static float SettleAlpha(const Configuration::CConfiguration& cfg);
  // One PARAVOC sample from a waveform value: y * 32767 truncated, limited to
  // the 16-bit range; a NaN gives 0.
  static int16_t ToSample(double y);
};

}  // namespace Dnn::Utils
