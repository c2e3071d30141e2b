/*
 * Builds a stack of hidden layers with a linear output layer, fills its weights from a binary
 * model file and runs inputs through it. The constructor fixes every layer's type and size;
 * loading then only accepts a file that matches them in layer count, parameter names and shapes.
 * The path overload of LoadFromFile hands over to the vfs::File one, which reads a bounded number
 * of bytes into memory and passes them to the stream overload, where the parsing is done. SlotsFor
 * ties parsing and size calculation to the same parameter list. ParameterPrediction expects the
 * weights to be loaded already.
 */
#include "DeepRnn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <vfs/VFSFile.h>

#include "Definitions.h"
#include "DnnStringUtils.h"
#include "Gating.h"

static_assert(std::endian::native == std::endian::little, "the weights file is read without byte swapping");

namespace Dnn::Models {

// The constructor and SlotsFor both consult this set: a type listed here is built as a
// CGeneralLayer and is expected to have W and b in the file. Matching is case-sensitive, so "tanh"
// is refused.
const std::set<std::string> feedForwardLayerTypes = {"TANH", "SIGMOID", "SOFTMAX", "RELU", "RESU"};

namespace {

using Layers::RowVector;

const char* const kReadError = "Error while reading model file.";

// One parameter the loader expects: its name and the storage it fills.
struct Slot {
  // The name must equal the one in the file exactly. One of the two pointers is set and the other
  // null; both point into the layer, so a slot must not outlive it.
  const char* name;
  Matrix* matrix;      // either this
  RowVector* vector;   // or this
};

std::vector<Slot> FeedForwardSlots(Layers::CLayer& layer) {
  return {{"W", &layer.W, nullptr}, {"b", nullptr, &layer.b}};
}

void AppendLstmSlots(std::vector<Slot>& slots, Layers::LstmParameters& p) {
  slots.insert(slots.end(), {{"W_xi", &p.W_xi, nullptr}, {"W_hi", &p.W_hi, nullptr}, {"w_ci", nullptr, &p.w_ci},
                             {"W_xf", &p.W_xf, nullptr}, {"W_hf", &p.W_hf, nullptr}, {"w_cf", nullptr, &p.w_cf},
                             {"W_xo", &p.W_xo, nullptr}, {"W_ho", &p.W_ho, nullptr}, {"w_co", nullptr, &p.w_co},
                             {"W_xc", &p.W_xc, nullptr}, {"W_hc", &p.W_hc, nullptr}, {"b_i", nullptr, &p.b_i},
                             {"b_f", nullptr, &p.b_f},   {"b_o", nullptr, &p.b_o},   {"b_c", nullptr, &p.b_c}});
}

// Gives 30 slots, 15 for each direction. Both directions use the same names, so only the order
// tells them apart: with the two calls swapped, the name and shape checks would still pass and the
// weights would land in the wrong direction.
std::vector<Slot> LstmSlots(Layers::CLayer& layer) {
  std::vector<Slot> slots;
  AppendLstmSlots(slots, layer.forward);
  AppendLstmSlots(slots, layer.backward);
  return slots;
}

// The parameters of a layer of the given type, in file order; an unknown
// type raises the read error.
std::vector<Slot> SlotsFor(Layers::CLayer& layer, const std::string& type) {
  if (feedForwardLayerTypes.count(type) || type == "linear") return FeedForwardSlots(layer);
  if (type == "BLSTM") return LstmSlots(layer);
  throw std::runtime_error(kReadError);
}

// Formats one size as "(512,)" and two as "(512, 256)".
std::string ShapeText(const std::vector<int64_t>& sizes) {
  if (sizes.size() == 1) return "(" + std::to_string(sizes[0]) + ",)";
  std::string text = "(";
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(sizes[i]);
  }
  return text + ")";
}

// Reads exactly count bytes or throws the read error.
void ReadBytes(std::istream& stream, void* destination, std::streamsize count) {
  // A zero count, as for an empty name, succeeds without touching the stream.
  if (count == 0) return;
  stream.read(static_cast<char*>(destination), count);
  if (!stream || stream.gcount() != count) throw std::runtime_error(kReadError);
}

int32_t ReadInt32(std::istream& stream) {
  int32_t value = 0;
  ReadBytes(stream, &value, sizeof value);
  return value;
}

// The diagnosis goes to the log only, and the exception carries an empty text. ReadBytes does the
// opposite: it logs nothing and throws kReadError.
[[noreturn]] void Fail(const std::shared_ptr<spdlog::logger>& log, const std::string& message) {
  log->critical(message);
  throw std::runtime_error("");
}

}  // namespace

