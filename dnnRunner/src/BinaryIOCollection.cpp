/*
 * Moves float matrices between files and row-major Eigen matrices, where the file holds values
 * only and the caller knows the column count. Loading goes through the vfs root and raises on
 * anything that does not fit, while writing goes to the local disk and only logs. The frame
 * variant is the plain load plus a checked 32-bit row count.
 */
#include "BinaryIOCollection.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "talvex_vfs_loader.h"
#include "vfs/vfs.h"

static_assert(std::endian::native == std::endian::little,
              "float matrix files are read and written as native little-endian floats");

namespace Dnn::IOFuncs {

MatrixRXf CBinaryIOCollection::LoadBinaryFile(vfs::Root& root, const std::string& name, int dimension) {
  // Checked before anything else because the row size derived from it is a divisor further down.
  if (dimension < 1)
    throw std::runtime_error("specified dimension " + std::to_string(dimension) + " not compatible with data");
  vfs::File* file = root.GetFile(name.c_str());
  if (!file) throw std::runtime_error("file doesn't exist: |" + name + "|");
  // A matrix file is a table: its size is held to the table limit before
  // anything is unpacked or allocated.
  std::string bytes;
  try {
    bytes = talvex_vfs_loader::vfsReadFile(file, talvex_vfs_loader::EntryKind::Table);
  } catch (const std::exception& e) {
    // The loader's two fixed texts are matched exactly to put the file name into the message;
    // rewording them there would send both cases to the general branch below.
    const std::string why = e.what();
    if (why == "unable to open file (vfs)") throw std::runtime_error("unable to open file: |" + name + "|");
    if (why == "unable to read file (vfs)") throw std::runtime_error("unable to read file: |" + name + "|");
    throw std::runtime_error(why + ": |" + name + "|");
  }
  const size_t have = bytes.size();

  // Only whole rows are accepted: a length that leaves part of a value or
  // part of a row over means the file is damaged.
  const size_t rowBytes = static_cast<size_t>(dimension) * sizeof(float);
  // With dimension 187 a row is 748 bytes, so 1,496 bytes give 2 rows and 1,500 bytes are refused.
  // An empty file passes and gives a matrix of 0 rows.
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
  // fclose stands first in the condition so that the file is closed even after a short write, and
  // so that an error while flushing buffered data is noticed too.
  if (std::fclose(f) != 0 || !complete)
    GetLogger("IOFuncs")->error("float matrix file {} not written completely", path);
}

}  // namespace Dnn::IOFuncs
