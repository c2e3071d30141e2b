// Double-precision FFT plans of the PARAVOC synthesis: complex to complex,
// real to half-complex and half-complex to real, none normalised.
//
// Basic usage:
//   std::vector<double> in(n); std::vector<fft_complex> out(n / 2 + 1);
//   fft_plan plan = fft_plan_dft_r2c_1d(n, in.data(), out.data(), 3);
//   ... fill in ...; fft_execute(plan);     // as often as needed
//   fft_destroy_plan(plan);                 // once per created plan
//
// Signs: the complex forward transform (sign 1) and the real-to-half-complex
// transform use e^(+2 pi i jk/n); the complex backward transform (any other
// sign) and the half-complex-to-real transform use e^(-2 pi i jk/n). So
// half-complex-to-real of real-to-half-complex of x is n * x.
// Lengths are powers of two of at least 2 (1 for complex plans). The plan
// borrows its buffers; input and output may be the same memory. A plan (and
// its copies) must not execute on two threads at once; distinct plans may.
// Plan creation raises std::bad_alloc / std::bad_array_new_length.
#pragma once

#include <cstdint>

struct fft_complex {
  double re;
  double im;
};

struct fft_plan {
  int32_t n;                 // transform length in points
  int32_t sign;              // 1 forward; any other value backward
  uint32_t flags;            // stored, never read
  fft_complex* complex_in;   // complex and half-complex-to-real plans
  double* real_in;           // real-to-half-complex plans
  fft_complex* complex_out;  // complex and real-to-half-complex plans
  double* real_out;          // half-complex-to-real plans
  double* work;              // owned: 2n doubles (complex plans) or n doubles (real plans)
  int32_t* ip;               // owned: bit-reversal permutation of the inner complex transform
  double* w;                 // owned: twiddle tables
};

// Complex plan of n points from in to out (n complex values each).
fft_plan fft_plan_dft_1d(int n, fft_complex* in, fft_complex* out, int sign, unsigned flags);
// Real-to-half-complex plan: n reals in, bins 0..n/2 out (imaginary parts of
// bins 0 and n/2 written as 0).
fft_plan fft_plan_dft_r2c_1d(int n, double* in, fft_complex* out, unsigned flags);
// Half-complex-to-real plan: bins 0..n/2 in (imaginary parts of bins 0 and n/2
// ignored), n reals out.
fft_plan fft_plan_dft_c2r_1d(int n, fft_complex* in, double* out, unsigned flags);
// Runs the plan's transform on its buffers; writes only work and the output.
void fft_execute(fft_plan plan);
// Frees the plan's owned arrays; the buffers are not touched.
void fft_destroy_plan(fft_plan plan);
