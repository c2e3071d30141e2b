#pragma once
// The data the English engines share. The normaliser reads only the
// special-cases table; the loading code and the rest of the engine's data
// belong to the engine unit.
#include <map>
#include <string>

#include "engines_manager.h"

namespace lexon::en {

class EnEngine : public ILangEngine {
public:
  // Whole words (UTF-8, punctuation attached, case-sensitive) replaced before
  // any other normalisation step.
  std::map<std::string, std::string> special_cases;
};

}  // namespace lexon::en
