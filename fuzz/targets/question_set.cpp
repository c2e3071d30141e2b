// DNN question files: build the label normaliser over the input, then
// answer the questions for two label lines in both alignments.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FrontendBuilders.h"
#include "LabelNormalisation.h"
#include "fuzz_util.h"
#include "talvex_vfs_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talvex_fuzz::ScratchDir dir;
  // Written before the folder is loaded, because the builder finds the questions by this name
  // under the loaded root.
  dir.write("questions.hed", talvex_fuzz::bytes(data, size));
  try {
    auto root = talvex_vfs_loader::vfsLoadTalvexResources(dir.path());
    int32_t dimension = 0;
    auto normaliser = Dnn::Frontend::BuildLabelNormaliser(*root, "questions.hed", true, "full", true, dimension);
    // Two neighbouring phones: the first line ends at 500000, where the second begins.
    const std::vector<std::string> phones = {
        "0 500000 x^x-sil+h=e@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:1+1+2",
        "500000 1500000 x^sil-h+e=l@1_2/A:0_0_0/B:1-1-2@1-1&1-2#1-1$1-1!1-1;1-1|e/C:0+0+1"};
    normaliser->ExtractLinguisticFeatures(phones, "phone_align");
    std::vector<std::string> states;
    // State alignment needs a state number in brackets at the end of each line, so one phone
    // becomes five lines, [2] to [6], all with the times 0 to 50000.
    for (int s = 2; s <= 6; ++s)
      states.push_back("0 50000 x^x-sil+h=e@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:1+1+2[" +
                       std::to_string(s) + "]");
    normaliser->ExtractLinguisticFeatures(states, "state_align");
  } catch (const std::exception&) {
  }
  return 0;
}
