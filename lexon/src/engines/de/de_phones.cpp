// German letter-to-sound: every word's pronunciation comes from the lexicon or
// from the CRF model; this step decides which form of a word is looked up,
// where pauses go and how the result is laid out.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "StringUtils.h"
#include "engines/de/de_engine.h"

namespace lexon::de {

namespace {

RegexWrapper compiledPunctuation() {
  const _re front;  // a local front door: the shared one may not be built yet
  return front.compile("[,.:?;!]$", 0);
}

// The marks the normaliser puts around words written in capitals.
SuperStringU32 withoutCapitalMarks(const SuperStringU32& word) {
  return word.replace(std::u32string(U"&"), std::u32string(), -1).replace(std::u32string(U"%"), std::u32string(), -1);
}

// The first code point is upper case; std::range_error "invalid range" on an empty word.
bool beginsUpper(const SuperStringU32& word) { return word[0].isupper(); }

// Pieces between "\n"; empty ones kept, nothing after a final "\n".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

const RegexWrapper punctuation_pattern = compiledPunctuation();

std::string textToPhones(const DeEngine* engine, const std::string& text, EngineOutput& output) {
  const std::shared_ptr<ILexicon> lexicon = engine->lexicon;

  // First pass, over the whole text: the words the lexicon does not know,
  // each given to the CRF model once, in its lower-case form.
  std::set<std::string> unknownWords;
  const std::vector<std::string> pieces = re.split(std::string("\\s"), text);
  for (size_t index = 0; index < pieces.size(); ++index) {
    const SuperStringU32 word =
        withoutCapitalMarks(SuperStringU32(StringUtils::u8_to_u32(punctuation_pattern.sub(std::string(), pieces[index]))));
    if (word.in(lexicon)) continue;
    if (word.empty()) continue;
    // The first word of the text may be capitalised only because it starts a sentence.
    if (index == 0 && beginsUpper(word) && word.lower().in(lexicon)) continue;
    unknownWords.insert(StringUtils::u32_to_u8(word));
  }
  std::map<std::u32string, std::string> crfPronunciations;
  for (const std::string& word : unknownWords) {
    const SuperStringU32 collected(StringUtils::u8_to_u32(word));
    crfPronunciations[collected] = engine->crf->process(StringUtils::u32_to_u8(collected.lower()));
  }
  auto crfOf = [&crfPronunciations](const SuperStringU32& word) -> const std::string* {
    auto found = crfPronunciations.find(word);
    return found == crfPronunciations.end() ? nullptr : &found->second;
  };

  // Second pass, line by line.
  SuperStringU32 total;
  for (const std::string& line : linesOf(text)) {
    SuperStringU32 lineResult;
    // Any white space separates words here, as it separates the pieces of the first pass.
    const std::vector<SuperStringU32> words = SuperStringU32(StringUtils::u8_to_u32(line)).split_whitespace();
    for (size_t index = 0; index < words.size(); ++index) {
      const SuperStringU32 word = withoutCapitalMarks(words[index]);
      if (word == std::string(",")) {
        lineResult += U"_ ";
        continue;
      }
      // A word of nothing but capital marks has no first letter to test.
      if (word.empty()) throw std::range_error("invalid range");
      const std::string utf8 = StringUtils::u32_to_u8(word);
      if (index == 0 && beginsUpper(word)) {
        const SuperStringU32 lower = word.lower();
        const std::string* lowerCrf = crfOf(lower);
        if (lowerCrf && !crfOf(word)) {
          lineResult += StringUtils::u8_to_u32(*lowerCrf) + U" ";
          continue;
        }
        if (lower.in(lexicon) && word.notin(lexicon)) {
          lineResult += StringUtils::u8_to_u32(lexicon->at(StringUtils::u32_to_u8(lower)).value()) + U" ";
          continue;
        }
      }
      if (const std::string* pronunciation = crfOf(word)) {
        lineResult += StringUtils::u8_to_u32(*pronunciation) + U" ";
      } else {
        // Throws std::bad_optional_access for a word neither pass could place.
        lineResult += StringUtils::u8_to_u32(lexicon->at(utf8).value()) + U" ";
      }
    }
    total += lineResult.strip() + U"\n";
  }

  const SuperStringU32 base = total.strip();
  output.addDebugOutput("phonemes_base", base);
  const SuperStringU32 smoothed =
      base.replace(std::u32string(U"."), std::u32string(), -1).replace(std::u32string(U"#"), std::u32string(), -1);
  output.addDebugOutput("phonemes_smoothed", smoothed);
  return StringUtils::u32_to_u8(smoothed.strip());
}

}  // namespace lexon::de