// Creates the layers so that each one's input width fits the output of the one before. For nIn =
// 100, sizes {512, 256}, types {TANH, BLSTM} and nOut = 60, the layers are 100 to 512, 512 to 256
// in each direction, and an output layer from 2 * 256 = 512 to 60. Throws on lists of unequal
// length, an empty list or an unsupported type.
CDeepRecurrentNetwork::CDeepRecurrentNetwork(int nIn_, const std::vector<int>& hiddenLayerSize, int nOut_,
                                             const std::vector<std::string>& hiddenLayerType,
                                             const std::string& hiddenActivation_, const std::string& outputType,
                                             float dropoutRate_, const std::string& optimizer_,
                                             bool rnnBatchTraining_, const std::string& lossFunction_)
    : nIn(nIn_),
      nOut(nOut_),
      hiddenLayerCount(static_cast<int32_t>(hiddenLayerSize.size())),
      dropoutRate(dropoutRate_),
      optimizer(optimizer_),
      lossFunction(lossFunction_),
      rnnBatchTraining(rnnBatchTraining_),
      hiddenActivation(hiddenActivation_),
      hiddenLayerTypes(hiddenLayerType) {
  auto log = GetLogger("NN Init");
  if (hiddenLayerSize.size() != hiddenLayerType.size()) {
    throw std::runtime_error("Assertion failed: hiddenLayerSize.size() == hiddenLayerType.size()");
  }
  // The output layer's input size comes from the last hidden layer.
  if (hiddenLayerSize.empty()) throw std::runtime_error("Assertion failed: !hiddenLayerSize.empty()");

  bool anyFeedForward = false;
  bool anyBlstm = false;
  for (size_t i = 0; i < hiddenLayerSize.size(); ++i) {
    int inputSize = nIn;
    // A BLSTM passes on the outputs of both directions, so the next layer sees twice its
    // configured size.
    if (i > 0) inputSize = hiddenLayerSize[i - 1] * (hiddenLayerType[i - 1] == "BLSTM" ? 2 : 1);
    const int outputSize = hiddenLayerSize[i];
    const std::string& type = hiddenLayerType[i];
    std::shared_ptr<Layers::CLayer> layer;
    if (feedForwardLayerTypes.count(type)) {
      layer = std::make_shared<Layers::CGeneralLayer>(inputSize, outputSize, ToLower(type), dropoutRate);
      anyFeedForward = true;
    } else if (type == "BLSTM") {
      layer = std::make_shared<Gating::CBidirectionalLstm>(inputSize, outputSize, dropoutRate);
      anyBlstm = true;
    } else {
      const std::string message = fmt::format(
          "This hidden layer type: {} is not supported right now!\n Please use one of the following: "
          "TANH, RELU, SIGMOID, BLSTM.\n",
          type);
      log->critical(message);
      throw std::runtime_error(message);
    }
    hiddenLayers.push_back(layer);
    log->info("Initialized {} hidden layer of size {} and dropout rate {}.", type, outputSize, dropoutRate);
  }
  networkType = anyFeedForward && anyBlstm ? "Hybrid BLSTM" : anyBlstm ? "Deep BLSTM" : "DNN";
  log->info("Network type: {}", networkType);

  const int outputInput = hiddenLayerSize.back() * (hiddenLayerType.back() == "BLSTM" ? 2 : 1);
  // Unlike the hidden types, the output type is accepted in any letter case.
  if (ToLower(outputType) != "linear") {
    const std::string message = fmt::format(
        "This output layer type: {} is not supported right now!\n Please use one of the following: LINEAR\n",
        outputType);
    log->critical(message);
    throw std::runtime_error(message);
  }
  outputLayer = std::make_shared<Layers::CLinearLayer>(outputInput, nOut);
}

