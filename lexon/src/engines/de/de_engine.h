#pragma once
// The German engine, registered as "de" (talvexbet) and "de_ipa" (IPA): the
// German normaliser, then letter-to-sound by lexicon look-up with a CRF model
// for the words the lexicon does not know.
//
//   auto engine = lexon::de::load("/path/to/resources.dat", false);
//   lexon::EngineOutput out = engine->process("Das Haus");
//
// The alphabet of the result is the alphabet of the three files the engine is
// loaded from ("lexon_resources/de/de[_ipa]_lex_dict.txt.lexdict",
// "..._letter_names.txt", "..._crf.crf"); nothing in the engine changes after
// load returns.
#include <memory>
#include <string>

#include "G2P_CRF.h"
#include "engines_manager.h"
#include "lexicon.h"
#include "re.h"

namespace lexon::de {

class DeEngine : public ILangEngine {
public:
  EngineOutput process(const std::string& text) const override;

  // Words the lexicon does not know. The converter keeps the word it works on,
  // so it is not const; calls are serialised by liblexon's process-wide lock.
  std::unique_ptr<crf::G2P_CRF> crf;
  // Letter names first, the main lexicon second: the first hit wins.
  std::shared_ptr<CombinedLexicon> lexicon;
};

// A complete engine, or an exception: "data path must be provided", "file
// doesn't exist: |<path>|" for a missing lexicon or letter-names file, "file
// is empty (vfs)" for a missing CRF model; errors of the archive loader pass.
std::unique_ptr<DeEngine> load(const std::string& dataPath, bool ipa);

// Registers "de" and "de_ipa" with the language registry.
void registerEngine();

// The phoneme string of normalised German text: lexicon pronunciations, CRF
// pronunciations for unknown words (each distinct word converted once per
// call), "_" for a comma, lines kept; "." and "#" removed at the end. Adds the
// debug stages "phonemes_base" and "phonemes_smoothed" to output.
// Errors: std::range_error "invalid range" for a word that is nothing but
// "&" and "%"; std::bad_optional_access for a word that still ends in a
// punctuation mark and is no lexicon key; errors of the CRF model pass.
std::string textToPhones(const DeEngine* engine, const std::string& text, EngineOutput& output);

// One punctuation mark at the end of a word.
extern const RegexWrapper punctuation_pattern;

}  // namespace lexon::de
