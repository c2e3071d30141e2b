// DNN voice configuration files (the INI record of a voice): read,
// complete and derive, with the voice's statistics files absent.
#include <cstdint>
#include <exception>

#include "Configuration.h"
#include "fuzz_util.h"
#include "talvex_vfs_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static talvex_fuzz::ScratchDir dir;
  dir.write("config.cfg", talvex_fuzz::bytes(data, size));
  try {
    auto root = talvex_vfs_loader::vfsLoadTalvexResources(dir.path());
    Dnn::Configuration::CConfiguration configuration;
    configuration.Configure(*root, "config.cfg", false);
  } catch (const std::exception&) {
  }
  return 0;
}
