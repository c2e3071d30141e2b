// Element-wise kernels of the network layers: activations and the
// element-wise product, over float row vectors and row-major matrices.
//
// Every kernel returns a new object of the input's shape and only reads its
// input. The parallel kernels split their work over the OpenMP worker pool
// with the static schedule (rows of a matrix, elements of a row vector; a
// row vector too short to pay for waking the pool runs on the caller's
// thread). The stop check must be safe to call from several threads at once:
// the matrix relu and sigmoid call it once per row on the worker threads;
// a stop never shortens the result unless OpenMP cancellation is enabled
// (OMP_CANCELLATION=true), and the callers discard a stopped result anyway.
#pragma once

#include <functional>

#include <Eigen/Core>

namespace PMath {

using RowVector = Eigen::Matrix<float, 1, Eigen::Dynamic, Eigen::RowMajor>;
using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

namespace cwise {

template <class T>
T tanh(const T& x, const std::function<bool()>& stop);
template <class T>
T sigmoid(const T& x, const std::function<bool()>& stop);
template <class T>
T relu(const T& x, const std::function<bool()>& stop);
// Throws std::runtime_error "Failed to multiply incompatible vectors: (<a>,) vs. (<b>,)."
// when the lengths differ.
template <class T>
T mul(const T& a, const T& b);

// Row vector: tanhf of each element; the stop check is not called.
template <>
RowVector tanh<RowVector>(const RowVector& x, const std::function<bool()>& stop);
// Row vector: 1 / (expf(-x) + 1); the stop check is not called.
template <>
RowVector sigmoid<RowVector>(const RowVector& x, const std::function<bool()>& stop);
template <>
RowVector mul<RowVector>(const RowVector& a, const RowVector& b);

// Matrix: x > 0 ? x : +0 (NaN passes through). Polls stop once per row.
template <>
Matrix relu<Matrix>(const Matrix& x, const std::function<bool()>& stop);
// Matrix: 1 / (expf(-x) + 1). Polls stop once per row.
template <>
Matrix sigmoid<Matrix>(const Matrix& x, const std::function<bool()>& stop);
// Matrix: rational approximation of tanh on [-9, 9] (inputs clamped to it),
// four elements at a time on the caller's thread; the stop check is not called.
template <>
Matrix tanh<Matrix>(const Matrix& x, const std::function<bool()>& stop);

// The matrix kernels above, overwriting their argument: the same values,
// without a new allocation (the network reuses its layer buffers with these).
void tanhInPlace(Matrix& x, const std::function<bool()>& stop);
void reluInPlace(Matrix& x, const std::function<bool()>& stop);
void sigmoidInPlace(Matrix& x, const std::function<bool()>& stop);

}  // namespace cwise
}  // namespace PMath
