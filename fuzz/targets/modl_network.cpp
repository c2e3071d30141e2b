// "MODL" network files: load into a small feed-forward + BLSTM network and,
// when the load succeeds, run it over a few frames.
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "DeepRnn.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    Dnn::Models::CDeepRecurrentNetwork network(4, {3, 2}, 2, {"TANH", "BLSTM"}, "tanh", "linear", 0.0f, "sgd",
                                               false, "mse");
    std::istringstream stream(talvex_fuzz::bytes(data, size));
    network.LoadFromFile(stream);
    Dnn::Models::Matrix input = Dnn::Models::Matrix::Constant(3, 4, 0.5f);
    network.ParameterPrediction(input, [] { return false; });
  } catch (const std::exception&) {
  }
  return 0;
}
