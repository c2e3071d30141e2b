// Ini and profile files: reads of every kind, then a write that keeps the rest.
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz_util.h"
#include "profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talvex_fuzz::ScratchFile file(".ini");
  const std::string& path = file.write(data, size);
  using namespace talvex::profile;
  try {
    getPrivateProfileString("default-voices", "lang-en", "none", path);
    getPrivateProfileString("", "", "", path);
    getPrivateProfileInt("settings", "Cache", 7, path);
    writePrivateProfileString("settings", "LogFile", "x", path);
    getPrivateProfileString("settings", "LogFile", "", path);
  } catch (const std::exception&) {
  }
  return 0;
}
