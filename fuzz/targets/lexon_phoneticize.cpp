// liblexon's front door: any bytes, UTF-8 or not, through
// lexon_PhoneticizeUTF8 and lexon_ProcessUTF8 with a loaded language (the
// first input byte picks it). The French and Hebrew names take ill-formed
// text into their engines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "lexon.h"

namespace {

const char* const kLanguages[] = {"en_us", "en_uk",     "es_us",     "de",       "pt_br",
                                  "he_il", "he_il_ipa", "fr_fr_ipa", "fr_ca_ipa"};

bool start() {
  // The engines read the fixture resources lexon-make-fixture writes.
  lexon_InitOptions options;
  lexon_InitializeOptions(&options);
  const char* data = std::getenv("TALVEX_LEXON_FIXTURE_DIR");
  options.dataPath = data ? data : "";
  lexon_InitializeEx(&options);
  for (const char* language : kLanguages) lexon_EnableLanguage(language);
  // A language left unloaded only answers "not loaded": say so once.
  for (const char* language : kLanguages) {
    int err = 0;
    if (char* phonemes = lexon_PhoneticizeUTF8("a", language, &err)) lexon_Free(phonemes);
    if (err == LEXON_ERR_NOT_LOADED) std::fprintf(stderr, "lexon_phoneticize: %s is not loaded\n", language);
  }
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
