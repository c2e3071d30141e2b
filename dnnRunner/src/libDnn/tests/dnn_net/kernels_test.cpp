// Element-wise kernels and the matrix product behind the layers.
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>
#include <omp.h>

#include "Gemm.h"
#include "PMath.h"

namespace {

using PMath::Matrix;
using PMath::RowVector;
namespace cwise = PMath::cwise;

// Stop check for tests that want a kernel to run to its end.
const std::function<bool()> kNeverStop = [] { return false; };

TEST(ElementKernels, ReluGivesPositiveZeroAndPassesNaN) {
  Matrix x(1, 5);
  x << -0.0f, 0.0f, -3.0f, 2.5f, std::numeric_limits<float>::quiet_NaN();
  const Matrix y = cwise::relu(x, kNeverStop);
  // Negative zero compares equal to zero, so the value check alone would accept it; the sign bit
  // has to be tested separately.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(y(0, c), 0.0f) << c;
    EXPECT_FALSE(std::signbit(y(0, c))) << "column " << c << " must be +0";
  }
  EXPECT_EQ(y(0, 3), 2.5f);
  EXPECT_TRUE(std::isnan(y(0, 4)));
}

TEST(ElementKernels, MatrixTanhClampsAtNineAndFollowsTanh) {
  struct Case {
    float input;
    float expected;
  };
  // The expected limits are taken from the kernel itself at plus and minus nine, since its
  // approximation need not equal std::tanh there. An input of 20 must then give the same value as
  // 9.
  Matrix probe(1, 2);
  probe << 9.0f, -9.0f;
  const Matrix atNine = cwise::tanh(probe, kNeverStop);
  const Case cases[] = {{20.0f, atNine(0, 0)}, {-20.0f, atNine(0, 1)}, {9.0f, atNine(0, 0)}, {0.0f, 0.0f}};
  // Each case both in a group of four and in the tail, which divide differently.
  for (const Case& c : cases) {
    // Four columns fill one group, five add a tail of one, and one column is tail only. The float
    // comparison leaves room for the small difference between the two ways of dividing.
    for (int columns : {4, 5, 1}) {
      Matrix x = Matrix::Constant(1, columns, c.input);
      const Matrix y = cwise::tanh(x, kNeverStop);
      for (int i = 0; i < columns; ++i) {
        EXPECT_FLOAT_EQ(y(0, i), c.expected) << "tanh(" << c.input << ") column " << i << " of " << columns;
      }
    }
  }
  EXPECT_EQ(cwise::tanh(Matrix(Matrix::Zero(1, 7)), kNeverStop).cwiseAbs().maxCoeff(), 0.0f);

  // Over the working range the approximation follows tanh closely.
  Matrix sweep(37, 11);
  // The 407 values run from -10 to about 9.95, so both clamped ends are included. Rows of 11
  // columns mix two groups of four with a tail of three.
  for (Eigen::Index i = 0; i < sweep.size(); ++i) sweep.data()[i] = -10.0f + 20.0f * float(i) / float(sweep.size());
  const Matrix y = cwise::tanh(sweep, kNeverStop);
  for (Eigen::Index i = 0; i < sweep.size(); ++i) {
    EXPECT_NEAR(y.data()[i], std::tanh(double(sweep.data()[i])), 2e-6) << sweep.data()[i];
  }
}

// Unlike the matrix tanh, these results must equal the library formula bit for bit, hence
// EXPECT_EQ. Rewriting the sigmoid expression in another order could change the last bit and fail
// the test.
TEST(ElementKernels, RowKernelsUseTheStandardLibrary) {
  RowVector x(6);
  x << -30.0f, -1.5f, -0.0f, 0.25f, 3.0f, 40.0f;
  const RowVector t = cwise::tanh(x, kNeverStop);
  const RowVector s = cwise::sigmoid(x, kNeverStop);
  // Converting the row to a Matrix selects the matrix overload, which must agree exactly with the
  // row version.
  const Matrix sm = cwise::sigmoid(Matrix(x), kNeverStop);
  for (int i = 0; i < x.size(); ++i) {
    EXPECT_EQ(t(i), std::tanh(x(i))) << i;
    EXPECT_EQ(s(i), 1.0f / (std::exp(-x(i)) + 1.0f)) << i;
    EXPECT_EQ(sm(0, i), s(i)) << i;
  }
  // A vector long enough to be split over the worker pool gives the same values.
  RowVector big = RowVector::LinSpaced(100000, -8.0f, 8.0f);
  const RowVector bigS = cwise::sigmoid(big, kNeverStop);
  const RowVector prod = cwise::mul(big, big);
  // Checks 101 samples. The step is a prime number, so the samples do not keep landing on the same
  // position within evenly sized chunks.
  for (Eigen::Index i = 0; i < big.size(); i += 997) {
    EXPECT_EQ(bigS(i), 1.0f / (std::exp(-big(i)) + 1.0f));
    EXPECT_EQ(prod(i), big(i) * big(i));
  }
}

TEST(ElementKernels, MulRefusesVectorsOfDifferentLength) {
  try {
    cwise::mul(RowVector(RowVector::Zero(3)), RowVector(RowVector::Zero(4)));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Failed to multiply incompatible vectors: (3,) vs. (4,).");
  }
  // Two empty vectors have equal lengths, so they are accepted and give an empty result.
  EXPECT_EQ(cwise::mul(RowVector(), RowVector()).size(), 0);
}

