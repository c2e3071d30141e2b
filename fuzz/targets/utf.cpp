// UTF-8 <-> UTF-16 conversions, both ways, on arbitrary bytes and units.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "StringUtils.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const std::u16string wide = StringUtils::stringUTF8_to_wstring(talvex_fuzz::bytes(data, size));
    const std::string narrow = StringUtils::wstring_to_stringUTF8(wide);
    // Valid UTF-8 made from UTF-16 must come back unchanged.
    if (StringUtils::stringUTF8_to_wstring(narrow) != wide && wide.find(u'\xFFFD') == std::u16string::npos) std::abort();
    StringUtils::wstring_to_stringUTF8(talvex_fuzz::units(data, size));
  } catch (const std::exception&) {
  }
  return 0;
}
