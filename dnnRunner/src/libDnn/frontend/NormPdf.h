// Gaussian densities for the coarse-coding table of the label normaliser.
#pragma once

#include <cmath>
#include <iostream>
#include <stdexcept>

#include <Eigen/Dense>

namespace Dnn {

// Density of each column of X (d rows, n data points) under the normal
// distribution with mean mu (d entries) and covariance Sigma (d x d).
// Mismatched shapes print a diagnostic line on standard output and throw
// std::invalid_argument with the same text.
template <typename T>
Eigen::Matrix<T, 1, Eigen::Dynamic> normpdf(Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> X,
                                            Eigen::Matrix<T, Eigen::Dynamic, 1> mu,
                                            Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> Sigma) {
  using Matrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const Eigen::Index d = X.rows();
  const Eigen::Index n = X.cols();
  auto refuse = [](const char* text) {
    std::cout << text << std::endl;
    throw std::invalid_argument(text);
  };
  if (mu.size() != d) refuse("[smt::normpdf] mean vector must have same dimensionality as data point vector.");
  if (Sigma.rows() != d || Sigma.cols() != d)
    refuse("[smt::normpdf] covariance matrix must be square and have same dimensionality as data point vector.");

  T c = T(1);
  Matrix A = Matrix::Zero(d, d);
  if (d > 0) {
    Eigen::PartialPivLU<Matrix> lu(Sigma);
    const double det = static_cast<double>(lu.determinant());
    constexpr double kLog2Pi = 1.8378770664093453;
    c = static_cast<T>(std::sqrt(det * std::exp(static_cast<double>(d) * kLog2Pi)));
    A = lu.inverse() / T(-2);
  }
  const Matrix D = X.colwise() - mu;
  const T scale = T(1) / c;
  Eigen::Matrix<T, 1, Eigen::Dynamic> result(n);
  for (Eigen::Index k = 0; k < n; ++k) {
    const T q = d > 0 ? T((D.col(k).transpose() * A * D.col(k)).value()) : T(0);
    result(k) = std::exp(q) * scale;
  }
  return result;
}

// Each dimension with the same mean and variance, no correlation.
template <typename T>
Eigen::Matrix<T, 1, Eigen::Dynamic> normpdf(Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> X,
                                            T mean, T variance) {
  const Eigen::Index d = X.rows();
  Eigen::Matrix<T, Eigen::Dynamic, 1> mu = Eigen::Matrix<T, Eigen::Dynamic, 1>::Constant(d, mean);
  Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> Sigma =
      Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>::Identity(d, d) * variance;
  return normpdf<T>(std::move(X), std::move(mu), std::move(Sigma));
}

}  // namespace Dnn
