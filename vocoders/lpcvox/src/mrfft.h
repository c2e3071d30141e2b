#pragma once
// Mixed-radix complex FFT for lengths whose prime factors are 2, 3 and 5.
// The forward transform scales by 1/N, the inverse does not; both are out of
// place with input and output in natural order. A plan is read-only after
// creation, so several threads may transform with one plan at once.
#include <cstddef>
#include <cstdint>

struct mrfft_cpx {
  float r;
  float i;
};

constexpr int MRFFT_MAX_FACTORS = 8;

struct mrfft_state {
  int32_t fft_size;
  float scale;                        // 1/N, applied by the forward transform
  int32_t shift;                      // -1: owns its twiddles; else borrowed from a plan of N * 2^shift
  int16_t factors[2 * MRFFT_MAX_FACTORS];  // (radix, stage length) pairs in stage order
  const int16_t* bitrev;              // input index -> output position; owned
  const mrfft_cpx* twiddles;          // owned when shift is -1
  void* arch_state;                   // unused slot for processor-specific state
};

// Creates a plan of length nfft. With memory_size null the record comes from
// the heap (release with lpc__mrfft_free). With memory_size given, the record
// is built in `memory` when it is large enough; otherwise *memory_size is set
// to the size needed and null returned. `base` lends its twiddles when its
// length is nfft * 2^k. Returns null on any failure (factor above 5, no
// memory, unsuitable base). `arch` is ignored.
mrfft_state* lpc__mrfft_alloc_twiddles(int nfft, void* memory, size_t* memory_size, const mrfft_state* base, int arch);
mrfft_state* lpc__mrfft_alloc(int nfft, void* memory, size_t* memory_size, int arch);
void lpc__mrfft_free(const mrfft_state* st, int arch);
// out[k] = 1/N sum_n in[n] e^(-2 pi i k n / N); in and out distinct.
void lpc__mrfft_c(const mrfft_state* st, const mrfft_cpx* in, mrfft_cpx* out);
// out[n] = sum_k in[k] e^(+2 pi i k n / N); in and out distinct.
void lpc__mrfft_inverse_c(const mrfft_state* st, const mrfft_cpx* in, mrfft_cpx* out);
// The butterfly passes, in place, over data already in bit-reversed order.
void lpc__mrfft_impl(const mrfft_state* st, mrfft_cpx* data);
int lpc__mrfft_alloc_arch_c(mrfft_state* st);
void lpc__mrfft_free_arch_c(mrfft_state* st);
