// The HMM voice's model files, assembled into the image hts_engine loads:
// the synthetic voice's twenty files with one of them (picked by the first
// byte) replaced by the input. A voice that loads also speaks, since some
// damage shows only when hts_engine looks labels up in its trees.
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <string>

#include "SyntheticVoice.h"
#include "TTSEngine.h"
#include "fuzz_util.h"
#include "talvex_vfs_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::map<std::string, std::string> voice = hmmvox::voicegen::syntheticVoiceFiles("veska");
  static talvex_fuzz::ScratchDir dir;
  auto replaced = std::next(voice.begin(), data[0] % voice.size());
  for (const auto& [name, content] : voice)
    dir.write(name, name == replaced->first ? talvex_fuzz::bytes(data + 1, size - 1) : content);
  try {
    auto root = talvex_vfs_loader::vfsLoadTalvexResources(dir.path());
    hmmvox::CTTSEngine engine(48000, 1.0);
    if (engine.Configure(*root)) {
      hmmvox::CMemoryBuffer audio;
      engine.SynthesizeRAW(engine.Convert2HTS("he.lo wAld, ab#cd"), audio);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
