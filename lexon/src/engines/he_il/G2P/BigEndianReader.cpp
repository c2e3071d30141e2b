/*
 * Turns bytes of a buffer owned by the caller into integers, floating-point numbers and strings.
 * Every read ends in take(), which checks the length, advances the position and returns a pointer
 * into the buffer; its callers then build the value from there. A text whose bytes run short has
 * already moved the position past its count.
 */
#include "BigEndianReader.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lexon::he_il {

namespace {
[[noreturn]] void readError() { throw std::runtime_error("Read Error"); }
}  // namespace

const unsigned char* BigEndianReader::take(size_t n) {
  if (n > remaining()) readError();
  const unsigned char* at = data_ + pos_;
  pos_ += n;
  return at;
}

void BigEndianReader::requireItems(uint64_t count, uint64_t itemBytes) const {
  // Dividing avoids the overflow that count * itemBytes could have: with 10 bytes left and 4-byte
  // items, 10 / 4 = 2, so a count of 3 is refused.
  if (itemBytes != 0 && count > remaining() / itemBytes) readError();
}

uint8_t BigEndianReader::readUInt8() { return *take(1); }

int16_t BigEndianReader::readInt16() {
  const unsigned char* b = take(2);
  return static_cast<int16_t>(static_cast<uint16_t>((b[0] << 8) | b[1]));
}

int32_t BigEndianReader::readInt32() {
  const unsigned char* b = take(4);
  const uint32_t v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return static_cast<int32_t>(v);
}

float decodeFloatBits(uint32_t bits) {
  if (bits == 0x7F800000u) throw std::runtime_error("The number is positive infinity");
  if (bits == 0xFF800000u) throw std::runtime_error("The number is negative infinity");
  const double sign = (bits & 0x80000000u) ? -1.0 : 1.0;
  const int exponent = static_cast<int>((bits >> 23) & 0xFF);
  // Exponent 0 has no implicit leading bit, and the doubling makes up for its scale starting at
  // exponent 1. For 0x3F800000 the exponent is 127 and the mantissa 2^23, giving 2^23 * 2^(127 -
  // 150) = 1.0.
  const uint32_t mantissa = exponent != 0 ? ((bits & 0x7FFFFFu) | 0x800000u) : ((bits & 0x7FFFFFu) << 1);
  return static_cast<float>(sign * std::ldexp(static_cast<double>(mantissa), exponent - 150));
}

float BigEndianReader::readFloat() { return decodeFloatBits(static_cast<uint32_t>(readInt32())); }

double BigEndianReader::readDouble() {
  const unsigned char* b = take(8);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | b[i];
  if (bits == 0x7FF0000000000000ull) throw std::runtime_error("The number is positive infinity");
  if (bits == 0xFFF0000000000000ull) throw std::runtime_error("The number is negative infinity");
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string BigEndianReader::readText() {
  const int16_t count = readInt16();
  // Must precede the cast to size_t, which would turn -1 into a huge length.
  if (count < 0) throw std::length_error("cannot create std::vector larger than max_size()");
  const unsigned char* bytes = take(static_cast<size_t>(count));
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

}  // namespace lexon::he_il
