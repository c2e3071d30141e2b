/*
 * Builds the plan for a mixed-radix FFT and runs it. Plan creation splits the length into radix
 * stages, then fills the twiddle table (or borrows one) and the permutation table derived from
 * those stages. A transform scatters its input through the permutation and then runs the butterfly
 * passes in place from the last stored stage back to the first. The inverse reuses the same passes
 * by conjugating the data before and after them. The passes trust the stage list, so factorise
 * decides which lengths and stage shapes they ever meet.
 */
#include "mrfft.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

mrfft_cpx mul(mrfft_cpx a, mrfft_cpx b) { return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r}; }
mrfft_cpx add(mrfft_cpx a, mrfft_cpx b) { return {a.r + b.r, a.i + b.i}; }
mrfft_cpx sub(mrfft_cpx a, mrfft_cpx b) { return {a.r - b.r, a.i - b.i}; }
mrfft_cpx scaled(mrfft_cpx a, float k) { return {a.r * k, a.i * k}; }
// Multiplication by -i and +i.
mrfft_cpx mulMinusI(mrfft_cpx a) { return {a.i, -a.r}; }
mrfft_cpx mulPlusI(mrfft_cpx a) { return {-a.i, a.r}; }

// Splits n into stages, radix-4 stages last. Returns false when a prime
// factor above 5 remains.
bool factorise(int n, int16_t* factors) {
  // Radices are tried in the order 4, 2, 3, 5. For n = 60 this finds 4, 3, 5, which is stored
  // reversed as the pairs (5, 12), (3, 4), (4, 1).
  int p = 4;
  int stages = 0;
  int radix[MRFFT_MAX_FACTORS * 4];
  const int nfft = n;
  do {
    while (n % p) {
      switch (p) {
        case 4: p = 2; break;
        case 2: p = 3; break;
        default: p += 2; break;
      }
      // Once p squared exceeds what is left, the rest has no smaller factor and becomes the radix
      // itself. A length of 1 ends here with p = 1, giving the single identity stage (1, 1).
      if (p > 32000 || static_cast<int64_t>(p) * p > n) p = n;
    }
    n /= p;
    if (p > 5) return false;
    if (stages >= 7) return false;  // the butterfly passes handle seven stages
    // A 2 found after two or more 4s swaps places with the second radix, because butterfly2
    // handles only stage lengths 1 and 4. For n = 32 the radices 4, 4, 2 become 4, 2, 4 and are
    // stored as (4, 8), (2, 4), (4, 1).
    if (p == 2 && stages > 1) {
      radix[stages] = 4;
      radix[1] = 2;
    } else {
      radix[stages] = p;
    }
    stages++;
  } while (n > 1);
  int length = nfft;
  for (int s = 0; s < stages; s++) {
    // Reading the radices backwards makes every stage length the product of the radices still to
    // come, so the last pair ends with length 1, which the table builder and lpc__mrfft_impl use
    // as their stop mark.
    const int r = radix[stages - 1 - s];
    length /= r;
    factors[2 * s] = static_cast<int16_t>(r);
    factors[2 * s + 1] = static_cast<int16_t>(length);
  }
  for (int s = stages; s < MRFFT_MAX_FACTORS; s++) factors[2 * s] = factors[2 * s + 1] = 0;
  return true;
}

}  // namespace

// Fills the bit-reverse table for the stage at `factors` and all later ones.
static void compute_bitrev_table(int first, int16_t* table, size_t stride, int inStride, const int16_t* factors,
                                 const mrfft_state* st) {
  const int p = factors[0];
  const int m = factors[1];
  if (m == 1) {
    for (int j = 0; j < p; j++) table[j * stride * inStride] = static_cast<int16_t>(first + j);
  } else {
    // Inputs that are p apart belong to the same sub-transform, so the stride grows by p while the
    // output block shrinks to m. For n = 8 with stages (2, 4), (4, 1) the table is 0, 4, 1, 5, 2,
    // 6, 3, 7: input 1 goes to position 4.
    for (int j = 0; j < p; j++)
      compute_bitrev_table(first + j * m, table + j * stride * inStride, stride * p, inStride, factors + 2, st);
  }
}