// Reads magic, version and layer count, then for each layer a parameter count and its parameters:
// name length, name, dimension count, sizes, values. Values go straight into the layers, so an
// exception halfway leaves the network partly overwritten and it must not be used for prediction.
void CDeepRecurrentNetwork::LoadFromFile(std::istream& stream) {
  auto log = GetLogger("DeepRnn");

  char magic[4] = {0, 0, 0, 0};
  // This read is not checked by itself: on a failed or empty stream the magic stays zero and the
  // comparison below reports it. The vfs::File overload relies on this to signal a file it could
  // not read.
  stream.read(magic, sizeof magic);
  if (std::memcmp(magic, "MODL", 4) != 0) Fail(log, "Model file failed magic number check. Wrong file (format)?");

  const int32_t version = ReadInt32(stream);
  if (version != 1) Fail(log, fmt::format("Model file has unsupported format version {}", version));

  const int32_t layerCount = ReadInt32(stream);
  // The file counts the output layer as well, so three hidden layers require a count of 4.
  if (layerCount != hiddenLayerCount + 1) {
    Fail(log, fmt::format("Wrong number of layers: got {}, expected {}", layerCount, hiddenLayerCount + 1));
  }

  for (int32_t i = 0; i < layerCount; ++i) {
    const bool hidden = i < hiddenLayerCount;
    Layers::CLayer& layer = hidden ? *hiddenLayers[i] : *outputLayer;
    const std::vector<Slot> slots = SlotsFor(layer, hidden ? hiddenLayerTypes[i] : "linear");

    const int32_t parameterCount = ReadInt32(stream);
    if (parameterCount != static_cast<int32_t>(slots.size())) {
      Fail(log, fmt::format("Wrong number of parameters in layer no. {}: got {}, expected {}", i, parameterCount,
                            slots.size()));
    }

    for (const Slot& slot : slots) {
      // The length is a single unsigned byte, so a damaged file can ask for a name of at most 255
      // characters.
      uint8_t nameLength = 0;
      ReadBytes(stream, &nameLength, 1);
      std::string name(nameLength, '\0');
      ReadBytes(stream, name.data(), nameLength);
      if (name != slot.name) {
        Fail(log, fmt::format("Unknown parameter name in layer[{}]: got {}, expected {}", i, name, slot.name));
      }

      const int32_t dimensionCount = ReadInt32(stream);
      std::vector<int64_t> got;
      // Any other count leaves the list empty, which can never equal the expected shape, so a
      // damaged count ends in the mismatch message instead of a long loop.
      if (dimensionCount == 1 || dimensionCount == 2) {
        for (int32_t d = 0; d < dimensionCount; ++d) got.push_back(ReadInt32(stream));
      }
      // A vector is expected with one dimension: a bias of 512 values stored as (1, 512) is
      // refused.
      const std::vector<int64_t> expected =
          slot.matrix ? std::vector<int64_t>{slot.matrix->rows(), slot.matrix->cols()}
                      : std::vector<int64_t>{slot.vector->size()};
      if (got != expected) {
        // A dimension count outside 1 and 2 is shown as the bare count.
        const std::string gotText =
            got.empty() ? "(" + std::to_string(dimensionCount) + " dimensions)" : ShapeText(got);
        Fail(log, fmt::format("Shape mismatch in layer[{}], parameter {}: got {}, expected {}", i, name, gotText,
                              ShapeText(expected)));
      }

      // The shape matches storage sized by the network's construction, so
      // nothing read from the file sizes an allocation.
      float* values = slot.matrix ? slot.matrix->data() : slot.vector->data();
      const int64_t count = slot.matrix ? slot.matrix->size() : slot.vector->size();
      // The values are copied as they stand, so the file must hold them in the storage order of
      // the Matrix type.
      ReadBytes(stream, values, static_cast<std::streamsize>(count * sizeof(float)));
      // A damaged file must not load and then synthesise silence.
      for (int64_t k = 0; k < count; ++k) {
        if (!std::isfinite(values[k])) {
          Fail(log, fmt::format("Parameter {} of layer[{}] holds a value that is not a finite number", name, i));
        }
      }
    }
  }
}

