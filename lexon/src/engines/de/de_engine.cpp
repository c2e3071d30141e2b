// The German engine: loading of its three resource files and the order of its steps.
#include "engines/de/de_engine.h"

#include "data_utils.h"
#include "engines/de/de_normalizer.h"
#include "engines/modules.h"

namespace lexon::de {

namespace {

const char kPrefix[] = "lexon_resources/de/de";

}  // namespace

EngineOutput DeEngine::process(const std::string& text) const {
  EngineOutput output;
  output.normalized = normalize(this, text);
  output.phonemes = textToPhones(this, output.normalized, output);
  return output;
}

std::unique_ptr<DeEngine> load(const std::string& dataPath, bool ipa) {
  const std::string prefix = std::string(kPrefix) + (ipa ? "_ipa" : "");
  std::shared_ptr<vfs::Root> root = openArchive(dataPath);
  auto engine = std::make_unique<DeEngine>();
  engine->lexicon = std::make_shared<CombinedLexicon>();
  auto& lexicons = engine->lexicon->lexicons;
  lexicons.insert(lexicons.begin(), BinaryLexicon::load(root, prefix + "_lex_dict.txt.lexdict"));
  // The letter names go in front: a word that is both is read as a letter name.
  lexicons.insert(lexicons.begin(),
                  VectorLexicon::load(loadVectorOfVectorsOfStrings(root, prefix + "_letter_names.txt", false)));
  engine->crf = createCRFFromVFS(root, prefix + "_crf.crf");
  return engine;
}

void registerEngine() {
  engines_manager::registerEngine("de", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(dataPath, false);
  });
  engines_manager::registerEngine("de_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(dataPath, true);
  });
}

}  // namespace lexon::de
