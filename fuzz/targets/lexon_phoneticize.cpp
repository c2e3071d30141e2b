// liblexon's front door: any UTF-8 text through lexon_PhoneticizeUTF8 and
// lexon_ProcessUTF8 with a loaded language (the first input byte picks it).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "lexon.h"

namespace {

const char* const kLanguages[] = {"en_us", "es_us", "de", "pt_br", "he_il", "zh_cn"};

bool start() {
  // Languages whose engine (or data) is missing here are served by the
  // stand-in engine, so every name has a working engine.
  setenv("TALVEX_LEXON_STANDIN_ENGINE", "all", 0);
  lexon_InitOptions options;
  lexon_InitializeOptions(&options);
  const char* data = std::getenv("TALVEX_FUZZ_LEXON_DATA");
  options.dataPath = data ? data : "";
  lexon_InitializeEx(&options);
  for (const char* language : kLanguages) lexon_EnableLanguage(language);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  (void)started;
  if (size == 0) return 0;
  const char* language = kLanguages[data[0] % (sizeof kLanguages / sizeof *kLanguages)];
  const std::string text = talvex_fuzz::bytes(data + 1, size - 1);
  int err = 0;
  if (char* phonemes = lexon_PhoneticizeUTF8(text.c_str(), language, &err)) lexon_Free(phonemes);
  lexon_ProcessOptions options{language};
  if (lexon_ProcessOutput* output = lexon_ProcessUTF8(text.c_str(), &options, &err)) lexon_FreeOutput(output);
  return 0;
}
