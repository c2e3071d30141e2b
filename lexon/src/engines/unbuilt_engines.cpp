// Registration of the language modules whose engines are not part of this
// build yet. Their names are registered (so they are supported and can be
// asked for), but enabling one fails with "language engine not built: <name>"
// and leaves it unloaded. A module that lands replaces its registerEngine
// here with its own.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/modules.h"
#include "engines_manager.h"

namespace lexon {

namespace {

std::vector<std::string>& unbuiltNames() {
  static std::vector<std::string> names;
  return names;
}

[[maybe_unused]] void registerUnbuilt(const std::string& name) {
  std::vector<std::string>& names = unbuiltNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  engines_manager::registerEngine(name, [name](const std::string&) -> std::unique_ptr<ILangEngine> {
    throw std::runtime_error("language engine not built: " + name);
  });
}

}  // namespace

const std::vector<std::string>& unbuiltLanguages() { return unbuiltNames(); }

}  // namespace lexon
