// The check of a zip archive held in a file (a TorchScript module) before
// libtorch inflates its entries: end records, zip64 records and the central
// directory of the bytes, with the default limits.
#include <cstdint>
#include <exception>

#include "talvex_vfs_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vfs::CountedPtr<vfs::File> file(new vfs::MemFile("module.pt", const_cast<uint8_t*>(data), size));
  try {
    if (file->open("rb")) talvex_vfs_loader::vfsCheckNestedZip(file);
  } catch (const std::exception&) {
  }
  return 0;
}
