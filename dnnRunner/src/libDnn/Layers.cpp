/*
 * Implements the parameter storage and affine step that layer kinds share, and evaluates the
 * linear and feed-forward layers with them. In both, Eval passes a fresh matrix to EvalInto, which
 * checks the input width, computes x W + b and, for the feed-forward layer, applies the activation
 * in place.
 */
#include "Layers.h"

#include <stdexcept>

#include "Definitions.h"
#include "Gemm.h"
#include "PMath.h"

namespace Dnn::Layers {

namespace {

void CheckSizes(int nIn, int nOut) {
  if (nIn < 0 || nOut < 0) {
    throw std::runtime_error("Layer sizes must not be negative: (" + std::to_string(nIn) + ", " +
                             std::to_string(nOut) + ")");
  }
}

}  // namespace

CLayer::CLayer(int nIn_, int nOut_, bool allocate, float dropoutRate_)
    : dropoutRate(dropoutRate_), nIn(nIn_), nOut(nOut_) {
  // Must precede the resizes, so that a negative size is reported with both numbers and never
  // reaches Eigen.
  CheckSizes(nIn_, nOut_);
  if (allocate) {
    W.resize(nIn, nOut);
    b.resize(nOut);
  }
}

CLayer::~CLayer() = default;

// The product kernel gets raw pointers and cannot see the width of x, so a mismatch has to be
// caught before AffineInto.
void CLayer::CheckInputColumns(const Matrix& x) const {
  if (x.cols() != nIn) {
    throw std::runtime_error("Layer input has " + std::to_string(x.cols()) + " columns, expected " +
                             std::to_string(nIn));
  }
}

// Here EvalInto calls Eval, the reverse of the two layers below. A class whose Eval calls EvalInto
// must override both, or they would call each other without end.
void CLayer::EvalInto(const Matrix& x, Matrix& out, const std::function<bool()>& stop) const {
  out = Eval(x, stop);
}

void CLayer::AffineInto(const Matrix& x, Matrix& out) const {
  out.resize(x.rows(), nOut);
  Kernels::GemmBias(x.data(), x.rows(), nIn, W.data(), nOut, b.data(), out.data());
}

CLinearLayer::CLinearLayer(int nIn_, int nOut_) : CLayer(nIn_, nOut_, true, 0.0f) {}

CLinearLayer::~CLinearLayer() = default;

Matrix CLinearLayer::Eval(const Matrix& x, const std::function<bool()>& stop) const {
  Matrix out;
  EvalInto(x, out, stop);
  return out;
}

void CLinearLayer::EvalInto(const Matrix& x, Matrix& out, const std::function<bool()>&) const {
  CheckInputColumns(x);
  AffineInto(x, out);
}

CGeneralLayer::CGeneralLayer(int nIn_, int nOut_, const std::string& activation_, float)
    : CLayer(nIn_, nOut_, true, 0.0f) {
  if (activation_ != "tanh" && activation_ != "relu" && activation_ != "sigmoid") {
    GetLogger("general_layer")
        ->critical("The hidden activation function {} is not supported right now.", activation_);
    throw std::runtime_error("");
  }
  activation = activation_;
}

CGeneralLayer::~CGeneralLayer() = default;

Matrix CGeneralLayer::Eval(const Matrix& x, const std::function<bool()>& stop) const {
  Matrix out;
  EvalInto(x, out, stop);
  return out;
}

void CGeneralLayer::EvalInto(const Matrix& x, Matrix& out, const std::function<bool()>& stop) const {
  // activation is a public field that can change after construction, so the name is checked again
  // before out is touched.
  enum class Kind { Tanh, Relu, Sigmoid } kind;
  if (activation == "tanh") kind = Kind::Tanh;
  else if (activation == "relu") kind = Kind::Relu;
  else if (activation == "sigmoid") kind = Kind::Sigmoid;
  else throw std::runtime_error("invalid activation parameter");

  CheckInputColumns(x);
  // z = x W + b, then the activation over z in place: the same values as the
  // kernels' copying forms.
  AffineInto(x, out);
  // Tanh ignores stop. Relu and sigmoid poll it for rows, so a stop can leave some rows holding
  // plain z.
  switch (kind) {
    case Kind::Tanh: PMath::cwise::tanhInPlace(out, stop); break;
    case Kind::Relu: PMath::cwise::reluInPlace(out, stop); break;
    case Kind::Sigmoid: PMath::cwise::sigmoidInPlace(out, stop); break;
  }
}

}  // namespace Dnn::Layers