mrfft_state* lpc__mrfft_alloc_twiddles(int nfft, void* memory, size_t* memory_size, const mrfft_state* base,
                                       int arch) {
  if (nfft < 1 || nfft > 32767) return nullptr;  // bit-reverse entries are 16-bit
  mrfft_state* st = nullptr;
  bool ownsRecord = false;
  if (!memory_size) {
    st = static_cast<mrfft_state*>(std::calloc(1, sizeof(mrfft_state)));
    ownsRecord = true;
  } else {
    if (!memory || *memory_size < sizeof(mrfft_state)) {
      *memory_size = sizeof(mrfft_state);
      return nullptr;
    }
    // Placement new needs `memory` aligned for mrfft_state. Only the record lives there; the
    // permutation and any owned twiddles still come from the heap.
    st = new (memory) mrfft_state{};
    *memory_size = sizeof(mrfft_state);
  }
  if (!st) return nullptr;
  st->fft_size = nfft;
  st->scale = 1.0f / static_cast<float>(nfft);
  st->arch_state = nullptr;
  mrfft_cpx* ownTwiddles = nullptr;
  // Shared exit for later failures. It captures by reference, so it sees allocations made after
  // this point, and ownTwiddles stays null for a borrowed table, which keeps the base's twiddles
  // from being freed.
  auto fail = [&]() -> mrfft_state* {
    std::free(ownTwiddles);
    std::free(const_cast<int16_t*>(st->bitrev));
    if (ownsRecord) std::free(st);
    return nullptr;
  };
  st->bitrev = nullptr;
  if (!base) {
    ownTwiddles = static_cast<mrfft_cpx*>(std::malloc(sizeof(mrfft_cpx) * nfft));
    if (!ownTwiddles) return fail();
    const double pi = 3.14159265358979323846;
    for (int j = 0; j < nfft; j++) {
      // Entry j is e^(-2 pi i j / nfft), computed in double so that rounding to float happens only
      // once.
      const double phase = (-2.0 * pi / nfft) * j;
      ownTwiddles[j].r = static_cast<float>(std::cos(phase));
      ownTwiddles[j].i = static_cast<float>(std::sin(phase));
    }
    st->twiddles = ownTwiddles;
    st->shift = -1;
  } else {
    st->twiddles = base->twiddles;
    st->shift = -1;
    // Looks for k with nfft * 2^k equal to the base length: 60 against 480 gives 3. An equal
    // length gives 0, which still means borrowed. The base's table must span its own fft_size (its
    // shift is -1 or 0), and the base must outlive this plan.
    for (int k = 0; k < 32; k++) {
      if (static_cast<int64_t>(nfft) << k == base->fft_size) {
        st->shift = k;
        break;
      }
      if (static_cast<int64_t>(nfft) << k > base->fft_size) break;
    }
    if (st->shift < 0) return fail();
  }
  if (!factorise(nfft, st->factors)) return fail();
  int16_t* bitrev = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * nfft));
  if (!bitrev) return fail();
  st->bitrev = bitrev;
  compute_bitrev_table(0, bitrev, 1, 1, st->factors, st);
  return st;
}

mrfft_state* lpc__mrfft_alloc(int nfft, void* memory, size_t* memory_size, int arch) {
  return lpc__mrfft_alloc_twiddles(nfft, memory, memory_size, nullptr, arch);
}

void lpc__mrfft_free(const mrfft_state* st, int arch) {
  if (!st) return;
  std::free(const_cast<int16_t*>(st->bitrev));
  // A shift of 0 or more means another plan owns the twiddles, so they are left alone. The record
  // itself is freed last, which makes this function fit only for records taken from the heap.
  if (st->shift < 0) std::free(const_cast<mrfft_cpx*>(st->twiddles));
  std::free(const_cast<mrfft_state*>(st));
}

int lpc__mrfft_alloc_arch_c(mrfft_state*) { return 0; }
void lpc__mrfft_free_arch_c(mrfft_state*) {}

