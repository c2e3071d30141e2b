#pragma once
// The Brazilian Portuguese engine ("pt_br", and "pt_br_ipa" over the IPA
// lexicon, letter names and CRF model): the Portuguese normaliser, then the
// letter-to-sound step that writes each pronunciation symbol as the one-byte
// code of the phoneme code table.
//
//   auto engine = lexon::pt::load_pt_br("/path/to/resources", false);
//   lexon::EngineOutput out = engine->process("Olá, mundo");
//
// Resources (in the archive at the data path): "lexon_resources/pt/pt[_ipa]_crf.crf",
// "lexon_resources/pt/pt_phonemes_dict.txt" (shared by both variants),
// "lexon_resources/pt/pt[_ipa]_lex_dict.txt.lexdict" and
// "lexon_resources/pt/pt_br[_ipa]_letter_names.txt". Loading throws on the
// first missing one; nothing changes after loading, so process may be called
// from any thread (liblexon serialises the calls anyway).
#include <map>
#include <memory>
#include <string>

#include "G2P_CRF.h"
#include "SuperStringU32.h"
#include "engines_manager.h"
#include "lexicon.h"

namespace lexon::pt {

class BasePtEngine : public ILangEngine {
public:
  std::string language;  // handed to the normaliser; "pt_br" for both variants
  std::unique_ptr<crf::G2P_CRF> crf;
  std::shared_ptr<CombinedLexicon> lexicon;  // letter names first, main lexicon second
  // Pronunciation symbol (one or two characters) -> the byte written for it.
  std::map<SuperStringU32, char> phonemeCodes;
};

class PtBrEngine : public BasePtEngine {
public:
  EngineOutput process(const std::string& text) const override;
};

void registerEngine();
std::unique_ptr<PtBrEngine> load_pt_br(const std::string& dataPath, bool ipa);

// Fills the code table from its rows: a row of exactly two columns maps
// column 0 to the low eight bits of column 1's first code point; other rows
// are ignored; a later row replaces an earlier one with the same key.
void fillPhonemeCodes(std::map<SuperStringU32, char>& codes, const std::vector<std::vector<std::u32string>>& rows);

// The normalised text as a string of phoneme codes, " " and "_".
std::string phoneticize(const BasePtEngine* engine, const SuperStringU32& text);

// Every "." and then every "#" removed.
std::string postprocessPhonemes(std::string phonemes);

}  // namespace lexon::pt
