#pragma once
// Exact word lookup, shared between engines through std::shared_ptr.
#include <optional>
#include <string>

namespace lexon {

class ILexicon {
public:
  virtual ~ILexicon() = default;
  // A copy of the value stored for the word (UTF-8, compared byte for byte),
  // or empty when there is none.
  virtual std::optional<std::string> at(const std::string& word) const = 0;
};

}  // namespace lexon