namespace {

void butterfly2(mrfft_cpx* out, int m, int groups) {
  if (m == 1) {
    for (int g = 0; g < groups; g++, out += 2) {
      const mrfft_cpx t = out[1];
      out[1] = sub(out[0], t);
      out[0] = add(out[0], t);
    }
    return;
  }
  // The factorisation gives radix 2 only with stage length 1 or 4; the four
  // twiddles of a group of eight are fixed.
  const float tw = 0.7071067812f;
  for (int g = 0; g < groups; g++, out += 8) {
    mrfft_cpx* a = out;
    mrfft_cpx* b = out + 4;
    mrfft_cpx t = b[0];
    b[0] = sub(a[0], t);
    a[0] = add(a[0], t);
    t = {(b[1].r + b[1].i) * tw, (b[1].i - b[1].r) * tw};  // * (1 - i) / sqrt 2
    b[1] = sub(a[1], t);
    a[1] = add(a[1], t);
    t = {b[2].i, -b[2].r};  // * -i
    b[2] = sub(a[2], t);
    a[2] = add(a[2], t);
    t = {(b[3].i - b[3].r) * tw, -(b[3].i + b[3].r) * tw};  // * (-1 - i) / sqrt 2
    b[3] = sub(a[3], t);
    a[3] = add(a[3], t);
  }
}

void butterfly3(mrfft_cpx* out, int step, const mrfft_state* st, int m, int groups, int groupSpacing) {
  const mrfft_cpx* tw = st->twiddles;
  // step * m is a third of the twiddle table: for n = 60, stage (3, 4) has step 5, and entry 20 is
  // e^(-2 pi i / 3), with imaginary part about -0.866.
  const float epi3 = tw[static_cast<size_t>(step) * m].i;  // imaginary part of e^(-2 pi i / 3)
  for (int g = 0; g < groups; g++) {
    mrfft_cpx* f = out + g * groupSpacing;
    for (int u = 0; u < m; u++, f++) {
      const mrfft_cpx s1 = mul(f[m], tw[static_cast<size_t>(u) * step]);
      const mrfft_cpx s2 = mul(f[2 * m], tw[static_cast<size_t>(2 * u) * step]);
      const mrfft_cpx s3 = add(s1, s2);
      const mrfft_cpx s0 = scaled(sub(s1, s2), epi3);
      // The real part of both complex cube roots of one is -1/2, so the two outer outputs share
      // this midpoint and differ only in the sign of i * s0.
      const mrfft_cpx mid = {f[0].r - 0.5f * s3.r, f[0].i - 0.5f * s3.i};
      f[0] = add(f[0], s3);
      f[2 * m] = {mid.r + s0.i, mid.i - s0.r};
      f[m] = {mid.r - s0.i, mid.i + s0.r};
    }
  }
}

void butterfly4(mrfft_cpx* out, int step, const mrfft_state* st, int m, int groups, int groupSpacing) {
  const mrfft_cpx* tw = st->twiddles;
  // With stage length 1 all twiddles are 1, so the multiplications drop out. Input 0, 1, 0, 0
  // gives 1, -i, -1, i.
  if (m == 1) {
    for (int g = 0; g < groups; g++, out += 4) {
      const mrfft_cpx a = out[0], b = out[1], c = out[2], d = out[3];
      const mrfft_cpx ac = add(a, c), amc = sub(a, c), bd = add(b, d), bmd = sub(b, d);
      out[0] = add(ac, bd);
      out[2] = sub(ac, bd);
      out[1] = add(amc, mulMinusI(bmd));
      out[3] = add(amc, mulPlusI(bmd));
    }
    return;
  }
  for (int g = 0; g < groups; g++) {
    mrfft_cpx* f = out + g * groupSpacing;
    for (int u = 0; u < m; u++, f++) {
      const mrfft_cpx a = f[0];
      const mrfft_cpx b = mul(f[m], tw[static_cast<size_t>(u) * step]);
      const mrfft_cpx c = mul(f[2 * m], tw[static_cast<size_t>(2 * u) * step]);
      const mrfft_cpx d = mul(f[3 * m], tw[static_cast<size_t>(3 * u) * step]);
      const mrfft_cpx ac = add(a, c), amc = sub(a, c), bd = add(b, d), bmd = sub(b, d);
      f[0] = add(ac, bd);
      f[2 * m] = sub(ac, bd);
      f[m] = add(amc, mulMinusI(bmd));
      f[3 * m] = add(amc, mulPlusI(bmd));
    }
  }
}

void butterfly5(mrfft_cpx* out, int step, const mrfft_state* st, int m, int groups, int groupSpacing) {
  const mrfft_cpx* tw = st->twiddles;
  const mrfft_cpx ya = tw[static_cast<size_t>(step) * m];      // e^(-2 pi i / 5)
  const mrfft_cpx yb = tw[static_cast<size_t>(step) * 2 * m];  // e^(-4 pi i / 5)
  for (int g = 0; g < groups; g++) {
    mrfft_cpx* f = out + g * groupSpacing;
    for (int u = 0; u < m; u++, f++) {
      const mrfft_cpx y0 = f[0];
      const mrfft_cpx y1 = mul(f[m], tw[static_cast<size_t>(u) * step]);
      const mrfft_cpx y2 = mul(f[2 * m], tw[static_cast<size_t>(2 * u) * step]);
      const mrfft_cpx y3 = mul(f[3 * m], tw[static_cast<size_t>(3 * u) * step]);
      const mrfft_cpx y4 = mul(f[4 * m], tw[static_cast<size_t>(4 * u) * step]);
      const mrfft_cpx s14 = add(y1, y4), d14 = sub(y1, y4), s23 = add(y2, y3), d23 = sub(y2, y3);
      f[0] = add(y0, add(s14, s23));
      // Pairing inputs 1 with 4 and 2 with 3 lets conjugate twiddles share work: the sums take the
      // cosines and the differences the sines. Outputs 1 and 4 are then c1 plus and minus i * t1;
      // outputs 2 and 3 follow likewise from c2 and t2.
      const mrfft_cpx c1 = {y0.r + s14.r * ya.r + s23.r * yb.r, y0.i + s14.i * ya.r + s23.i * yb.r};
      const mrfft_cpx t1 = {d14.r * ya.i + d23.r * yb.i, d14.i * ya.i + d23.i * yb.i};
      f[m] = add(c1, mulPlusI(t1));
      f[4 * m] = sub(c1, mulPlusI(t1));
      const mrfft_cpx c2 = {y0.r + s14.r * yb.r + s23.r * ya.r, y0.i + s14.i * yb.r + s23.i * ya.r};
      const mrfft_cpx t2 = {d14.r * yb.i - d23.r * ya.i, d14.i * yb.i - d23.i * ya.i};
      f[2 * m] = add(c2, mulPlusI(t2));
      f[3 * m] = sub(c2, mulPlusI(t2));
    }
  }
}

}  // namespace

