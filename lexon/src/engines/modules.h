#pragma once
// Registration of the language modules, in the order lexon_InitializeEx calls
// them. Each registers its language names with engines_manager.
namespace lexon {

namespace en { void registerEngine(); }
namespace es { void registerEngine(); }
namespace de { void registerEngine(); }
namespace fr_ca { void registerEngine(); }
namespace pt { void registerEngine(); }
namespace zh_cn { void registerEngine(); }
namespace he_il { void registerEngine(); }

}  // namespace lexon
