// Headerless float32 matrix files: little-endian binary32 values, row-major,
// the column count (dimension) supplied by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Definitions.h"

namespace vfs {
class Root;
}

namespace Dnn::IOFuncs {

class CBinaryIOCollection {
public:
  // Reads the named archive file into a matrix of `dimension` columns.
  // Throws std::runtime_error when the file is missing, does not open or
  // delivers less than its size, when dimension < 1, and when its length is
  // not a whole number of rows ("specified dimension <d> not compatible with data").
  static MatrixRXf LoadBinaryFile(vfs::Root& root, const std::string& name, int dimension);
  // The same, with the row (frame) count beside the matrix.
  static std::pair<MatrixRXf, int32_t> LoadBinaryFileFrame(vfs::Root& root, const std::string& name,
                                                           int dimension);
  // Writes the matrix to a file on the local disk, truncating it. root is not
  // used. A file that cannot be written is logged, not raised.
  static void ArrayToBinaryFile(vfs::Root& root, const MatrixRXf& matrix, const std::string& path);
};

}  // namespace Dnn::IOFuncs
