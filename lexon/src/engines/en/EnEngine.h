#pragma once
// The English engines: "en_us", "en_us_ipa" (American letter-to-sound with the
// part-of-speech charts) and "en_uk", "en_uk_ipa" (British letter-to-sound with
// the linking r in IPA). All four hold the same data, loaded from the
// resources archive below "lexon_resources/en/".
//
//   auto engine = lexon::en::load_en_us("/path/to/resources.dat", false);
//   lexon::EngineOutput out = engine->process("Read the book.");
//
// An engine is read-only once loaded; process is const but runs the CRF
// model, which is not safe for overlapping calls: the library's global mutex
// serialises them.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "G2P_CRF.h"
#include "ILexicon.h"
#include "SuperStringU32.h"
#include "engines_manager.h"
#include "pos_tagger.h"

namespace vfs {
class Root;
}

namespace lexon::en {

class EnEngine : public ILangEngine {
public:
  bool ipa = false;
  // Chart rows (word, pronunciation, tags joined by "&&"); rows of fewer than
  // three fields are left out when loading.
  std::vector<std::vector<std::string>> pos_resolve_chart;
  std::vector<std::vector<std::string>> verb_resolve_chart;
  std::set<std::string> pos_resolve_words;
  std::set<std::string> verb_resolve_words;
  std::unique_ptr<PosTagger> tagger;
  std::unique_ptr<crf::G2P_CRF> crf;
  std::shared_ptr<ILexicon> lexicon;
  // Whole words (UTF-8, punctuation attached, case-sensitive) replaced before
  // any other normalisation step.
  std::map<std::string, std::string> special_cases;
  // One capital letter to the pronunciation of its name.
  std::map<SuperStringU32, std::string> letter_names;
  std::string the_before_vowel;
  std::string the_before_consonant;
};

class EnUsEngine final : public EnEngine {
public:
  EngineOutput process(const std::string& text) const override;
};

class EnUkEngine final : public EnEngine {
public:
  EngineOutput process(const std::string& text) const override;
};

// Registers "en_us", "en_us_ipa", "en_uk" and "en_uk_ipa" (loads nothing).
void registerEngine();

// A complete engine or an exception naming the first resource that failed.
std::unique_ptr<EnUsEngine> load_en_us(const std::string& dataPath, bool ipa);
std::unique_ptr<EnUkEngine> load_en_uk(const std::string& dataPath, bool ipa);
// The two charts and the tagger.
void loadCore(EnEngine* engine, std::shared_ptr<vfs::Root> root);

// "ALS" -> "eigh el es" and "mnd" -> "MND", everywhere, also inside words.
std::string preprocessText(std::string text);
// Without ".", "#" and the IPA primary stress mark.
std::string postprocessPhonemes(std::string phonemes);

namespace us {
// The letter-to-sound stage of the American engines; adds no debug item.
std::string textToPhones(const EnUsEngine* engine, const std::string& text, EngineOutput& output);
// The token without a leading "." or "#" when no other "." or "#" follows.
SuperStringU32 remove_dotshashes_from_start(SuperStringU32& token);
// "NN..." -> "NON", "VB..." -> "VRB", any other tag unchanged.
std::string universal_tagset(const std::string& tag);
}  // namespace us

namespace uk {
// The letter-to-sound stage of the British engines; adds the debug item
// "phonemes", and in IPA "linking_r" after the linking-r rule.
std::string textToPhones(const EnUkEngine* engine, const std::string& text, EngineOutput& output);
// A word-final "ɹ" is dropped at the end of the text and before a consonant.
SuperStringU32 LinkingR(const SuperStringU32& text);
}  // namespace uk

}  // namespace lexon::en
