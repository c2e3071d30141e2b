// The French engines over libspellnet and the sharing of its one model.
#include "engines/fr_ca/fr_engine.h"

#include <stdexcept>

#include "cSpellnet.h"
#include "engines/modules.h"

namespace lexon::fr_ca {

std::weak_ptr<FrInternalEngine> sharedInternalEngine;

FrInternalEngine::~FrInternalEngine() { cSpellnet_Finalize(); }

FrEngine::FrEngine(std::shared_ptr<FrInternalEngine> internalEngine, bool quebec)
    : internalEngine(std::move(internalEngine)), quebec(quebec) {}

EngineOutput FrEngine::process(const std::string& text) const {
  EngineOutput output;
  int error = 0;
  char* ipa = cSpellnet_PhoneticizeUTF8(text.c_str(), quebec, &error);
  if (ipa) {
    output.phonemes = ipa;
    cSpellnet_Free(ipa);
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
    auto created = std::make_shared<FrInternalEngine>();
    if (!cSpellnet_InitializeFromFile(dataPath.c_str())) {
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
