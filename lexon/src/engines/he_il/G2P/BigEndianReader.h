#pragma once
// Sequential reader of big-endian binary data held in memory (the tree file
// and the part-of-speech model). Every read is checked against the bytes that
// are really there: a read that cannot be completed throws
// std::runtime_error("Read Error"), and nothing is allocated for a count that
// the remaining bytes cannot hold.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lexon::he_il {

class BigEndianReader {
public:
  BigEndianReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - pos_; }
  size_t position() const { return pos_; }

  uint8_t readUInt8();
  int16_t readInt16();
  int32_t readInt32();
  // IEEE-754 single, decoded from its bit pattern by sign, exponent and
  // mantissa; the two infinities are refused.
  float readFloat();
  // IEEE-754 double; the two infinities are refused.
  double readDouble();
  // A signed 16-bit byte count and that many bytes, taken as they are. A
  // negative count throws std::length_error.
  std::string readText();

  // Throws "Read Error" unless count items of at least itemBytes bytes each
  // can still follow; call before sizing anything by a count from the data.
  void requireItems(uint64_t count, uint64_t itemBytes) const;

private:
  const unsigned char* take(size_t n);

  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The float decoding of the tree file, for a 32-bit pattern.
float decodeFloatBits(uint32_t bits);

}  // namespace lexon::he_il
