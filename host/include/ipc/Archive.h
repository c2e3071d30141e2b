#pragma once
// Archive: the worker channel's payload encoding. Every multi-byte value is
// big-endian; byte strings are a 32-bit count and the bytes; wide strings
// (UTF-16 units, std::u16string) a 32-bit unit count and 2 bytes per unit;
// lists a 32-bit count and each element's fields.
//
//   std::stringstream in(payload);
//   Archive<std::stringstream> ar(in);
//   request.Serialize(ar);                  // reads; "malformed data" on short input
//
//   std::stringstream out;
//   ArchiveWriter<std::stringstream> aw(out);
//   response.Serialize(aw);                 // writes the same fields in the same order
//
// Reading never allocates more than the payload holds: a count larger than
// the bytes left is "malformed data", not a reservation of that size.
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <stdexcept>
#include <string>
#include <vector>

namespace archive_detail {

[[noreturn]] inline void malformed() { throw std::runtime_error("malformed data"); }

template <class T>
inline T loadBigEndian(const unsigned char* b) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | b[i]);
  return v;
}

template <class T>
inline void storeBigEndian(T v, unsigned char* b) {
  for (size_t i = 0; i < sizeof(T); ++i) b[sizeof(T) - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace archive_detail

// A flag that travels as one byte after the last field of a record, and only
// when it is set: a record without it is byte for byte the plain record, and
// a receiver that reads only the plain record ignores the byte, as it
// ignores every byte after a record. Reading takes the byte when the payload
// still holds one (non-zero: set) and leaves the flag clear when it ends.
struct TrailingFlag {
  bool& value;
};

// A read-only stream over bytes owned by someone else (a received payload),
// so deserialising does not copy the payload first. Seeks within the bytes.
class PayloadViewBuf : public std::streambuf {
 public:
  PayloadViewBuf(const char* data, size_t size) {
    char* p = const_cast<char*>(data);  // never written through: no put area
    setg(p, p, p + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(-1);
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    off_type target = base + off;
    if (target < 0 || target > egptr() - eback()) return pos_type(-1);
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

class PayloadViewStream : public std::istream {
 public:
  PayloadViewStream(const char* data, size_t size) : std::istream(nullptr), buf_(data, size) { rdbuf(&buf_); }

 private:
  PayloadViewBuf buf_;
};

// Reads values from a stream (a string stream over one payload in this
// system); operator& chains: ar & a & b & c.
template <class Stream>
class Archive {
 public:
  explicit Archive(Stream& stream) : stream_(stream) {}

  Archive& operator&(uint8_t& v) { v = readFixed<uint8_t>(); return *this; }
  Archive& operator&(int8_t& v) { v = static_cast<int8_t>(readFixed<uint8_t>()); return *this; }
  Archive& operator&(bool& v) { v = readFixed<uint8_t>() != 0; return *this; }
  Archive& operator&(int32_t& v) { v = static_cast<int32_t>(readFixed<uint32_t>()); return *this; }
  Archive& operator&(uint32_t& v) { v = readFixed<uint32_t>(); return *this; }
  Archive& operator&(uint64_t& v) { v = readFixed<uint64_t>(); return *this; }
  Archive& operator&(float& v) {
    uint32_t bits = readFixed<uint32_t>();
    std::memcpy(&v, &bits, sizeof v);
    return *this;
  }

  // Byte string. When the stream cannot tell how much is left, it is read
  // in pieces of 4096 bytes, so the string grows only by what really arrived.
  Archive& operator&(std::string& v) {
    uint32_t count = readFixed<uint32_t>();
    const bool measured = rejectBeyondEnd(count);
    v.clear();
    if (measured) {
      // The bytes are known to be there: one read straight into the string.
      v.resize(count);
      if (count > 0) readBytes(&v[0], count);
      return *this;
    }
    char piece[4096];
    while (count > 0) {
      uint32_t n = count < sizeof piece ? count : static_cast<uint32_t>(sizeof piece);
      readBytes(piece, n);
      v.append(piece, n);
      count -= n;
    }
    return *this;
  }

  // Wide string: unit count, then each UTF-16 unit big-endian.
  Archive& operator&(std::u16string& v) {
    uint32_t count = readFixed<uint32_t>();
    const bool measured = rejectBeyondEnd(static_cast<uint64_t>(count) * 2);
    v.clear();
    if (measured) v.reserve(count);
    for (uint32_t i = 0; i < count; ++i) v.push_back(static_cast<char16_t>(readFixed<uint16_t>()));
    return *this;
  }

  Archive& operator&(TrailingFlag flag) {
    auto* buf = stream_.rdbuf();
    flag.value = buf != nullptr && buf->sgetc() != Stream::traits_type::eof() && readFixed<uint8_t>() != 0;
    return *this;
  }

  // List of records: element count, then each element's Serialize.
  template <class T>
  Archive& operator&(std::vector<T>& v) {
    uint32_t count = readFixed<uint32_t>();
    rejectBeyondEnd(count);  // every element takes at least one byte
    v.clear();
    for (uint32_t i = 0; i < count; ++i) {
      T element{};
      element.Serialize(*this);
      v.push_back(std::move(element));
    }
    return *this;
  }

 private:
  void readBytes(void* dst, std::streamsize n) {
    stream_.read(static_cast<char*>(dst), n);
    if (stream_.fail() || stream_.bad()) archive_detail::malformed();
  }

  template <class T>
  T readFixed() {
    unsigned char b[sizeof(T)];
    readBytes(b, sizeof b);
    return archive_detail::loadBigEndian<T>(b);
  }

  // A count that the rest of the payload cannot hold fails before anything
  // is reserved. The bytes left are measured by seeking the stream buffer
  // (exact for string streams); a stream that cannot seek is left to the
  // piecewise reads, which fail when the data runs out.
  // Returns true when the bytes left were measured (and are enough).
  bool rejectBeyondEnd(uint64_t bytes) {
    if (bytes == 0) return true;
    auto* buf = stream_.rdbuf();
    if (buf == nullptr) archive_detail::malformed();
    const auto cur = buf->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (cur == typename Stream::pos_type(-1)) return false;
    const auto end = buf->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    buf->pubseekpos(cur, std::ios_base::in);
    if (end == typename Stream::pos_type(-1)) return false;
    if (bytes > static_cast<uint64_t>(end - cur)) archive_detail::malformed();
    return true;
  }

  Stream& stream_;
};

// Appends to a string: the writer's target without a stream's extra copy.
struct StringSink {
  std::string& out;
  void write(const char* data, std::streamsize n) { out.append(data, static_cast<size_t>(n)); }
};

// Writes values in the same encoding (into a std::stringstream or a
// StringSink); for senders (responses in voxhost,
// requests in the bridge).
template <class Stream>
class ArchiveWriter {
 public:
  explicit ArchiveWriter(Stream& stream) : stream_(stream) {}

  ArchiveWriter& operator&(const uint8_t& v) { return writeFixed<uint8_t>(v); }
  ArchiveWriter& operator&(const int8_t& v) { return writeFixed<uint8_t>(static_cast<uint8_t>(v)); }
  ArchiveWriter& operator&(const bool& v) { return writeFixed<uint8_t>(v ? 1 : 0); }
  ArchiveWriter& operator&(const int32_t& v) { return writeFixed<uint32_t>(static_cast<uint32_t>(v)); }
  ArchiveWriter& operator&(const uint32_t& v) { return writeFixed<uint32_t>(v); }
  ArchiveWriter& operator&(const uint64_t& v) { return writeFixed<uint64_t>(v); }
  ArchiveWriter& operator&(const float& v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return writeFixed<uint32_t>(bits);
  }
  ArchiveWriter& operator&(const std::string& v) {
    writeFixed<uint32_t>(checkedCount(v.size()));
    stream_.write(v.data(), static_cast<std::streamsize>(v.size()));
    return *this;
  }
  ArchiveWriter& operator&(const std::u16string& v) {
    writeFixed<uint32_t>(checkedCount(v.size()));
    for (char16_t unit : v) writeFixed<uint16_t>(static_cast<uint16_t>(unit));
    return *this;
  }
  ArchiveWriter& operator&(const TrailingFlag& flag) {
    if (flag.value) writeFixed<uint8_t>(1);
    return *this;
  }
  template <class T>
  ArchiveWriter& operator&(const std::vector<T>& v) {
    writeFixed<uint32_t>(checkedCount(v.size()));
    // Serialize is one template for reading and writing, hence non-const;
    // writing does not modify the element.
    for (const T& element : v) const_cast<T&>(element).Serialize(*this);
    return *this;
  }

 private:
  static uint32_t checkedCount(size_t n) {
    if (n > std::numeric_limits<uint32_t>::max()) throw std::length_error("record field too long");
    return static_cast<uint32_t>(n);
  }

  template <class T>
  ArchiveWriter& writeFixed(T v) {
    unsigned char b[sizeof(T)];
    archive_detail::storeBigEndian<T>(v, b);
    stream_.write(reinterpret_cast<const char*>(b), sizeof b);
    return *this;
  }

  Stream& stream_;
};
