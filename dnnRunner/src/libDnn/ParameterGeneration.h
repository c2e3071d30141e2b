// Parameter decomposition of a DNN voice's network outputs: durations in
// whole frames for the duration pass; for the acoustic pass the vocoder's
// streams of each utterance, smoothed by maximum-likelihood parameter
// generation, with unvoiced and (optionally) silent frames marked.
//
// Results are named in-memory matrices (Dnn::MatrixFile); nothing is written
// to disk. An instance is configured once per voice (LoadCovariance) and
// then only read: the decompositions are const.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Definitions.h"
#include "MLParameterGeneration.h"

namespace vfs {
class Root;
}

namespace Dnn::Configuration {
class CConfiguration;
}

namespace Dnn::Frontend {

// Utterance id -> stream name -> stream.
using AcousticStreams = std::unordered_map<std::string, std::unordered_map<std::string, Dnn::MatrixFile>>;

class CParameterGeneration {
public:
  CParameterGeneration(const std::vector<std::string>& generatedFeatures, bool enforceSilence);

  // 1 when the label contains one of the patterns once their leading and
  // trailing '*' are removed (a pattern of '*' only matches every label), else 0.
  int CheckSilencePattern(const std::string& label, const std::vector<std::string>& patterns) const;

  // For each (stream, variance file): reads the file through the archive as
  // float32 values and keeps the first `dimensions.at(stream)` of them as the
  // stream's variances. Throws std::out_of_range for a stream without a width
  // and std::runtime_error for a file that cannot be read or holds fewer
  // values than the width; streams loaded before stay.
  void LoadCovariance(vfs::Root& root, const std::unordered_map<std::string, std::string>& files,
                      const std::unordered_map<std::string, int>& dimensions);

  // Appends to out one matrix of whole frame counts (each at least 1) per
  // input, named <directory>/<id><duration extension>. Keeps only column 5
  // when the network has more than 5 output columns. Throws
  // std::runtime_error when the configuration names other than exactly one
  // output stream or an input has not cmp columns.
  void DurationDecomposition(std::vector<Dnn::MatrixFile>& in, std::vector<Dnn::MatrixFile>& out,
                             const Dnn::Configuration::CConfiguration& cfg) const;

  // Fills out[id] with a "wav" entry and one entry per generated stream for
  // every input. labels[k] are the aligned label lines of input k ("start end
  // label", times in 100 ns), trimmed in place when silence is enforced.
  // Throws std::runtime_error for an input without cmp columns or a stream
  // outside the matrix, std::out_of_range for a stream without a width, an
  // extension or (acoustic pass) variances.
  void AcousticDecomposition(std::vector<std::vector<std::string>>& labels, std::vector<Dnn::MatrixFile>& in,
                             AcousticStreams& out, const Dnn::Configuration::CConfiguration& cfg) const;

  std::vector<std::string> m_generatedFeatures;
  bool m_enforceSilence;
  float m_unvoicedValue;
  std::unordered_map<std::string, RowVector> m_variances;
};

}  // namespace Dnn::Frontend
