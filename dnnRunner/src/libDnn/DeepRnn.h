// The network of one pass of a DNN voice (duration or acoustic): hidden
// feed-forward and bidirectional LSTM layers followed by one linear output
// layer, filled from a "MODL" weights file.
//
// "MODL" file (all integers int32 little-endian, values float32 little-endian,
// no padding): the magic "MODL", version 1, the layer count (hidden layers
// + 1), then one record per layer in network order: a parameter count and
// that many parameters, each a uint8 name length, the name, a dimension
// count (2 for a matrix, 1 for a vector), the sizes and the values in
// row-major order. Feed-forward and output layers hold "W" (nIn, nOut) and
// "b" (nOut,); a BLSTM layer the 15 parameters of its forward direction
// followed by the same 15 names for its backward direction. Bytes after the
// last layer record are ignored.
//
// After loading the network is read-only: several threads may run
// ParameterPrediction on one network at once.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Layers.h"

namespace vfs {
class File;
}

namespace Dnn::Models {

using Layers::Matrix;

// The hidden layer types that become feed-forward layers (exact, case-sensitive).
extern const std::set<std::string> feedForwardLayerTypes;

class CDeepRecurrentNetwork {
public:
  // Builds the layers with unset weights. Throws std::runtime_error (after a
  // critical log line on the "NN Init" logger where there is one) when the
  // two lists differ in length, when there is no hidden layer, when a size is
  // negative, for a hidden type that is neither feed-forward nor "BLSTM", and
  // for an output type other than "linear" in any letter case.
  CDeepRecurrentNetwork(int nIn, const std::vector<int>& hiddenLayerSize, int nOut,
                        const std::vector<std::string>& hiddenLayerType, const std::string& hiddenActivation,
                        const std::string& outputType, float dropoutRate, const std::string& optimizer,
                        bool rnnBatchTraining, const std::string& lossFunction);

  // The size of this network's layer records in a weights file, header
  // included: what a file of the configured shape holds before any trailing
  // bytes.
  int64_t FileBytesForShape();
  // Loaders: on failure they log the diagnosis (critical, logger "DeepRnn")
  // and throw std::runtime_error with an empty text; a file that ends early
  // throws "Error while reading model file.". Layers read before a failure
  // keep their values; a network whose load failed must not be used.
  // Reads no more of the file than its layer records (and a little slack for
  // diagnosing a damaged last record), then parses them; trailing bytes are
  // ignored.
  void LoadFromFile(vfs::File* file);
  void LoadFromFile(std::istream& stream);
  void LoadFromFile(const std::string& path);  // a file on disk

  // Runs the layers over input (one row per frame, nIn columns). When the
  // stop check answers true after a hidden layer, returns a copy of the input.
  Matrix ParameterPrediction(const Matrix& input, const std::function<bool()>& stop) const;

  int32_t nIn;
  int32_t nOut;
  int32_t hiddenLayerCount;
  float dropoutRate;
  std::string optimizer;
  std::string lossFunction;
  bool rnnBatchTraining;
  std::vector<std::shared_ptr<Layers::CLayer>> hiddenLayers;
  std::shared_ptr<Layers::CLayer> outputLayer;
  std::string hiddenActivation;
  std::vector<std::string> hiddenLayerTypes;
  std::string networkType;  // "DNN", "Deep BLSTM" or "Hybrid BLSTM"
};

}  // namespace Dnn::Models
