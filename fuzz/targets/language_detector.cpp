// The bridge's language detector, on UTF-16 units and on raw UTF-8 bytes.
#include <cstdint>
#include <exception>

#include "fuzz_util.h"
#include "language_detector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    language_detector::detectLanguage(talvex_fuzz::units(data, size));
  } catch (const std::exception&) {
  }
  try {
    language_detector::detectLanguage(talvex_fuzz::bytes(data, size));
  } catch (const std::exception&) {
  }
  return 0;
}
