// STAND-IN language engine (see standin_engine.h). What it does:
//   normalized  the text as it reached the engine (after the library's clean-up);
//   phonemes    a text that begins with "phonemes:" gives the rest of the
//               text unchanged (lets tests feed the library's phoneme
//               clean-up); any other text is spelled letter by letter (each
//               letter or digit one phoneme, words separated by " _ ", ASCII
//               letters in lower case);
//   debug       one stage, "eg_standin", holding the phonemes.
#include "engines/standin/standin_engine.h"

#include <cctype>
#include <memory>

#include "SuperStringU32.h"
#include "StringUtils.h"
#include "engines_manager.h"

namespace lexon::standin {

namespace {

const char kPassThroughPrefix[] = "phonemes:";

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
    return spellOut(StringUtils::trim(text));
  }
};

}  // namespace

void registerEngine(const std::string& languages) {
  // A listed name the registry already knows keeps its real engine.
  for (const std::string& entry : StringUtils::split(languages, ",")) {
    const std::string name = engines_manager::normalizeLanguage(entry);
    if (name.empty() || engines_manager::isEngineSupported(name)) continue;
    engines_manager::registerEngine(name, [](const std::string&) -> std::unique_ptr<ILangEngine> {
      return std::make_unique<StandinEngine>();
    });
  }
}

}  // namespace lexon::standin
