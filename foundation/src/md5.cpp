/*
 * Computes the MD5 digest of a byte buffer and returns it as 32 lowercase hex digits. The context
 * carries the bit count, the four-word state and a partly filled 64-byte block between calls, so
 * MD5Init must come first, then any number of MD5Update calls, then MD5Final. Updates feed full
 * blocks to Transform, and the final step sends its padding and length through MD5Update as well.
 */
#include "md5.h"

#include <cstring>

namespace talvex_common {

namespace {

// The remaining 63 bytes are zero. MD5Final takes between 1 and 64 bytes from here, so one array
// covers every case.
const unsigned char kPadding[64] = {0x80};

// n must stay within 1..31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Per-step shift amounts and sine-derived constants of RFC 1321, steps 0..63.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Assembling bytes by shifts gives little-endian words on any host and needs no alignment of the
// input.
void decodeWords(uint32_t* words, const unsigned char* bytes) {
  for (int i = 0; i < 16; ++i)
    words[i] = uint32_t(bytes[4 * i]) | (uint32_t(bytes[4 * i + 1]) << 8) | (uint32_t(bytes[4 * i + 2]) << 16) |
               (uint32_t(bytes[4 * i + 3]) << 24);
}

void encodeWords(unsigned char* bytes, const uint32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[4 * i] = static_cast<unsigned char>(words[i]);
    bytes[4 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    bytes[4 * i + 2] = static_cast<unsigned char>(words[i] >> 16);
    bytes[4 * i + 3] = static_cast<unsigned char>(words[i] >> 24);
  }
}

void transformBytes(uint32_t state[4], const unsigned char* block) {
  uint32_t words[16];
  decodeWords(words, block);
  Transform(state, words);
}

std::string toHex(const unsigned char* digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace

void Transform(uint32_t state[4], const uint32_t block[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    uint32_t mixed;
    int index;
    // Each round reads all 16 words once in its own order, because the multipliers 5, 3 and 7 are
    // odd. Steps 16 and 17, for example, read words 1 and 6.
    switch (step / 16) {
      case 0: mixed = F(b, c, d); index = step; break;
      case 1: mixed = G(b, c, d); index = (5 * step + 1) % 16; break;
      case 2: mixed = H(b, c, d); index = (3 * step + 5) % 16; break;
      default: mixed = I(b, c, d); index = (7 * step) % 16; break;
    }
    uint32_t next = b + rotateLeft(a + mixed + kSine[step] + block[index], kShift[step]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding to the old state, not replacing it, chains this block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5Init(MD5_CTX* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  std::memset(context->buffer, 0, sizeof context->buffer);
  std::memset(context->digest, 0, sizeof context->digest);
}

void MD5Update(MD5_CTX* context, const unsigned char* input, uint32_t length) {
  // The count is in bits, low word first. After 70 bytes it is 560, and 560 >> 3 & 0x3F gives 6
  // bytes waiting in the buffer.
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  uint32_t bitsLow = length << 3;
  context->count[0] += bitsLow;
  // An unsigned sum smaller than its addend has wrapped, so carry into the high word.
  if (context->count[0] < bitsLow) ++context->count[1];
  // These are the top three bits that length << 3 pushed out.
  context->count[1] += length >> 29;

  uint32_t partLength = 64 - index;
  uint32_t i = 0;
  if (length >= partLength) {
    std::memcpy(&context->buffer[index], input, partLength);
    transformBytes(context->state, context->buffer);
    // length - i cannot wrap (i <= length); i + 63 could near 4 GiB.
    for (i = partLength; length - i >= 64; i += 64) transformBytes(context->state, &input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5Final(MD5_CTX* context) {
  unsigned char bits[8];
  // Save the length before padding, because the MD5Update calls below advance the count.
  encodeWords(bits, context->count, 2);
  uint32_t index = (context->count[0] >> 3) & 0x3F;
  // Padding stops 8 bytes short of a block's end to leave room for the length. Index 3 takes 53
  // bytes; index 60 takes 60 and spills into a further block.
  uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  encodeWords(context->digest, context->state, 4);
}

std::string md5(const void* data, int length) {
  // A negative length hashes as empty input.
  return md5Hex(data, length > 0 ? static_cast<uint64_t>(length) : 0);
}

std::string md5Hex(const void* data, uint64_t length) {
  MD5_CTX context;
  MD5Init(&context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // MD5Update takes a 32-bit length, so larger input goes in pieces of at most 1 GiB. With length
  // 0 the loop never reads data.
  const uint64_t kPiece = 1u << 30;
  while (length > 0) {
    uint64_t piece = length < kPiece ? length : kPiece;
    MD5Update(&context, bytes, static_cast<uint32_t>(piece));
    bytes += piece;
    length -= piece;
  }
  MD5Final(&context);
  return toHex(context.digest);
}

}  // namespace talvex_common
