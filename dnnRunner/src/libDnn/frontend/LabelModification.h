// Writing predicted durations back into label lines: at the end of the
// duration pass every utterance's lines become timed lines (five state lines
// per label-only line under state alignment) for the acoustic pass to read.
//
// A modifier belongs to one thread: the silence test normalises its stored
// patterns on first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Definitions.h"

namespace Dnn::Frontend {

class CHTSLabelModification {
public:
  CHTSLabelModification(const std::vector<std::string>& silencePatterns, const std::string& labelType);

  // Rewrites labels[i] with durations[i] (frames per non-silent phone: five
  // columns under "state_align", one under "phone_align"). Under state
  // alignment a non-empty outputLabelFile receives each utterance's lines.
  // Throws for lists of different lengths, an unsupported label type, a
  // duration matrix of the wrong width or with too few rows, times beyond
  // 32 bits and malformed lines; an utterance that fails keeps its lines.
  void ModifyDurationLabels(std::vector<std::vector<std::string>>& labels, const std::vector<MatrixFile>& durations,
                            const std::string& outputLabelFile);
  void ModifyDurFromStateAlignmentLabels(std::vector<std::string>& labels, const MatrixFile& durFeatures,
                                         const std::string& outputLabelFile);
  void ModifyDurFromPhoneAlignmentLabels(std::vector<std::string>& labels, const MatrixFile& durFeatures);
  // 1 when the label is silent, else 0.
  int CheckSilencePattern(const std::string& label);

  std::vector<std::string> m_silencePattern;
  int32_t m_silencePatternCount;
  std::string m_labelType;
  int32_t m_stateNumber = 5;
};

}  // namespace Dnn::Frontend
