#pragma once
// The French engines, "fr_fr_ipa" (French of France) and "fr_ca_ipa" (Quebec
// French): both hand the whole text to libspellnet, which normalises it and
// returns IPA. They differ only in the quebec flag passed on every call.
//
//   auto engine = lexon::fr_ca::load("/path/to/resources.dat", true);
//   lexon::EngineOutput out = engine->process("Bonjour.");   // out.phonemes: IPA
//
// libspellnet holds one model per process. The French engines share it: the
// first one loaded initialises libspellnet with its data path, the last one
// destroyed finalises it. Loading is not locked: the caller must not load two
// French engines at the same time (liblexon's callers serialise loading).
//
// libspellnet is not linked: it brings the tensor runtime, which most
// processes using liblexon never need. It is opened on the first French
// engine loaded, beside liblexon first, then by the loader's normal search.
#include <memory>
#include <string>

#include "cSpellnet.h"
#include "engines_manager.h"

namespace lexon::fr_ca {

// The libspellnet functions the French engines call.
struct SpellnetFunctions {
  decltype(&cSpellnet_InitializeFromFile) initializeFromFile;
  decltype(&cSpellnet_PhoneticizeUTF8) phoneticize;
  decltype(&cSpellnet_Free) free;
  decltype(&cSpellnet_Finalize) finalize;
};

// libspellnet's functions, the library opened on the first call; nullptr
// when it cannot be opened (the reason is in spellnetLoadError()).
const SpellnetFunctions* spellnet();
std::string spellnetLoadError();
// Puts other functions in place of libspellnet's (tests count the calls with
// it); nullptr goes back to libspellnet.
void replaceSpellnet(const SpellnetFunctions* functions);

// Stands for the model loaded into libspellnet; releasing the last share of
// it unloads the model (cSpellnet_Finalize).
class FrInternalEngine {
public:
  FrInternalEngine() = default;
  ~FrInternalEngine();
  FrInternalEngine(const FrInternalEngine&) = delete;
  FrInternalEngine& operator=(const FrInternalEngine&) = delete;
};

// The model currently shared by the French engines; expired when none exists.
extern std::weak_ptr<FrInternalEngine> sharedInternalEngine;

class FrEngine : public ILangEngine {
public:
  FrEngine(std::shared_ptr<FrInternalEngine> internalEngine, bool quebec);
  // phonemes: libspellnet's IPA; normalized stays empty; no debug stages.
  // A failure that libspellnet reports raises std::runtime_error.
  EngineOutput process(const std::string& text) const override;

  std::shared_ptr<FrInternalEngine> internalEngine;
  bool quebec;
};

// A French engine sharing the loaded model, or loading it from dataPath when
// none is loaded. A model libspellnet cannot load raises std::runtime_error
// and leaves nothing loaded and nothing shared.
std::unique_ptr<FrEngine> load(const std::string& dataPath, bool quebec);

// Registers "fr_fr_ipa" and "fr_ca_ipa" with the language registry.
void registerEngine();

}  // namespace lexon::fr_ca
