#include "BinaryIOCollection.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "vfs/vfs.h"

static_assert(std::endian::native == std::endian::little,
              "float matrix files are read and written as native little-endian floats");

namespace Dnn::IOFuncs {

MatrixRXf CBinaryIOCollection::LoadBinaryFile(vfs::Root& root, const std::string& name, int dimension) {
  if (dimension < 1)
    throw std::runtime_error("specified dimension " + std::to_string(dimension) + " not compatible with data");
  vfs::File* file = root.GetFile(name.c_str());
  if (!file) throw std::runtime_error("file doesn't exist: |" + name + "|");
  if (!file->open("rb")) throw std::runtime_error("unable to open file: |" + name + "|");
  const int64_t size = file->size();
  if (size < 0) {
    file->close();
    throw std::runtime_error("unable to read file: |" + name + "|");
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  size_t have = 0;
  while (have < bytes.size()) {
    uint64_t got = file->read(bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  file->close();
  // A file that delivers less than its announced size is damaged.
  if (have < bytes.size()) throw std::runtime_error("unable to read file: |" + name + "|");

  // Only whole rows are accepted: a length that leaves part of a value or
  // part of a row over means the file is damaged.
  const size_t rowBytes = static_cast<size_t>(dimension) * sizeof(float);
  if (have % rowBytes != 0)
    throw std::runtime_error("specified dimension " + std::to_string(dimension) + " not compatible with data");
  const size_t rows = have / rowBytes;
  MatrixRXf matrix(static_cast<Eigen::Index>(rows), dimension);
  if (have) std::memcpy(matrix.data(), bytes.data(), have);
  return matrix;
}

std::pair<MatrixRXf, int32_t> CBinaryIOCollection::LoadBinaryFileFrame(vfs::Root& root, const std::string& name,
                                                                      int dimension) {
  MatrixRXf matrix = LoadBinaryFile(root, name, dimension);
  if (matrix.rows() > std::numeric_limits<int32_t>::max())
    throw std::runtime_error("too many frames in |" + name + "|");
  const auto frames = static_cast<int32_t>(matrix.rows());
  return {std::move(matrix), frames};
}

void CBinaryIOCollection::ArrayToBinaryFile(vfs::Root& /*root*/, const MatrixRXf& matrix, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) {
    GetLogger("IOFuncs")->error("unable to write float matrix file {}", path);
    return;
  }
  const size_t count = static_cast<size_t>(matrix.size());
  const bool complete = count == 0 || std::fwrite(matrix.data(), sizeof(float), count, f) == count;
  if (std::fclose(f) != 0 || !complete)
    GetLogger("IOFuncs")->error("float matrix file {} not written completely", path);
}

}  // namespace Dnn::IOFuncs
