// The voice catalogue ("voice.json").
#include <cstdint>
#include <exception>

#include "fuzz_util.h"
#include "host/voices.h"

// Parses each input as a catalogue; only exceptions derived from std::exception are swallowed, so
// others escape.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    voices::parseInstalledVoices(talvex_fuzz::bytes(data, size), "/nonexistent/Voices");
  } catch (const std::exception&) {
  }
  return 0;
}
