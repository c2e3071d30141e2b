#include "Gating.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>

#include <omp.h>

#include "Gemm.h"
#include "PMath.h"

namespace Dnn::Gating {

namespace {

void SizeDirection(Layers::LstmParameters& p, int nIn, int H) {
  for (Matrix* m : {&p.W_xi, &p.W_xf, &p.W_xo, &p.W_xc}) m->resize(nIn, H);
  for (Matrix* m : {&p.W_hi, &p.W_hf, &p.W_ho, &p.W_hc}) m->resize(H, H);
  for (RowVector* v : {&p.b_i, &p.b_f, &p.b_o, &p.b_c, &p.w_ci, &p.w_cf, &p.w_co}) v->resize(H);
}

Matrix Project(const Matrix& x, const Matrix& w) {
  Matrix out(x.rows(), w.cols());
  Kernels::GemmBias(x.data(), x.rows(), x.cols(), w.data(), w.cols(), nullptr, out.data());
  return out;
}

// The input-side products of one direction for all frames, and its four
// recurrent matrices side by side (H x 4H, gates i, f, c, o), so that each
// frame needs one row-times-matrix product instead of four.
struct DirectionInputs {
  Matrix Xi, Xf, Xc, Xo;
  Matrix recurrent;
};

DirectionInputs Prepare(const Matrix& x, const Layers::LstmParameters& p) {
  DirectionInputs in{Project(x, p.W_xi), Project(x, p.W_xf), Project(x, p.W_xc), Project(x, p.W_xo), Matrix()};
  const Eigen::Index H = p.W_hi.rows();
  in.recurrent.resize(H, 4 * H);
  in.recurrent << p.W_hi, p.W_hf, p.W_hc, p.W_ho;
  return in;
}

// Runs one direction over all T frames and writes its h of step t into
// column block [column, column + H) of out, at row t (forward) or T-1-t
// (backward, so that every output row belongs to its own input row).
// Returns false when stopped.
bool RunDirection(const Layers::LstmParameters& p, const DirectionInputs& x, bool reverse, Matrix& out,
                  Eigen::Index column, const std::function<bool()>& stop,
                  const std::atomic<bool>& otherStopped) {
  using PMath::cwise::mul;
  using PMath::cwise::sigmoid;
  using PMath::cwise::tanh;
  const Eigen::Index T = x.Xi.rows();
  const Eigen::Index H = p.W_hi.rows();
  RowVector c = RowVector::Zero(H);
  RowVector hPrevious = RowVector::Zero(H);
  RowVector hW(4 * H);  // hPrevious times the four recurrent matrices
  auto poll = [&] { return otherStopped.load(std::memory_order_relaxed) || stop(); };
  for (Eigen::Index t = 0; t < T; ++t) {
    const Eigen::Index row = reverse ? T - 1 - t : t;
    Kernels::GemmBias(hPrevious.data(), 1, H, x.recurrent.data(), 4 * H, nullptr, hW.data());
    const RowVector i = sigmoid<RowVector>(x.Xi.row(row) + hW.segment(0, H) + mul(p.w_ci, c) + p.b_i, stop);
    if (poll()) return false;
    const RowVector f = sigmoid<RowVector>(x.Xf.row(row) + hW.segment(H, H) + mul(p.w_cf, c) + p.b_f, stop);
    if (poll()) return false;
    // The cell candidate's bias is added after its tanh: that is how the
    // voices' networks were trained.
    const RowVector g = tanh<RowVector>(x.Xc.row(row) + hW.segment(2 * H, H), stop) + p.b_c;
    c = mul(f, c) + mul(i, g);
    if (poll()) return false;
    const RowVector o = sigmoid<RowVector>(x.Xo.row(row) + hW.segment(3 * H, H) + mul(p.w_co, c) + p.b_o, stop);
    if (poll()) return false;
    hPrevious = mul(o, tanh<RowVector>(c, stop));
    out.block(row, column, 1, H) = hPrevious;
    if (poll()) return false;
  }
  return true;
}

}  // namespace

CLstmBase::CLstmBase(int nIn_, int H, float dropoutRate_) : CLayer(nIn_, H, false, dropoutRate_) {
  SizeDirection(forward, nIn_, H);
  SizeDirection(backward, nIn_, H);
}

CLstmBase::~CLstmBase() = default;

Matrix CLstmBase::Eval(const Matrix&, const std::function<bool()>&) const { return Matrix(); }

CVanillaLstm::CVanillaLstm(int nIn_, int H, float dropoutRate_) : CLstmBase(nIn_, H, dropoutRate_) {}

CVanillaLstm::~CVanillaLstm() = default;

CBidirectionalLstm::CBidirectionalLstm(int nIn_, int H, float dropoutRate_)
    : CVanillaLstm(nIn_, H, dropoutRate_) {}

CBidirectionalLstm::~CBidirectionalLstm() = default;

Matrix CBidirectionalLstm::Eval(const Matrix& x, const std::function<bool()>& stop) const {
  if (!stop) throw std::bad_function_call();
  CheckInputColumns(x);
  const Eigen::Index T = x.rows();
  const Eigen::Index H = nOut;

  // Scaling by exactly 1 changes nothing, so the copy is skipped then.
  Matrix scaled;
  if (dropoutRate != 0.0f) scaled = (1.0f - dropoutRate) * x;
  const Matrix& input = dropoutRate != 0.0f ? scaled : x;

  // The input side of every gate for the whole utterance, one large product
  // per gate and direction, on the full worker pool. The backward direction
  // walks the same rows from the end, which equals reversing the input.
  const DirectionInputs forwardX = Prepare(input, forward);
  const DirectionInputs backwardX = Prepare(input, backward);

  Matrix out(T, 2 * H);
  std::atomic<bool> stopped{false};
  std::exception_ptr failure;
  bool completed[2] = {false, false};
  const int threads = std::min(2, omp_get_max_threads());
#pragma omp parallel for schedule(static, 1) num_threads(threads)
  for (int direction = 0; direction < 2; ++direction) {
    try {
      const bool backwardPass = direction == 1;
      completed[direction] =
          RunDirection(backwardPass ? backward : forward, backwardPass ? backwardX : forwardX, backwardPass,
                       out, backwardPass ? H : 0, stop, stopped);
    } catch (...) {
#pragma omp critical(gating_failure)
      if (!failure) failure = std::current_exception();
    }
    if (!completed[direction]) stopped.store(true, std::memory_order_relaxed);
  }
  if (failure) std::rethrow_exception(failure);
  if (!completed[0] || !completed[1]) return Matrix();
  return out;
}

}  // namespace Dnn::Gating
