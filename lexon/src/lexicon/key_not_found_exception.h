#pragma once
#include <exception>

namespace lexon {

// Raised by keyed lookups that find no entry for the key.
class key_not_found_exception : public std::exception {
public:
  const char* what() const noexcept override { return "key not found"; }
};

}  // namespace lexon
