// Registration, loading and the stage order of the English engines.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "Log.h"
#include "StringUtils.h"
#include "data_utils.h"
#include "engines/en/EnEngine.h"
#include "engines/en/en_normalizer.h"
#include "engines/modules.h"
#include "lexicon.h"

namespace lexon::en {

namespace {

// Builds the English engines from the resources archive and runs text through them. A loader opens
// the archive, fills the charts and the tagger, then adds the lexicon, the CRF model, the
// replacement tables and the two forms of "the". Processing then reads that data in a fixed order:
// preprocessing, normalisation, the variant's own letter-to-sound step, and removal of the
// leftover marks. Each stage leaves a debug item, so a wrong result can be traced to the stage
// that made it. Registration only stores callbacks, so the archive is opened when a callback runs.
constexpr const char* kTag = "lexon/en";
const std::string kFolder = "lexon_resources/en/";

// Rows of a chart file read untrimmed; "file does not exist" when absent.
std::vector<std::vector<std::string>> readChart(const std::shared_ptr<vfs::Root>& root, const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  for (auto& row : loadVectorOfVectorsOfStrings(root->GetFile(path.c_str()), false)) {
    // ChartResolver reads fields 0 to 2 of a row without checking its size, so shorter rows must
    // be kept out here.
    if (row.size() < 3) {
      talvex::logLine(kTag, "%s: row of %zu field(s) skipped", path.c_str(), row.size());
      continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The variant is the start of the file names: "en_us" with ipa set loads
// "en_us_ipa_lex_dict.txt.lexdict".
template <typename Engine>
std::unique_ptr<Engine> loadEngine(const std::string& variant, const std::string& dataPath, bool ipa) {
  const std::string suffix = ipa ? "_ipa" : "";
  std::shared_ptr<vfs::Root> root = openArchive(dataPath);
  auto engine = std::make_unique<Engine>();
  engine->ipa = ipa;
  loadCore(engine.get(), root);
  engine->lexicon = BinaryLexicon::load(root, kFolder + variant + suffix + "_lex_dict.txt.lexdict");
  engine->crf = createCRFFromVFS(root, kFolder + variant + suffix + "_crf.crf");

  // This name has no "_ipa" part: both engines of a variant share one list, because it replaces
  // spelling, not sounds.
  const std::string specialPath = kFolder + variant + "_special_cases.txt";
  for (auto& row : loadVectorOfVectorsOfStrings(root->GetFile(specialPath.c_str()), false)) {
    if (row.size() < 2) {
      talvex::logLine(kTag, "%s: row of %zu field(s) skipped", specialPath.c_str(), row.size());
      continue;
    }
    // When a word is listed twice, the later row wins.
    engine->special_cases[row[0]] = row[1];
  }

  const std::string lettersPath = kFolder + variant + suffix + "_letter_names.txt";
  for (auto& row : loadVectorOfVectorsOfStrings(root, lettersPath, false)) {
    if (row.size() < 2) {
      talvex::logLine(kTag, "%s: row of %zu field(s) skipped", lettersPath.c_str(), row.size());
      continue;
    }
    // The key is UTF-32 because spell looks up one code point at a time; a row whose first field
    // is longer is never found.
    engine->letter_names[SuperStringU32(StringUtils::u8_to_u32(row[0]))] = row[1];
  }

  // convert puts one of these two strings in place of each "the", depending on the sound that
  // follows.
  const bool us = variant == "en_us";
  if (ipa) {
    engine->the_before_vowel = us ? "ði" : "ðiː";
    engine->the_before_consonant = "ðə";
  } else {
    engine->the_before_vowel = "Di";
    engine->the_before_consonant = us ? "DA" : "DE";
  }
  return engine;
}

// The stages shared by both variants; stage runs the letter-to-sound step.
template <typename Stage>
EngineOutput runStages(const EnEngine* engine, const std::string& text, Stage stage) {
  EngineOutput output;
  const std::string pre = preprocessText(text);
  output.addDebugOutput("eg_preprocessed", SuperStringU32(pre.c_str()));
  output.normalized = normalize(engine, pre);
  output.addDebugOutput("eg_normalized", SuperStringU32(output.normalized.c_str()));
  // The stage also receives the output, so the British items "phonemes" and "linking_r" land
  // between "eg_normalized" and "eg_phonemes".
  const std::string phon = stage(output.normalized, output);
  output.addDebugOutput("eg_phonemes", SuperStringU32(phon.c_str()));
  output.phonemes = postprocessPhonemes(phon);
  output.addDebugOutput("eg_phoneticized", SuperStringU32(output.phonemes.c_str()));
  return output;
}

}  // namespace

void loadCore(EnEngine* engine, std::shared_ptr<vfs::Root> root) {
  engine->pos_resolve_chart = readChart(root, kFolder + "pos_resolve_chart.txt");
  engine->verb_resolve_chart = readChart(root, kFolder + "verb_resolve_chart.txt");
  // The word sets let the resolver skip the row-by-row chart search for words that have no row.
  for (const auto& row : engine->pos_resolve_chart) engine->pos_resolve_words.insert(row[0]);
  for (const auto& row : engine->verb_resolve_chart) engine->verb_resolve_words.insert(row[0]);
  // The tagger is handed to the engine only after its load returns, so an exception leaves the
  // engine without a half-loaded one.
  auto tagger = std::make_unique<PosTagger>();
  tagger->load(root, kFolder);
  engine->tagger = std::move(tagger);
}

std::unique_ptr<EnUsEngine> load_en_us(const std::string& dataPath, bool ipa) {
  return loadEngine<EnUsEngine>("en_us", dataPath, ipa);
}

std::unique_ptr<EnUkEngine> load_en_uk(const std::string& dataPath, bool ipa) {
  return loadEngine<EnUkEngine>("en_uk", dataPath, ipa);
}

std::string preprocessText(std::string text) {
  // Both replacements respect case: "als" and "Mnd" pass unchanged.
  text = StringUtils::replaceAll(text, "ALS", "eigh el es");
  return StringUtils::replaceAll(text, "mnd", "MND");
}

std::string postprocessPhonemes(std::string phonemes) {
  // These marks go last, after the letter-to-sound step has used "." and "#" on its tokens. Other
  // marks, such as the secondary stress "ˌ", stay.
  phonemes = StringUtils::replaceAll(phonemes, ".", "");
  phonemes = StringUtils::replaceAll(phonemes, "#", "");
  return StringUtils::replaceAll(phonemes, "ˈ", "");
}

EngineOutput EnUsEngine::process(const std::string& text) const {
  // runStages knows only the base class; the lambda captures this to hand the stage the concrete
  // engine type.
  return runStages(this, text, [this](const std::string& normalized, EngineOutput& output) {
    return us::textToPhones(this, normalized, output);
  });
}

EngineOutput EnUkEngine::process(const std::string& text) const {
  return runStages(this, text, [this](const std::string& normalized, EngineOutput& output) {
    return uk::textToPhones(this, normalized, output);
  });
}

void registerEngine() {
  // The name fixes both the variant and the ipa flag. Each call loads a new engine that shares no
  // data with an earlier one.
  engines_manager::registerEngine("en_us", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load_en_us(std::string(dataPath), false);
  });
  engines_manager::registerEngine("en_us_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load_en_us(std::string(dataPath), true);
  });
  engines_manager::registerEngine("en_uk", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load_en_uk(std::string(dataPath), false);
  });
  engines_manager::registerEngine("en_uk_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load_en_uk(std::string(dataPath), true);
  });
}

}  // namespace lexon::en
