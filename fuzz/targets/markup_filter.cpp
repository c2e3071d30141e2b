// The speech-markup filter of the bridge, on arbitrary UTF-16 text.
#include <cstdint>
#include <exception>

#include "fuzz_util.h"
#include "markup_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    voxbridge::filterMarkup(talvex_fuzz::units(data, size));
  } catch (const std::exception&) {
  }
  return 0;
}
