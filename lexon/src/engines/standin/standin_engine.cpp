// STAND-IN language engine (see standin_engine.h). What it does:
//   normalized  the text as it reached the engine (after the library's clean-up);
//   phonemes    a table of a few known texts per language; a text that begins
//               with "phonemes:" gives the rest of the text unchanged (lets
//               tests feed the library's phoneme clean-up); any other text is
//               spelled letter by letter (each letter or digit one phoneme,
//               words separated by " _ ", ASCII letters in lower case);
//   debug       one stage, "eg_standin", holding the phonemes.
#include "engines/standin/standin_engine.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <utility>

#include "SuperStringU32.h"
#include "StringUtils.h"
#include "engines/modules.h"
#include "engines_manager.h"

namespace lexon::standin {

namespace {

const char kPassThroughPrefix[] = "phonemes:";

// (language, text) -> phoneme string; texts compared after trimming ASCII white space.
const std::map<std::pair<std::string, std::string>, std::string>& knownTexts() {
  static const std::map<std::pair<std::string, std::string>, std::string> table = {
      {{"de", "Hallo Welt."}, "h ˈa l o _ v ˈɛ l t ."},
  };
  return table;
}

// Letters and digits one phoneme each; ASCII white space and punctuation only
// separate words. Ill-formed UTF-8 raises std::range_error.
std::string spellOut(const std::string& text) {
  std::string result;
  bool wordOpen = false;
  bool pendingBoundary = false;
  for (char32_t c : StringUtils::u8_to_u32(text)) {
    if (c < 0x80 && (std::isspace(static_cast<int>(c)) || std::ispunct(static_cast<int>(c)))) {
      if (wordOpen) pendingBoundary = true;
      continue;
    }
    if (!result.empty()) result += pendingBoundary ? " _ " : " ";
    pendingBoundary = false;
    wordOpen = true;
    if (c < 0x80) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
    result += StringUtils::u32_to_u8(std::u32string(1, c));
  }
  return result;
}

class StandinEngine : public ILangEngine {
public:
  explicit StandinEngine(std::string language) : language_(std::move(language)) {}

  EngineOutput process(const std::string& text) const override {
    EngineOutput output;
    output.normalized = text;
    output.phonemes = phonemesOf(text);
    output.addDebugOutput("eg_standin", SuperStringU32(output.phonemes.c_str()));
    return output;
  }

private:
  std::string phonemesOf(const std::string& text) const {
    if (text.rfind(kPassThroughPrefix, 0) == 0) return text.substr(sizeof(kPassThroughPrefix) - 1);
    const std::string trimmed = StringUtils::trim(text);
    auto known = knownTexts().find({language_, trimmed});
    if (known != knownTexts().end()) return known->second;
    return spellOut(trimmed);
  }

  std::string language_;
};

}  // namespace

void registerEngine(const std::string& languages) {
  // "all" selects every language whose engine is not built; other names in
  // the list select themselves, and a name the registry does not know at all
  // (a test language) gets the stand-in too.
  bool all = false;
  std::vector<std::string> selected;
  for (const std::string& entry : StringUtils::split(languages, ",")) {
    if (StringUtils::trim(entry) == "all") all = true;
    else selected.push_back(engines_manager::normalizeLanguage(entry));
  }
  auto registerStandin = [](const std::string& name) {
    engines_manager::registerEngine(name, [name](const std::string&) -> std::unique_ptr<ILangEngine> {
      return std::make_unique<StandinEngine>(name);
    });
  };
  for (const std::string& name : unbuiltLanguages()) {
    if (all || std::find(selected.begin(), selected.end(), name) != selected.end()) registerStandin(name);
  }
  for (const std::string& name : selected) {
    if (!name.empty() && !engines_manager::isEngineSupported(name)) registerStandin(name);
  }
}

}  // namespace lexon::standin
