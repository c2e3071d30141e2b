// Part-of-speech tagger files: the weights image is the input; the tag
// dictionary and the classes are small fixed files beside it.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "data_utils.h"
#include "fuzz_util.h"
#include "pos_tagger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talvex_fuzz::ScratchDir dir;
  static bool fixed = false;
  if (!fixed) {
    dir.write("tagger/pos_tagger_tagdict.txt", "the\tDT\nran\tVBD\n");
    dir.write("tagger/pos_tagger_classes.txt", "DT\nNN\nVBD\n");
    fixed = true;
  }
  dir.write("tagger/pos_tagger_weight.txt.bin", talvex_fuzz::bytes(data, size));
  try {
    auto root = lexon::openArchive(dir.path());
    lexon::PosTagger tagger;
    tagger.load(root, "tagger");
    tagger.tag({"the", "dog", "ran", "1999", "well-known", "42", "."});
  } catch (const std::exception&) {
  }
  return 0;
}
