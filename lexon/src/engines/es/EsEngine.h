#pragma once
// The Spanish engine, served under "es_us" (talvexbet) and "es_us_ipa" (IPA):
// the same code over different data files below "lexon_resources/es_us/".
//
//   auto engine = lexon::es::load("/path/to/resources.dat", false);
//   lexon::EngineOutput out = engine->process("Hola, mundo.");
//
// Read-only once loaded; the CRF model is not safe for overlapping calls, so
// the library's global mutex serialises process.
#include <map>
#include <memory>
#include <string>

#include "G2P_CRF.h"
#include "ILexicon.h"
#include "SuperStringU32.h"
#include "engines_manager.h"

namespace lexon::es {

class EsEngine final : public ILangEngine {
public:
  EngineOutput process(const std::string& text) const override;

  std::shared_ptr<ILexicon> lexicon;
  std::unique_ptr<crf::G2P_CRF> crf;
  // One letter to the pronunciation of its name.
  std::map<char32_t, std::string> letter_names;
};

// Registers "es_us" and "es_us_ipa" (loads nothing).
void registerEngine();

// A complete engine or an exception naming the first resource that failed.
std::unique_ptr<EsEngine> load(const std::string& dataPath, bool ipa);

// The letter-to-sound stage: normalised text to phonemes, line by line.
std::string textToPhones(const EsEngine* engine, const std::u32string& text);
// The token without a leading "." or "#" when no other "." or "#" follows.
SuperStringU32 remove_dotshashes_from_start(SuperStringU32& token);

}  // namespace lexon::es
