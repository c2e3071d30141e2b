// The sentence splitter, on UTF-8 and UTF-16 text, with the first byte as the limit.
#include <cstdint>
#include <exception>

#include "fuzz_util.h"
#include "splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int limit = data[0];
  try {
    splitter::split(talvex_fuzz::bytes(data + 1, size - 1), limit);
    splitter::split(talvex_fuzz::units(data + 1, size - 1), limit);
    splitter::Tokenize(talvex_fuzz::units(data + 1, size - 1));
  } catch (const std::exception&) {
  }
  return 0;
}
