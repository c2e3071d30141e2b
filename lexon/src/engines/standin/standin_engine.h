#pragma once
// STAND-IN language engine, for tests only: it serves test language names
// (such as "xx_standin") so that the library's own text and phoneme clean-up
// can be tested without a real engine's data. It is registered only when
// lexon_InitializeEx finds TALVEX_LEXON_STANDIN_ENGINE set (see lexon.h).
#include <string>

namespace lexon::standin {

// Registers the stand-in under every name of languages (a comma-separated
// list) that the registry does not know; a built language keeps its engine.
void registerEngine(const std::string& languages);

}  // namespace lexon::standin
