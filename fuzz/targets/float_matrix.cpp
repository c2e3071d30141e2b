// Float matrix files of DNN voices (statistics, variances): the first byte
// picks the column count, the rest is the file.
#include <cstdint>
#include <exception>

#include "BinaryIOCollection.h"
#include "fuzz_util.h"
#include "talvex_vfs_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static talvex_fuzz::ScratchDir dir;
  dir.write("matrix.bin", talvex_fuzz::bytes(data + 1, size - 1));
  const int dimension = static_cast<int8_t>(data[0]);
  try {
    auto root = talvex_vfs_loader::vfsLoadTalvexResources(dir.path());
    auto [matrix, frames] = Dnn::IOFuncs::CBinaryIOCollection::LoadBinaryFileFrame(*root, "matrix.bin", dimension);
    if (frames != matrix.rows()) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
