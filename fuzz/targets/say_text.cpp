// talvex-say's text decoder on arbitrary bytes: what it accepts is text the
// speech API takes whole (no NUL, no lone surrogate); what it refuses, it
// says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SayText.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  std::string error;
  if (!talvexsay::decodeText(talvex_fuzz::bytes(data, size), "input", text, &error)) {
    if (error.empty() || !text.empty()) std::abort();
    return 0;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == 0) std::abort();
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    if (low) std::abort();
    if (high) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) std::abort();
      ++i;
    }
  }
  return 0;
}
