// ".lexdict" lexicon files: load one from a resources folder, look words up.
#include <cstdint>
#include <exception>

#include "data_utils.h"
#include "fuzz_util.h"
#include "lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talvex_fuzz::ScratchDir dir;
  dir.write("words.lexdict", talvex_fuzz::bytes(data, size));
  try {
    auto root = lexon::openArchive(dir.path());
    auto lexicon = lexon::BinaryLexicon::load(root, "words.lexdict");
    for (const char* word : {"cat", "", "a", "the", "\xff"}) lexicon->at(word);
  } catch (const std::exception&) {
  }
  return 0;
}
