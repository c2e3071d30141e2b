#pragma once
// A non-owning view of one resource's bytes, as the Hebrew model readers take
// it. The bytes belong to whoever made the view; readers copy what they keep.
#include <cstdint>
#include <string>

namespace talvex_common {

struct Resource {
  const unsigned char* data = nullptr;
  uint64_t size = 0;

  Resource() = default;
  Resource(const void* bytes, uint64_t byteCount)
      : data(static_cast<const unsigned char*>(bytes)), size(byteCount) {}
  // A view of a string's bytes; the string must outlive the view.
  explicit Resource(const std::string& bytes) : Resource(bytes.data(), bytes.size()) {}
};

}  // namespace talvex_common
