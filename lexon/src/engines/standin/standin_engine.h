#pragma once
// STAND-IN language engine, for tests and the demo only: it takes the place
// of language engines that are not built yet, so that the phoneme unit and
// the HMM voices have phonemes to work with. It is registered only when
// lexon_InitializeEx finds TALVEX_LEXON_STANDIN_ENGINE set (see lexon.h);
// without it those languages fail to enable.
#include <string>

namespace lexon::standin {

// Registers the stand-in under every selected language whose engine is not
// built: languages is a comma-separated list of names, where "all" selects
// every such language. A listed name the registry does not know (a test
// language such as "xx_standin") is registered with the stand-in too.
void registerEngine(const std::string& languages);

}  // namespace lexon::standin