TEST(ElementKernels, StopNeverShortensTheResultAndIsAskedOncePerRow) {
  // Without OpenMP cancellation a stop changes nothing: every row is computed.
  Matrix x = Matrix::Random(29, 7);
  // With 64 threads there are more threads than the 29 rows, so some have nothing to do. The call
  // count must stay at one per row in each setting.
  for (int threads : {1, 3, 64}) {
    omp_set_num_threads(threads);
    // Several workers may call the stop check at the same time, so the counter has to be atomic.
    std::atomic<int> calls{0};
    const std::function<bool()> alwaysStop = [&] { ++calls; return true; };
    const Matrix r = cwise::relu(x, alwaysStop);
    EXPECT_EQ(calls.load(), 29) << threads << " threads";
    EXPECT_TRUE(r.isApprox(x.cwiseMax(0.0f))) << threads << " threads";
    calls = 0;
    const Matrix s = cwise::sigmoid(x, alwaysStop);
    EXPECT_EQ(calls.load(), 29);
    // The last element of the last row is the one an early end of the loop would most likely leave
    // unset.
    EXPECT_FLOAT_EQ(s(28, 6), 1.0f / (std::exp(-x(28, 6)) + 1.0f));
  }
  // The thread count is a global setting, so it is put back for the tests that follow.
  omp_set_num_threads(omp_get_num_procs());

  std::atomic<int> calls{0};
  const std::function<bool()> counting = [&] { ++calls; return false; };
  // With no rows the stop check is never asked, yet the result keeps the shape of the input, here
  // four columns.
  EXPECT_EQ(cwise::relu(Matrix(0, 4), counting).cols(), 4);
  EXPECT_EQ(cwise::sigmoid(Matrix(0, 4), counting).rows(), 0);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(cwise::tanh(Matrix(0, 3), counting).cols(), 3);
  EXPECT_EQ(cwise::tanh(RowVector(), counting).size(), 0);

  // The in-place forms give the same values.
  Matrix inPlace = x;
  cwise::reluInPlace(inPlace, counting);
  EXPECT_EQ(inPlace, cwise::relu(x, counting));
  inPlace = x;
  cwise::sigmoidInPlace(inPlace, counting);
  EXPECT_EQ(inPlace, cwise::sigmoid(x, counting));
  // Random values lie between -1 and 1. Scaling them by 12 makes the range reach past the clamp at
  // nine.
  inPlace = 12.0f * x;
  cwise::tanhInPlace(inPlace, counting);
  EXPECT_EQ(inPlace, cwise::tanh(Matrix(12.0f * x), counting));

  // An exception of the stop check reaches the caller instead of ending the process.
  const std::function<bool()> throwing = [] () -> bool { throw std::runtime_error("stop failed"); };
  EXPECT_THROW(cwise::relu(x, throwing), std::runtime_error);
  EXPECT_THROW(cwise::sigmoid(x, std::function<bool()>()), std::bad_function_call);
}

TEST(MatrixProduct, BothBuildsMatchADoubleProduct) {
  struct Case {
    long m, k, n;
    bool bias;
  };
  // The sizes include ones just past a multiple of eight (17, 33, 9), so vector loops have
  // leftovers to handle. With k = 0 every sum is empty and the output is the bias alone; with m =
  // 0 there is no output at all.
  const Case cases[] = {{1, 1, 1, true}, {3, 5, 4, true}, {17, 33, 9, false}, {200, 600, 259, true},
                        {1, 256, 256, false}, {64, 0, 5, true}, {0, 8, 8, true}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const Case& c : cases) {
    std::vector<float> a(c.m * c.k), b(c.k * c.n), bias(c.n);
    for (float& v : a) v = u(random);
    for (float& v : b) v = u(random);
    for (float& v : bias) v = u(random);
    std::vector<double> expected(c.m * c.n);
    for (long i = 0; i < c.m; ++i)
      for (long j = 0; j < c.n; ++j) {
        double s = c.bias ? bias[j] : 0.0;
        for (long q = 0; q < c.k; ++q) s += double(a[i * c.k + q]) * b[q * c.n + j];
        expected[i * c.n + j] = s;
      }
    using Gemm = void (*)(const float*, long, long, const float*, long, const float*, float*);
    std::vector<std::pair<const char*, Gemm>> builds = {{"baseline", &Dnn::Kernels::GemmBiasBaseline},
                                                        {"dispatch", &Dnn::Kernels::GemmBias}};
    // The AVX2 build is called directly only where the processor supports it; elsewhere its
    // instructions would end the process.
    if (Dnn::Kernels::CpuHasAvx2Fma()) builds.push_back({"avx2", &Dnn::Kernels::GemmBiasAvx2});
    for (const auto& [name, gemm] : builds) {
      // The output is filled with 123 first, so a kernel that added to the buffer or skipped an
      // element would fail the comparison.
      std::vector<float> out(c.m * c.n, 123.0f);
      gemm(a.data(), c.m, c.k, b.data(), c.n, c.bias ? bias.data() : nullptr, out.data());
      for (long i = 0; i < c.m * c.n; ++i) {
        // Sums of k terms of size one: allow float rounding relative to sqrt(k).
        const double tolerance = 1e-5 * std::max(1.0, std::sqrt(double(c.k)));
        // For k = 600 the tolerance is about 2.4e-4; for k of 0 or 1 it stays at 1e-5.
        ASSERT_NEAR(out[i], expected[i], tolerance) << name << " " << c.m << "x" << c.k << "x" << c.n << " at " << i;
      }
    }
  }
  EXPECT_EQ(Dnn::Kernels::GemmUsesAvx2(), Dnn::Kernels::CpuHasAvx2Fma());
}

}  // namespace
