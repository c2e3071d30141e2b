// Mel-cepstral conversion routines of the speech signal toolkit: conversions
// between mel-generalised cepstra, cepstra, MLSA filter coefficients,
// autocorrelations and spectra, with the radix-2 FFT they rest on.
//
// Basic usage (spectrum of one mel-cepstral frame):
//   mgc2sp_context context = {};                        // zero-filled, no buffer yet
//   std::vector<double> x(flng), y(flng);
//   mgc2sp(context, mgc, m, alpha, 0.0, x.data(), y.data(), flng);   // any number of frames
//   mgc2sp_release(context);                           // frees the four buffers
//
// Orders are one less than the number of coefficients (order m: c[0..m]).
// All arrays are the caller's; no routine keeps a pointer to one after it
// returns. Routines that need work storage keep it in a context owned by the
// caller, which only grows; distinct contexts may be used on different threads
// at the same time. The only process-wide state is the FFT sine table, which
// is built and grown under a mutex; a table that a transform may still read is
// never freed before the process ends.
// Allocation failures write "Cannot allocate memory!" to standard error and
// raise std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>

struct c2acr_context {
  double* work;      // 2*size doubles: real parts of the FFT work
  double* workImag;  // work + size: imaginary parts
  int32_t size;      // FFT length served
};

struct freqt_context {
  double* previous;  // 2*(size+1) doubles: coefficients of the previous step
  double* current;   // previous + size + 1: coefficients being built
  int32_t size;      // output order served
};

struct gc2gc_context {
  double* copy;  // size+1 doubles: copy of the input cepstrum
  int32_t size;  // input order served
};

struct mgc2mgc_context {
  double* copy;  // size+1 doubles: copy of the input when no warping is needed
  int32_t size;  // input order served
  gc2gc_context gamma;
  freqt_context warp;
};

struct mgc2sp_context {
  double* cepstrum;  // size/2+1 doubles: plain cepstrum of the current frame
  int32_t size;      // FFT length served
  mgc2mgc_context conversion;
};

// Free a context's buffers (with free) and zero it; the context may be reused.
void c2acr_release(c2acr_context& context);
void freqt_release(freqt_context& context);
void gc2gc_release(gc2gc_context& context);
void mgc2mgc_release(mgc2mgc_context& context);
void mgc2sp_release(mgc2sp_context& context);

// MLSA filter coefficients b[0..m] to mel-cepstrum mc[0..m]; in place allowed.
void b2mc(double* b, double* mc, int m, double a);
// Mel-cepstrum mc[0..m] to MLSA filter coefficients b[0..m]; in place allowed.
void mc2b(double* mc, double* b, int m, double a);
// Autocorrelation r[0..m2] of the minimum-phase system with cepstrum c[0..m1],
// through FFTs of length flng (m1 < flng; flng a power of two of at least 8).
void c2acr(c2acr_context& context, double* c, int m1, double* r, int m2, int flng);
// All-pass frequency warping by a of c1[0..m1] into c2[0..m2]; c1 may be c2.
void freqt(freqt_context& context, double* c1, int m1, double* c2, int m2, double a);
// Mel-generalised cepstrum mgc[0..m] (warping a, gamma g) to the log spectrum
// of flng bins: x the natural-log amplitude, y the phase; both hold flng values.
void mgc2sp(mgc2sp_context& context, double* mgc, int m, double a, double g, double* x, double* y,
            int flng);
// Mel-generalised cepstrum (a1, g1, order m1) to (a2, g2, order m2).
void mgc2mgc(mgc2mgc_context& context, double* c1, int m1, double a1, double g1, double* c2,
             int m2, double a2, double g2);
// Generalised cepstrum of gamma g1, order m1 to gamma g2, order m2; c1 may be c2.
void gc2gc(gc2gc_context& context, double* c1, int m1, double g1, double* c2, int m2, double g2);
// Gain normalisation of a generalised cepstrum, and its inverse; in place allowed.
void gnorm(double* c1, double* c2, int m, double g);
void ignorm(double* c1, double* c2, int m, double g);
// Cepstrum c[0..m] to the complex log spectrum of l bins (x real, y imaginary).
void c2sp(double* c, int m, double* x, double* y, int l);

// FFT of m real samples in x; afterwards x and y hold the real and imaginary
// parts of all m bins. Returns 0, or -1 when the inner fft rejects m/2.
int fftr(double* x, double* y, int m);
// In-place complex FFT of m points, X[k] = sum x[n] e^(-j 2 pi k n / m), not
// scaled. Returns 0, or -1 (with a message on standard error, x and y
// untouched) when m is not a power of two of at least 4.
int fft(double* x, double* y, int m);

// Zero size*n bytes at p.
void fillz(void* p, size_t size, int n);
// Copy size*n bytes from `from` to `to`; the ranges may overlap.
void movem(void* from, void* to, size_t size, int n);
// n*size zeroed bytes from the heap (free with free); raises std::bad_alloc.
void* getmem(size_t n, size_t size);
// n zeroed doubles from the heap (free with free); raises std::bad_alloc.
double* dgetmem(int n);
