#pragma once
// MD5 message digest (RFC 1321) with the context-record interface of the
// RFC's reference code. The caller owns the context (normally a local);
// nothing else is kept, so any thread may hash its own context.
//
//   talvex_common::MD5_CTX ctx;
//   talvex_common::MD5Init(&ctx);
//   talvex_common::MD5Update(&ctx, data, length);   // any number of times
//   talvex_common::MD5Final(&ctx);                  // ctx.digest holds 16 bytes
#include <cstdint>
#include <string>

namespace talvex_common {

struct MD5_CTX {
  uint32_t count[2];         // message length in bits, low word first
  uint32_t state[4];         // A, B, C, D
  unsigned char buffer[64];  // input not yet transformed
  unsigned char digest[16];  // filled by MD5Final
};

void MD5Init(MD5_CTX* context);
// One call covers less than 4 GiB; call repeatedly for more.
void MD5Update(MD5_CTX* context, const unsigned char* input, uint32_t length);
// Pads, appends the bit count and stores the digest in context->digest.
void MD5Final(MD5_CTX* context);
// The compression function over one 64-byte block of 16 little-endian words.
void Transform(uint32_t state[4], const uint32_t block[16]);

// Digest of length bytes as 32 lower-case hexadecimal digits ("%02x" per
// byte in digest order). A negative length hashes nothing.
std::string md5(const void* data, int length);

// The same for any byte count (fed in pieces below 4 GiB).
std::string md5Hex(const void* data, uint64_t length);

}  // namespace talvex_common
