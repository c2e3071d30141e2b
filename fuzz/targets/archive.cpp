// The zip archive reader under every voice and resource archive (a ".dat" is
// the same zip under a XOR key): open the bytes, walk every folder, read
// every entry.
#include <cstdint>
#include <exception>

#include "talvex_vfs_loader.h"

namespace {

void readAll(vfs::DirBase* dir) {
  dir->forEachFile(
      [](vfs::File* file, void*) {
        try {
          talvex_vfs_loader::vfsReadFile(file, talvex_vfs_loader::EntryKind::Table);
        } catch (const std::exception&) {
        }
      },
      nullptr, true);
  dir->forEachDir([](vfs::DirBase* sub, void*) { readAll(sub); }, nullptr, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto root = talvex_vfs_loader::vfsOpenMemory(data, size);
    if (!root) return 0;
    if (auto* dir = root->GetDir("")) readAll(dir);
    try {
      talvex_vfs_loader::vfsReadFile(*root, "voice_name", talvex_vfs_loader::EntryKind::Setting);
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
  }
  return 0;
}
