#pragma once
// Reader of the tree file: a fixed header, text properties, a feature
// definition, the decision nodes and the leaves.
#include <cstdint>
#include <string>
#include <vector>

#include "../Resource.h"
#include "CCART.h"

namespace lexon::he_il {

class BigEndianReader;

class CCartHeader {
public:
  static constexpr int32_t kMagic = 0x4D415259;
  static constexpr int32_t kVersion = 40;
  static constexpr int32_t kCartFileType = 100;

  // Reads and checks the header: fewer than 12 bytes throw "Read Error", a
  // wrong magic or a file type outside 1 to 500 "Ill-formed CART header!".
  explicit CCartHeader(BigEndianReader& in);
  // Reads the three fields unchecked and returns the file type.
  int32_t Load(BigEndianReader& in);

  int32_t GetMagic() const { return magic_; }
  int32_t GetVersion() const { return version_; }
  int32_t GetFileType() const { return fileType_; }

private:
  int32_t magic_ = 0;
  int32_t version_ = 0;
  int32_t fileType_ = 0;
};

// The maximal runs of characters that are not delimiters, in order.
std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters);

class CCartFileReader {
public:
  // Builds the tree. Every kind, feature index and child reference is
  // checked; a tree whose links form a cycle, or a file with neither decision
  // nodes nor leaves, throws std::runtime_error("Inconsistent cart file").
  // Nothing is left allocated when it throws.
  static CCART Load(const talvex_common::Resource& resource);
};

}  // namespace lexon::he_il
