// The voice-token store ("voice-tokens.ini").
#include <cstdint>
#include <exception>

#include "VoiceTokenStore.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talvex_fuzz::ScratchFile file("-tokens.ini");
  try {
    // Built anew for each input.
    voicetokens::VoiceTokenStore store(file.write(data, size));
    for (const auto& token : store.enumerate()) {
      token.id();
      token.attribute("Language");
      // Looks up an id the store itself just listed, so find also runs with ids taken from the
      // input, beside the fixed one below.
      store.find(token.id());
    }
    store.find("TalvexOutside_en-US");
  } catch (const std::exception&) {
  }
  return 0;
}
