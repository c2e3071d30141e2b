// LSTM layers with peephole connections. CBidirectionalLstm, the hidden
// layer type "BLSTM", runs one LSTM forward in time and one, with its own
// parameters, backward, and puts both outputs side by side. CLstmBase sizes
// the parameters; CVanillaLstm, the one-directional kind, is never built by
// the network and evaluates to an empty matrix.
//
// All recurrent state lives inside one Eval call: every utterance starts from
// zero states in both directions.
#pragma once

#include "Layers.h"

namespace Dnn::Gating {

using Layers::Matrix;
using Layers::RowVector;

class CLstmBase : public Layers::CLayer {
public:
  // Sizes the forward and backward parameters for nIn inputs and H units
  // (values unset); W and b of the base stay empty.
  CLstmBase(int nIn, int H, float dropoutRate);
  ~CLstmBase() override;
  // Always an empty (0 x 0) matrix.
  Matrix Eval(const Matrix& x, const std::function<bool()>& stop) const override;
};

class CVanillaLstm : public CLstmBase {
public:
  CVanillaLstm(int nIn, int H, float dropoutRate);
  ~CVanillaLstm() override;
};

class CBidirectionalLstm : public CVanillaLstm {
public:
  CBidirectionalLstm(int nIn, int H, float dropoutRate);
  ~CBidirectionalLstm() override;
  // T x 2H: columns 0..H-1 the forward outputs, H..2H-1 the backward ones,
  // row t of both belonging to input row t. The input is scaled by
  // (1 - dropoutRate) first. Polls stop five times per frame and direction;
  // a stop gives an empty (0 x 0) matrix. The two directions run at the same
  // time on two OpenMP threads when the pool has more than one.
  Matrix Eval(const Matrix& x, const std::function<bool()>& stop) const override;
};

}  // namespace Dnn::Gating