// Must mirror the record layout that the stream overload parses; a field added there and not here
// could cut the read short. A layer with a 2 x 3 W and a b of 2 takes 4 + (1 + 1 + 4 + 8 + 24) +
// (1 + 1 + 4 + 4 + 8) = 60 bytes.
int64_t CDeepRecurrentNetwork::FileBytesForShape() {
  int64_t bytes = 12;  // magic, version, layer count
  for (int32_t i = 0; i <= hiddenLayerCount; ++i) {
    const bool hidden = i < hiddenLayerCount;
    Layers::CLayer& layer = hidden ? *hiddenLayers[i] : *outputLayer;
    bytes += 4;  // parameter count
    for (const Slot& slot : SlotsFor(layer, hidden ? hiddenLayerTypes[i] : "linear")) {
      const int64_t count = slot.matrix ? slot.matrix->size() : slot.vector->size();
      bytes += 1 + static_cast<int64_t>(std::strlen(slot.name)) + 4 + (slot.matrix ? 8 : 4) + 4 * count;
    }
  }
  return bytes;
}

// A null file, a failed open or a short read is not reported here: the stream overload gets an
// empty, failed stream and raises the error. The file is closed after a successful open but not
// deleted, so it stays the caller's.
void CDeepRecurrentNetwork::LoadFromFile(vfs::File* file) {
  std::string bytes;
  bool ok = file != nullptr && file->open("rb");
  if (ok) {
    const int64_t size = file->size();
    ok = size >= 0;
    // Bytes after the last layer record are ignored, so no more than this
    // network's records are read: memory stays bounded by the configured
    // shape whatever follows them. The slack lets a damaged last record (a
    // longer name, one more size) be diagnosed as with the whole file.
    constexpr int64_t kDiagnosisSlack = 256;
    const int64_t wanted = std::min(size, FileBytesForShape() + kDiagnosisSlack);
    // Read in pieces, so a size the file does not really hold never sizes
    // the buffer beyond what arrives.
    constexpr int64_t kPiece = 1 << 20;
    while (ok && static_cast<int64_t>(bytes.size()) < wanted) {
      // With 2,500,000 bytes wanted, the pieces are 1,048,576, 1,048,576 and 402,848.
      const int64_t want = std::min<int64_t>(kPiece, wanted - static_cast<int64_t>(bytes.size()));
      const size_t before = bytes.size();
      bytes.resize(before + static_cast<size_t>(want));
      const uint64_t got = file->read(bytes.data() + before, static_cast<uint64_t>(want));
      // Trims the buffer to what arrived; a short piece just leads to another round.
      bytes.resize(before + static_cast<size_t>(std::min<uint64_t>(got, static_cast<uint64_t>(want))));
      // Data ending before the wanted size counts as failure, and the bytes read so far are
      // dropped.
      if (got == 0) ok = false;
    }
    file->close();
  }
  std::istringstream stream(ok ? bytes : std::string());
  if (!ok) stream.setstate(std::ios::failbit);
  LoadFromFile(stream);
}

void CDeepRecurrentNetwork::LoadFromFile(const std::string& path) {
  GetLogger("DeepRnn")->info("Loading model data from {}", path);
  // A disk file of the virtual file system opens close-on-exec.
  vfs::DiskFile file(path.c_str());
  LoadFromFile(&file);
}

// When stop reports true between layers, the input itself comes back as a placeholder, with the
// input's width and not nOut. The output layer gets stop too, so a caller has to ask stop again
// before using the result.
Matrix CDeepRecurrentNetwork::ParameterPrediction(const Matrix& input, const std::function<bool()>& stop) const {
  // Two buffers take turns as layer input and output, so a long stack costs
  // two allocations of fresh memory instead of two per layer.
  Matrix buffers[2];
  const Matrix* current = &input;
  for (size_t i = 0; i < hiddenLayers.size(); ++i) {
    // With three layers, layer 0 writes buffer 0, layer 1 reads it and writes buffer 1, and layer
    // 2 reads that and writes buffer 0 again. A layer thus never reads the buffer it writes, and
    // the caller's input is left unchanged.
    Matrix& next = buffers[i % 2];
    hiddenLayers[i]->EvalInto(*current, next, stop);
    if (stop()) return input;
    current = &next;
  }
  return outputLayer->Eval(*current, stop);
}

}  // namespace Dnn::Models
