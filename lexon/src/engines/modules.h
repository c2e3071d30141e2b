#pragma once
// Registration of the language modules, in the order lexon_InitializeEx calls
// them. Each registers its language names with engines_manager.
#include <string>
#include <vector>

namespace lexon {

namespace en { void registerEngine(); }
namespace es { void registerEngine(); }
namespace de { void registerEngine(); }
namespace fr_ca { void registerEngine(); }
namespace pt { void registerEngine(); }
namespace zh_cn { void registerEngine(); }
namespace he_il { void registerEngine(); }

// The names registered by modules whose engine is not part of this build
// (their factories raise "language engine not built: <name>").
const std::vector<std::string>& unbuiltLanguages();

}  // namespace lexon
