// Layers of the deep recurrent network: the common base with the parameter
// storage of every layer kind, the linear output layer and the feed-forward
// hidden layer (tanh, relu or sigmoid).
//
// A layer is built with its final shapes, filled once by the weights loader
// (DeepRnn) and then only read: Eval is const and keeps its intermediates
// local, so any number of threads may evaluate one layer at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <Eigen/Core>

namespace Dnn::Layers {

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using RowVector = Eigen::Matrix<float, 1, Eigen::Dynamic, Eigen::RowMajor>;

// Parameters of one direction of an LSTM layer (nIn inputs, H units).
struct LstmParameters {
  Matrix W_xi, W_xf, W_xo, W_xc;  // nIn x H: input weights of the gates and cell candidate
  Matrix W_hi, W_hf, W_ho, W_hc;  // H x H: recurrent weights
  RowVector b_i, b_f, b_o, b_c;   // H: biases
  RowVector w_ci, w_cf, w_co;     // H: peephole weights from the cell state
};

class CLayer {
public:
  // allocate: size W to nIn x nOut and b to nOut (values unset).
  CLayer(int nIn, int nOut, bool allocate, float dropoutRate);
  virtual ~CLayer() = 0;

  // Maps the utterance x (one row per frame, nIn columns) to the layer's
  // output. Throws std::runtime_error when x does not have nIn columns.
  virtual Matrix Eval(const Matrix& x, const std::function<bool()>& stop) const = 0;
  // Eval into a caller's matrix, whose storage is reused when its size fits.
  // out must not be x. Gives the same values as Eval.
  virtual void EvalInto(const Matrix& x, Matrix& out, const std::function<bool()>& stop) const;

  float dropoutRate;
  int32_t nIn;
  int32_t nOut;   // for LSTM layers the hidden size per direction
  Matrix W;       // nIn x nOut (feed-forward and output layers)
  RowVector b;    // nOut
  std::string activation;  // "tanh", "relu" or "sigmoid" in a CGeneralLayer
  LstmParameters forward;   // LSTM layers only
  LstmParameters backward;  // bidirectional LSTM layers only

protected:
  void CheckInputColumns(const Matrix& x) const;
  // out = x * W with b added to every row.
  void AffineInto(const Matrix& x, Matrix& out) const;
};

class CLinearLayer : public CLayer {
public:
  CLinearLayer(int nIn, int nOut);
  ~CLinearLayer() override;
  // x * W + b; the stop check is not used.
  Matrix Eval(const Matrix& x, const std::function<bool()>& stop) const override;
  void EvalInto(const Matrix& x, Matrix& out, const std::function<bool()>& stop) const override;
};

class CGeneralLayer : public CLayer {
public:
  // activation must be exactly "tanh", "relu" or "sigmoid"; any other name is
  // logged (critical, logger "general_layer") and throws std::runtime_error.
  // dropoutRate is not used: feed-forward layers never apply dropout.
  CGeneralLayer(int nIn, int nOut, const std::string& activation, float dropoutRate);
  ~CGeneralLayer() override;
  // activation(x * W + b), with the matrix kernels of PMath::cwise.
  Matrix Eval(const Matrix& x, const std::function<bool()>& stop) const override;
  void EvalInto(const Matrix& x, Matrix& out, const std::function<bool()>& stop) const override;
};

}  // namespace Dnn::Layers
