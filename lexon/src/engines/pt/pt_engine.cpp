// The Brazilian Portuguese engine: loading its resources, one call from text
// to phoneme codes, and its registration under "pt_br" and "pt_br_ipa".
#include "engines/pt/pt_engine.h"

#include "StringUtils.h"
#include "data_utils.h"
#include "engines/pt/pt_normalizer.h"

namespace lexon::pt {

namespace {
const char* const kCodeTable = "lexon_resources/pt/pt_phonemes_dict.txt";
}  // namespace

void fillPhonemeCodes(std::map<SuperStringU32, char>& codes, const std::vector<std::vector<std::u32string>>& rows) {
  for (const std::vector<std::u32string>& row : rows) {
    if (row.size() != 2) continue;
    // An empty second column gives code 0, so the symbol is still entered in the map, with a NUL
    // byte as its code.
    const char32_t first = row[1].empty() ? 0 : row[1].front();
    // Masking keeps one byte per symbol: U+0259 becomes 0x59, the same byte as "Y", so symbols
    // whose code points differ by a multiple of 256 share a code.
    codes[SuperStringU32(row[0])] = static_cast<char>(first & 0xFF);
  }
}

std::unique_ptr<PtBrEngine> load_pt_br(const std::string& dataPath, bool ipa) {
  // Spliced into the CRF, lexicon and letter-name paths, giving "pt_crf.crf" or "pt_ipa_crf.crf";
  // the code table path has no variant.
  const std::string variant = ipa ? "_ipa" : "";
  std::shared_ptr<vfs::Root> root = openArchive(dataPath);
  auto engine = std::make_unique<PtBrEngine>();
  engine->language = "pt_br";
  engine->crf = createCRFFromVFS(root, "lexon_resources/pt/pt" + variant + "_crf.crf");
  fillPhonemeCodes(engine->phonemeCodes, loadVectorOfVectorsOfStringsU(root->GetFile(kCodeTable), true));
  engine->lexicon = std::make_shared<CombinedLexicon>();
  auto& lexicons = engine->lexicon->lexicons;
  // Both inserts go to the front, so the letter names, inserted last, end up ahead of this main
  // lexicon. Swapping the two calls would reverse that order.
  lexicons.insert(lexicons.begin(),
                  BinaryLexicon::load(root, "lexon_resources/pt/pt" + variant + "_lex_dict.txt.lexdict"));
  lexicons.insert(lexicons.begin(),
                  VectorLexicon::load(loadVectorOfVectorsOfStrings(
                      root, "lexon_resources/pt/pt_br" + variant + "_letter_names.txt", false)));
  return engine;
}

EngineOutput PtBrEngine::process(const std::string& text) const {
  EngineOutput output;
  const SuperStringU32 normalized = normalize(this, SuperStringU32(StringUtils::u8_to_u32(text)));
  output.normalized = StringUtils::u32_to_u8(normalized);
  output.phonemes = postprocessPhonemes(phoneticize(this, SuperStringU32(StringUtils::u8_to_u32(output.normalized))));
  return output;
}

// Runs on finished codes, byte by byte, so a phoneme coded as either mark would be removed too.
std::string postprocessPhonemes(std::string phonemes) {
  phonemes = StringUtils::replaceAll(phonemes, ".", "");
  return StringUtils::replaceAll(phonemes, "#", "");
}

void registerEngine() {
  for (bool ipa : {false, true}) {
    // The loader captures ipa by value because the loop variable is gone once the loop ends.
    engines_manager::registerEngine(ipa ? "pt_br_ipa" : "pt_br",
                                    [ipa](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
                                      return load_pt_br(std::string(dataPath), ipa);
                                    });
  }
}

}  // namespace lexon::pt
