// The French engines over libspellnet and the sharing of its one model.
#include "engines/fr_ca/fr_engine.h"

#include <atomic>
#include <stdexcept>

#include "LazyLibrary.h"
#include "Log.h"
#include "engines/modules.h"

namespace lexon::fr_ca {

namespace {

talvex::LazyLibrary& spellnetLibrary() {
  static talvex::LazyLibrary library("libspellnet.so", {"cSpellnet_InitializeFromFile", "cSpellnet_PhoneticizeUTF8",
                                                        "cSpellnet_Free", "cSpellnet_Finalize"});
  return library;
}

std::atomic<const SpellnetFunctions*> replacement{nullptr};

}  // namespace

const SpellnetFunctions* spellnet() {
  if (const SpellnetFunctions* functions = replacement.load()) return functions;
  static const SpellnetFunctions* loaded = []() -> const SpellnetFunctions* {
    talvex::LazyLibrary& library = spellnetLibrary();
    if (!library.load()) return nullptr;
    static const SpellnetFunctions functions{
        library.function<decltype(&cSpellnet_InitializeFromFile)>(0),
        library.function<decltype(&cSpellnet_PhoneticizeUTF8)>(1),
        library.function<decltype(&cSpellnet_Free)>(2),
        library.function<decltype(&cSpellnet_Finalize)>(3),
    };
    return &functions;
  }();
  return spellnetLibrary().loaded() ? loaded : nullptr;
}

std::string spellnetLoadError() { return spellnetLibrary().error(); }

void replaceSpellnet(const SpellnetFunctions* functions) { replacement.store(functions); }

std::weak_ptr<FrInternalEngine> sharedInternalEngine;

// Only a started libspellnet has a model to unload.
FrInternalEngine::~FrInternalEngine() {
  if (const SpellnetFunctions* functions = spellnet()) functions->finalize();
}

FrEngine::FrEngine(std::shared_ptr<FrInternalEngine> internalEngine, bool quebec)
    : internalEngine(std::move(internalEngine)), quebec(quebec) {}

EngineOutput FrEngine::process(const std::string& text) const {
  EngineOutput output;
  int error = 0;
  // An engine exists only once libspellnet started, so the library is there.
  const SpellnetFunctions* functions = spellnet();
  char* ipa = functions ? functions->phoneticize(text.c_str(), quebec, &error) : nullptr;
  if (!functions) error = 1;
  if (ipa) {
    output.phonemes = ipa;
    functions->free(ipa);
  } else if (error != 0) {
    // libspellnet reports its failures by a null result (and logs them); an
    // empty answer here would pass a failure off as silence.
    throw std::runtime_error("libspellnet could not phoneticize the text");
  }
  return output;
}

std::unique_ptr<FrEngine> load(const std::string& dataPath, bool quebec) {
  std::shared_ptr<FrInternalEngine> internalEngine = sharedInternalEngine.lock();
  if (!internalEngine) {
    const SpellnetFunctions* functions = spellnet();
    if (!functions) {
      talvex::logLine("lexon", "libspellnet not opened: %s", spellnetLoadError().c_str());
      throw std::runtime_error("libspellnet could not load its model from |" + dataPath + "|");
    }
    auto created = std::make_shared<FrInternalEngine>();
    if (!functions->initializeFromFile(dataPath.c_str())) {
      // Freeing the new share finalises libspellnet again, so no part of a
      // failed start stays behind.
      throw std::runtime_error("libspellnet could not load its model from |" + dataPath + "|");
    }
    sharedInternalEngine = created;
    internalEngine = std::move(created);
  }
  return std::make_unique<FrEngine>(std::move(internalEngine), quebec);
}

void registerEngine() {
  engines_manager::registerEngine("fr_fr_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(dataPath, false);
  });
  engines_manager::registerEngine("fr_ca_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(dataPath, true);
  });
}

}  // namespace lexon::fr_ca
