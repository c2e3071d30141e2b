// The network: construction, the weights file reader and its errors, and
// predictions against a double-precision reference.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <omp.h>
#include <vfs/VFSFile.h>

#include "../LogCapture.h"
#include "../ModlWriter.h"
#include "DeepRnn.h"
#include "Gating.h"

namespace {

using Dnn::Models::CDeepRecurrentNetwork;
using Matrix = Dnn::Layers::Matrix;
using modl_fixture::ModlWriter;

// Shared by the tests that want a full run. Prediction code polls this function between steps and
// goes on while it returns false.
const std::function<bool()> kNeverStop = [] { return false; };

// Fixes the arguments these tests never vary, so a case names only its shape, layer types, dropout
// and output type. sizes and types run in parallel, one entry per hidden layer.
CDeepRecurrentNetwork MakeNetwork(int nIn, const std::vector<int>& sizes, const std::vector<std::string>& types,
                                  int nOut, float dropout = 0.0f, const std::string& output = "LINEAR") {
  return CDeepRecurrentNetwork(nIn, sizes, nOut, types, "tanh", output, dropout, "sgd", false, "MMSE");
}

// The network must already have the shape the bytes describe, since loading checks the file
// against it.
void Load(CDeepRecurrentNetwork& net, const std::string& bytes) {
  std::istringstream stream(bytes);
  net.LoadFromFile(stream);
}

// Loads bytes into the network and returns what the loader logged; the load must fail.
std::string LoadError(CDeepRecurrentNetwork& net, const std::string& bytes) {
  // The capture has to exist before the load starts, or the message would be missed. EXPECT_THROW
  // does not end the function, so the text comes back even when the load wrongly succeeds.
  LogCapture log("DeepRnn");
  EXPECT_THROW(Load(net, bytes), std::runtime_error);
  return log.Text();
}

// T is the number of frames (rows) and n the input width. The generator is seeded on each call, so
// equal arguments give the same matrix and two tests can share an input.
Matrix RandomInput(int T, int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Matrix x(T, n);
  for (Eigen::Index i = 0; i < x.size(); ++i) x.data()[i] = u(random);
  return x;
}

// Runs the fixture's own evaluation in double on the same input and compares element by element. A
// failed ASSERT leaves only this helper, so the calling test continues with its next case.
void ExpectMatchesReference(const modl_fixture::Network& spec, const Matrix& got, const Matrix& x,
                            const std::string& what) {
  std::vector<double> in(x.data(), x.data() + x.size());
  const std::vector<double> expected = spec.Evaluate(in, int(x.rows()));
  ASSERT_EQ(got.rows(), x.rows()) << what;
  // With the row count already equal, an equal element count fixes the column count too.
  ASSERT_EQ(got.size(), Eigen::Index(expected.size())) << what;
  for (Eigen::Index i = 0; i < got.size(); ++i) {
    // The tolerance is absolute up to magnitude 1 and relative above it: an expected 0.2 allows
    // 1e-5, an expected 20 allows 2e-4. Float results could not meet a fixed bound on large
    // values.
    ASSERT_NEAR(got.data()[i], expected[i], 1e-5 * std::max(1.0, std::abs(expected[i])))
        << what << " element " << i << " (row " << i / got.cols() << ")";
  }
}

TEST(NetworkConstruction, BuildsLayersAndRefusesUnsupportedTypes) {
  CDeepRecurrentNetwork hybrid = MakeNetwork(600, {1024, 256}, {"TANH", "BLSTM"}, 259);
  EXPECT_EQ(hybrid.networkType, "Hybrid BLSTM");
  // A BLSTM layer joins its two directions, so size 256 hands 2 * 256 = 512 columns to the next
  // layer. Line up any new layer's nIn with this doubled width.
  EXPECT_EQ(hybrid.outputLayer->nIn, 512);
  EXPECT_EQ(hybrid.hiddenLayers[1]->nIn, 1024);
  EXPECT_EQ(MakeNetwork(3, {4, 4}, {"RELU", "SIGMOID"}, 2).networkType, "DNN");
  // The same doubling between hidden layers: 2 cells per direction give 4 inputs to the second
  // BLSTM.
  EXPECT_EQ(MakeNetwork(3, {2, 2}, {"BLSTM", "BLSTM"}, 2).hiddenLayers[1]->nIn, 4);
  EXPECT_EQ(MakeNetwork(3, {2}, {"BLSTM"}, 2).networkType, "Deep BLSTM");
  // The output type is accepted in mixed case, unlike the hidden type, where "tanh" is refused
  // below.
  EXPECT_NO_THROW(MakeNetwork(3, {2}, {"TANH"}, 2, 0.0f, "Linear"));

  struct Case {
    std::vector<std::string> types;
    std::string output;
    std::string logger;
    std::string logged;  // start of the critical line
  };
  // The logger shows which stage refuses. "tanh", "LSTM" and the output type stop at the network's
  // own check, while "SOFTMAX" and "RESU" pass it and are refused by the layer, which reports them
  // in lower case.
  const Case cases[] = {
      {{"tanh"}, "LINEAR", "NN Init", "This hidden layer type: tanh is not supported right now!\n Please use one"},
      {{"LSTM"}, "LINEAR", "NN Init", "This hidden layer type: LSTM is not supported"},
      {{"TANH"}, "SIGMOID", "NN Init", "This output layer type: SIGMOID is not supported right now!\n Please use one of the following: LINEAR\n"},
      {{"SOFTMAX"}, "LINEAR", "general_layer", "The hidden activation function softmax is not supported right now."},
      {{"RESU"}, "LINEAR", "general_layer", "The hidden activation function resu is not supported right now."},
  };
  for (const Case& c : cases) {
    LogCapture log(c.logger);
    EXPECT_THROW(MakeNetwork(3, {2}, c.types, 2, 0.0f, c.output), std::runtime_error) << c.types[0];
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
  }
  try {
    // Two sizes against one type. The two lists must have equal length, and the exception text
    // carries the broken condition itself.
    CDeepRecurrentNetwork(3, {2, 2}, 2, {"TANH"}, "tanh", "LINEAR", 0.0f, "sgd", false, "MMSE");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: hiddenLayerSize.size() == hiddenLayerType.size()");
  }
  // A network needs at least one hidden layer, and a negative layer size is refused as well.
  EXPECT_THROW(MakeNetwork(3, {}, {}, 2), std::runtime_error);
  EXPECT_THROW(MakeNetwork(3, {-4}, {"TANH"}, 2), std::runtime_error);
}

TEST(WeightsFile, LoadErrorsNameTheProblem) {
  // Network: input 4, hidden TANH 3, output 2.
  const modl_fixture::Network spec(4, {3}, {"TANH"}, 2, 1);
  // Only the header is written, so these cases must fail before any layer record is looked at.
  auto header = [](int version, int layers) { return ModlWriter().Header(version, layers).Text(); };
  // Writes a valid header for two layers, then the given parameter count and records, and stops
  // there. The second layer is absent, so the expected error has to arise inside layer 0.
  auto firstLayer = [&](std::vector<modl_fixture::Param> params, int count) {
    ModlWriter w;
    w.Header(1, 2).Int(count);
    for (const auto& p : params) w.Param(p.name, p.sizes, p.values);
    return w.Text();
  };
  // W is stored as inputs by outputs, here (4, 3), and b as a vector of 3. The cases below change
  // one property of these at a time.
  const auto& W = spec.layers[0].params[0];
  const auto& b = spec.layers[0].params[1];
  struct Case {
    std::string name;
    std::string bytes;
    std::string logged;
  };
  const std::string full = spec.File();
  // Each case breaks one thing and keeps what precedes it valid, so the checks are met in file
  // order: magic, version, layer count, parameter count, name, shape. The huge record claims 2^30
  // * 2^30 = 2^60 values and carries none, so it must be refused from its sizes alone.
  const Case cases[] = {
      {"empty", "", "Model file failed magic number check. Wrong file (format)?"},
      {"magic", "MODX" + full.substr(4), "Model file failed magic number check. Wrong file (format)?"},
      {"version", header(2, 2), "Model file has unsupported format version 2"},
      {"layers", header(1, 3), "Wrong number of layers: got 3, expected 2"},
      {"parameters", firstLayer({W}, 1), "Wrong number of parameters in layer no. 0: got 1, expected 2"},
      {"name", firstLayer({{"V", W.sizes, W.values}, b}, 2), "Unknown parameter name in layer[0]: got V, expected W"},
      {"transposed", firstLayer({{"W", {3, 4}, W.values}, b}, 2),
       "Shape mismatch in layer[0], parameter W: got (3, 4), expected (4, 3)"},
      {"vector as matrix", firstLayer({W, {"b", {1, 3}, b.values}}, 2),
       "Shape mismatch in layer[0], parameter b: got (1, 3), expected (3,)"},
      {"three dimensions", firstLayer({{"W", {4, 3, 1}, W.values}, b}, 2),
       "Shape mismatch in layer[0], parameter W: got (3 dimensions), expected (4, 3)"},
      {"huge sizes", firstLayer({{"W", {1 << 30, 1 << 30}, {}}, b}, 2),
       "Shape mismatch in layer[0], parameter W: got (1073741824, 1073741824), expected (4, 3)"},
  };
  for (const Case& c : cases) {
    // A new network per case, so that nothing from a failed load reaches the next one.
    auto net = MakeNetwork(4, {3}, {"TANH"}, 2);
    // Full equality: the loader logs this one line and nothing else.
    EXPECT_EQ(LoadError(net, c.bytes), c.logged + "\n") << c.name;
  }

  // A file cut short anywhere, also inside a value block, fails without a log line.
  for (size_t cut : {size_t(13), size_t(20), full.size() / 2, full.size() - 1}) {
    auto net = MakeNetwork(4, {3}, {"TANH"}, 2);
    try {
      Load(net, full.substr(0, cut));
      FAIL() << "cut at " << cut;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Error while reading model file.") << "cut at " << cut;
    }
  }

  // Bytes after the last layer record are ignored.
  auto net = MakeNetwork(4, {3}, {"TANH"}, 2);
  EXPECT_NO_THROW(Load(net, full + std::string(64, 'x')));
}

TEST(WeightsFile, ReadsThroughTheVirtualFileSystem) {
  const modl_fixture::Network spec(3, {4, 2}, {"TANH", "BLSTM"}, 5, 11);
  std::string bytes = spec.File();
  const Matrix x = RandomInput(6, 3, 5);

  auto net = MakeNetwork(3, {4, 2}, {"TANH", "BLSTM"}, 5);
  vfs::MemFile file("net.modl", bytes.data(), bytes.size());
  net.LoadFromFile(&file);
  ExpectMatchesReference(spec, net.ParameterPrediction(x, kNeverStop), x, "memory file");

  auto missing = MakeNetwork(3, {4, 2}, {"TANH", "BLSTM"}, 5);
  {
    LogCapture log("DeepRnn");
    EXPECT_THROW(missing.LoadFromFile(static_cast<vfs::File*>(nullptr)), std::runtime_error);
    EXPECT_EQ(log.Text(), "Model file failed magic number check. Wrong file (format)?\n");
  }
  {
    LogCapture log("DeepRnn");
    // The path overload ends in the same magic number error as an empty file. Only a part of the
    // text is searched for, which leaves room for other lines in the log.
    EXPECT_THROW(missing.LoadFromFile(std::string(TALVEX_BINARY_DIR) + "/no-such-model.modl"), std::runtime_error);
    EXPECT_NE(log.Text().find("Model file failed magic number check."), std::string::npos);
  }
}

// A weights file whose records are followed by far more bytes than any
// memory holds: the records load, and no more of the file is read than the
// records and a little slack.
TEST(WeightsFile, BytesAfterTheLastLayerRecordAreNotRead) {
  // Serves the real records first and then made-up bytes computed from the position, so a tail of
  // many gigabytes takes no memory. It counts what it hands out, which is how the test sees how
  // far the loader read.
  class TailedFile : public vfs::File {
  public:
    TailedFile(std::string records, int64_t tailBytes)
        : vfs::File("tailed.modl"), records_(std::move(records)), size_(int64_t(records_.size()) + tailBytes) {}
    const char* getType() const override { return "TailedFile"; }
    bool open(const char*) override { return (open_ = true); }
    bool isopen() const override { return open_; }
    bool iseof() const override { return pos_ >= size_; }
    // Seeking always fails, so the loader has to manage with forward reads.
    bool seek(int64_t, int) override { return false; }
    bool flush() override { return true; }
    int64_t getpos() const override { return pos_; }
    // Clamps the request to what is left and returns the shorter count at the end, so pos_ never
    // passes size_ and the subtraction stays non-negative.
    uint64_t read(void* dst, uint64_t bytes) override {
      const uint64_t n = std::min<uint64_t>(bytes, uint64_t(size_ - pos_));
      auto* out = static_cast<char*>(dst);
      for (uint64_t i = 0; i < n; ++i, ++pos_)
        out[i] = pos_ < int64_t(records_.size()) ? records_[size_t(pos_)] : char(pos_ * 131 + 7);
      // Counts bytes from the records and the tail alike, over all calls.
      delivered += n;
      return n;
    }
    uint64_t write(const void*, uint64_t) override { return 0; }
    int64_t size() override { return size_; }
    void close() override { open_ = false; }
    uint64_t delivered = 0;

  private:
    std::string records_;
    int64_t size_;
    int64_t pos_ = 0;
    bool open_ = false;
  };

  const modl_fixture::Network spec(3, {4, 2}, {"TANH", "BLSTM"}, 5, 11);
  const std::string records = spec.File();
  const Matrix x = RandomInput(6, 3, 5);
  // One extra byte is the smallest tail. 64 << 30 is 64 GiB, which a loader that read the file
  // whole would have to hold.
  for (int64_t tail : {int64_t(1), int64_t(64) << 30}) {
    SCOPED_TRACE(tail);
    auto net = MakeNetwork(3, {4, 2}, {"TANH", "BLSTM"}, 5);
    // Asked before anything is loaded: the size follows from the layer shapes alone and must equal
    // the written file to the byte.
    EXPECT_EQ(net.FileBytesForShape(), int64_t(records.size()));
    TailedFile file(records, tail);
    ASSERT_NO_THROW(net.LoadFromFile(&file));
    // The slack of 256 bytes lets the loader ask for a little more than it needs. Reading the tail
    // as well would exceed it at once in the 64 GiB case.
    EXPECT_LE(file.delivered, records.size() + 256);
    ExpectMatchesReference(spec, net.ParameterPrediction(x, kNeverStop), x, "tailed file");
  }
}

TEST(Prediction, MatchesDoublePrecisionReference) {
  struct Case {
    std::string name;
    int nIn;
    std::vector<int> sizes;
    std::vector<std::string> types;
    int nOut;
    float dropout;
    int frames;
  };
  const Case cases[] = {
      {"feed-forward stack", 7, {16, 9, 12}, {"TANH", "RELU", "SIGMOID"}, 5, 0.0f, 23},
      {"hybrid", 3, {4, 2}, {"TANH", "BLSTM"}, 5, 0.0f, 9},
      {"deep BLSTM with dropout", 5, {6, 3}, {"BLSTM", "BLSTM"}, 4, 0.25f, 17},
      {"one frame", 3, {4, 2}, {"TANH", "BLSTM"}, 5, 0.0f, 1},
      {"wide", 40, {300, 64}, {"TANH", "BLSTM"}, 30, 0.0f, 40},
  };
  // The reference does not depend on the thread count, so both settings must meet the same
  // tolerance.
  for (int threads : {1, 4}) {
    // The setting outlives this loop and would reach later tests, so it is put back to the
    // processor count afterwards.
    omp_set_num_threads(threads);
    for (const Case& c : cases) {
      // The dropout rate goes to the reference and to the network separately. The weights file
      // loads into networks of different rates, so a mismatch would show up only as wrong numbers.
      const modl_fixture::Network spec(c.nIn, c.sizes, c.types, c.nOut, 100 + c.nIn, c.dropout);
      auto net = MakeNetwork(c.nIn, c.sizes, c.types, c.nOut, c.dropout);
      Load(net, spec.File());
      const Matrix x = RandomInput(c.frames, c.nIn, 3);
      ExpectMatchesReference(spec, net.ParameterPrediction(x, kNeverStop), x,
                             c.name + " on " + std::to_string(threads) + " threads");
    }
  }
  omp_set_num_threads(omp_get_num_procs());

  // No frames: no step runs, the shape still holds.
  const modl_fixture::Network spec(3, {4, 2}, {"TANH", "BLSTM"}, 5, 1);
  auto net = MakeNetwork(3, {4, 2}, {"TANH", "BLSTM"}, 5);
  Load(net, spec.File());
  const Matrix empty = net.ParameterPrediction(Matrix(0, 3), kNeverStop);
  EXPECT_EQ(empty.rows(), 0);
  EXPECT_EQ(empty.cols(), 5);
  // With no frames the BLSTM layer still reports its width, 2 * 2 = 4 columns. A stopped run
  // differs from this: it returns 0 by 0.
  EXPECT_EQ(net.hiddenLayers[1]->Eval(Matrix(0, 4), kNeverStop).cols(), 4);
  // An input of the wrong width is refused instead of being read out of bounds.
  EXPECT_THROW(net.ParameterPrediction(Matrix::Zero(2, 4), kNeverStop), std::runtime_error);
}

// Both networks hold the same weights. At rate 0.5 the layer scales its input by 0.5, so feeding
// half the input to a layer without dropout must give the same output.
TEST(Prediction, DropoutScalesTheLstmInput) {
  const modl_fixture::Network spec(3, {2}, {"BLSTM"}, 2, 9);
  auto halved = MakeNetwork(3, {2}, {"BLSTM"}, 2, 0.5f);
  auto plain = MakeNetwork(3, {2}, {"BLSTM"}, 2, 0.0f);
  Load(halved, spec.File());
  Load(plain, spec.File());
  const Matrix x = RandomInput(5, 3, 2);
  const Matrix a = halved.hiddenLayers[0]->Eval(x, kNeverStop);
  const Matrix b = plain.hiddenLayers[0]->Eval(Matrix(0.5f * x), kNeverStop);
  EXPECT_TRUE(a.isApprox(b, 1e-6f));
}

TEST(Prediction, StopRequestReturnsTheInputOrAnEmptyLayerResult) {
  const modl_fixture::Network spec(3, {4, 4, 2}, {"TANH", "TANH", "BLSTM"}, 5, 4);
  auto net = MakeNetwork(3, {4, 4, 2}, {"TANH", "TANH", "BLSTM"}, 5);
  Load(net, spec.File());
  const Matrix x = RandomInput(8, 3, 1);

  // Stop seen after the first hidden layer: the input comes back unchanged.
  std::atomic<int> polls{0};
  // True from the first poll on. The count of exactly 1 below shows that the remaining layers are
  // neither run nor polled once a stop is seen.
  const std::function<bool()> stopAfterFirst = [&] { return ++polls >= 1; };
  const Matrix stopped = net.ParameterPrediction(x, stopAfterFirst);
  // A stopped prediction raises no error. Its result is the input, here 3 columns wide where a
  // finished one has 5, so callers must not take it for output.
  EXPECT_EQ(stopped, x);
  EXPECT_EQ(polls.load(), 1);

  // The BLSTM layer stops in its backward pass (the last poll of the last frame).
  for (int threads : {1, 2}) {
    omp_set_num_threads(threads);
    const auto& blstm = net.hiddenLayers[2];
    const Matrix in = RandomInput(8, 4, 6);
    std::atomic<int> count{0};
    // 2 * 5 * 8 = 80 polls, and only the 80th answers true. If the layer polled less often, the
    // stop would never fire and the result would keep its 8 rows. Adjust the five when polls are
    // added to or removed from a frame.
    const int total = 2 * 5 * 8;  // two directions, five polls per frame
    const std::function<bool()> late = [&] { return ++count >= total; };
    const Matrix r = blstm->Eval(in, late);
    EXPECT_EQ(r.rows(), 0) << threads;
    EXPECT_EQ(r.cols(), 0) << threads;
    // A stopped run leaves the layer usable: the next call gives the full width again.
    EXPECT_EQ(blstm->Eval(in, kNeverStop).cols(), 4);
  }
  omp_set_num_threads(omp_get_num_procs());
  // Calling an empty std::function throws bad_function_call, so a caller must pass a real one even
  // when it never wants to stop.
  EXPECT_THROW(net.hiddenLayers[2]->Eval(x.leftCols(3), std::function<bool()>()), std::bad_function_call);
}

TEST(Layers, ShapesAndPlainCases) {
  Dnn::Layers::CGeneralLayer tanhLayer(2, 3, "tanh", 0.7f);
  // The general layer drops the rate it is given: 0.7 goes in and 0 is stored.
  EXPECT_EQ(tanhLayer.dropoutRate, 0.0f);
  // With a zero input the weights have no effect, so each output is the activation of its bias.
  // tanh(0) is exactly 0, hence the exact comparison on the third.
  tanhLayer.W.setConstant(1.0f);
  tanhLayer.b << 0.5f, -0.25f, 0.0f;
  const Matrix zero = tanhLayer.Eval(Matrix::Zero(1, 2), kNeverStop);
  EXPECT_NEAR(zero(0, 0), std::tanh(0.5f), 1e-6f);
  EXPECT_NEAR(zero(0, 1), std::tanh(-0.25f), 1e-6f);
  EXPECT_EQ(zero(0, 2), 0.0f);
  EXPECT_EQ(tanhLayer.Eval(Matrix(0, 2), kNeverStop).cols(), 3);

  Dnn::Layers::CGeneralLayer reluLayer(2, 2, "relu", 0.0f);
  // The values fill W row by row: {1, -1}, {1, -1}. Input (1, 2) gives (3, -3), and relu turns
  // that into (3, 0).
  reluLayer.W << 1.0f, -1.0f, 1.0f, -1.0f;
  reluLayer.b << 0.0f, 0.0f;
  Matrix in(1, 2);
  in << 1.0f, 2.0f;
  const Matrix r = reluLayer.Eval(in, kNeverStop);
  EXPECT_EQ(r(0, 0), 3.0f);
  EXPECT_EQ(r(0, 1), 0.0f);

  Dnn::Layers::CLinearLayer linear(2, 1);
  linear.W << 2.0f, 3.0f;
  linear.b << 1.0f;
  const std::function<bool()> alwaysStop = [] { return true; };
  // 1 * 2 + 2 * 3 + 1 = 9. The linear layer finishes its result even though the stop function
  // always says stop.
  EXPECT_EQ(linear.Eval(in, alwaysStop)(0, 0), 9.0f);

  LogCapture log("general_layer");
  // The layer itself takes lower-case names only, while the network's type list is written in
  // upper case.
  EXPECT_THROW(Dnn::Layers::CGeneralLayer(2, 2, "TANH", 0.0f), std::runtime_error);
  EXPECT_EQ(log.Text(), "The hidden activation function TANH is not supported right now.\n");

  Dnn::Gating::CVanillaLstm vanilla(3, 2, 0.0f);
  // Evaluating this layer yields no values. The checks after it cover the shapes in both
  // directions: W_hc has a row per cell (2), W_xo a row per input (3), and the inherited-looking W
  // stays empty.
  EXPECT_EQ(vanilla.Eval(Matrix::Zero(4, 3), kNeverStop).size(), 0);
  EXPECT_EQ(vanilla.forward.W_hc.rows(), 2);
  EXPECT_EQ(vanilla.backward.W_xo.rows(), 3);
  EXPECT_EQ(vanilla.W.size(), 0);
}

}  // namespace