void lpc__mrfft_impl(const mrfft_state* st, mrfft_cpx* data) {
  int strides[8];
  strides[0] = 1;
  int last = 0;
  do {
    const int p = st->factors[2 * last];
    const int m = st->factors[2 * last + 1];
    // strides[s] is the product of the radices before stage s, which is also its number of groups.
    // For n = 60 the strides are 1, 5, 15.
    strides[last + 1] = strides[last] * p;
    last++;
    if (m == 1) break;
  } while (last < 7);
  // A borrowed table is 2^shift times finer than this length needs, so its indices are spread by
  // that factor.
  const int shiftFactor = st->shift > 0 ? 1 << st->shift : 1;
  // The last stage has length 1 and forms the smallest transforms; earlier stages combine their
  // results, so this order cannot be reversed.
  for (int s = last - 1; s >= 0; s--) {
    const int p = st->factors[2 * s];
    const int m = st->factors[2 * s + 1];
    const int step = strides[s] * shiftFactor;
    switch (p) {
      case 2: butterfly2(data, m, strides[s]); break;
      case 3: butterfly3(data, step, st, m, strides[s], p * m); break;
      case 4: butterfly4(data, step, st, m, strides[s], p * m); break;
      case 5: butterfly5(data, step, st, m, strides[s], p * m); break;
      default: break;  // radix 1: identity
    }
  }
}

void lpc__mrfft_c(const mrfft_state* st, const mrfft_cpx* in, mrfft_cpx* out) {
  const float scale = st->scale;
  // Writes are scattered, so sharing one buffer would overwrite inputs not yet read. Scaling here
  // means a forward and an inverse transform together restore the input.
  for (int i = 0; i < st->fft_size; i++) out[st->bitrev[i]] = {scale * in[i].r, scale * in[i].i};
  lpc__mrfft_impl(st, out);
}

void lpc__mrfft_inverse_c(const mrfft_state* st, const mrfft_cpx* in, mrfft_cpx* out) {
  const int n = st->fft_size;
  for (int i = 0; i < n; i++) out[st->bitrev[i]] = in[i];
  // Conjugating, transforming forward and conjugating again flips the sign of the exponent, so no
  // second twiddle table is needed.
  for (int i = 0; i < n; i++) out[i].i = -out[i].i;
  lpc__mrfft_impl(st, out);
  for (int i = 0; i < n; i++) out[i].i = -out[i].i;
}
