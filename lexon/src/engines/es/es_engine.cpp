// Loading, registration and letter-to-sound of the Spanish engine.
#include <unicode/uchar.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Log.h"
#include "StringUtils.h"
#include "data_utils.h"
#include "engines/es/EsEngine.h"
#include "engines/es/es_normalizer.h"
#include "engines/modules.h"
#include "lexicon.h"
#include "re.h"

namespace lexon {

namespace {

// Pieces between occurrences of the separator; a separator at the very end
// opens no piece; a text without it (the empty text too) is one piece.
std::vector<std::u32string> split(const std::u32string& text, const std::string& separator) {
  // The separator must not be empty: find would then return start itself each time, start would
  // not advance, and the loop would not end.
  const std::u32string sep = StringUtils::u8_to_u32(separator);
  std::vector<std::u32string> pieces;
  size_t start = 0;
  for (size_t at = text.find(sep); at != std::u32string::npos; at = text.find(sep, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  if (start < text.size() || pieces.empty()) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

namespace es {

// Matches one mark at the end only, so "hola?!" loses just the "!".
const RegexWrapper punctuation_pattern = re.compile(std::string("[,.:?;!]$"), 0);
// The form normalize gives a word written in capitals, such as "&%ONU%&". Digits, small letters or
// a mark after the closing "&" make the match fail, so a word with punctuation has to go through
// bareWord first.
const RegexWrapper caps_macro = re.compile(
    std::string("^(&%[A-Z\\x{00c0}-\\x{00c5}\\x{00c7}-\\x{00cf}\\x{00d1}-\\x{00d6}\\x{00d9}-\\x{00dd}]+%&)$"), 0);

namespace {

constexpr const char* kTag = "lexon/es";
const std::string kPrefix = "lexon_resources/es_us/es_us";
const SuperStringU32 kAmp("&");
const SuperStringU32 kPct("%");

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// Has to run before keyOf: in "&%ONU%&," the final comma would keep strip from reaching the
// closing "&" and "%".
SuperStringU32 bareWord(const SuperStringU32& word) { return punctuation_pattern.sub(std::string(), word); }

// The form in which words are looked up, both in the lexicon and in crfCache. The "&" is the outer
// marker and goes first: "&%ONU%&" becomes "%ONU%", then "ONU". A word made only of markers gives
// an empty key.
SuperStringU32 keyOf(const SuperStringU32& bare) { return bare.strip(kAmp).strip(kPct).upper(); }

bool matches(const RegexWrapper& pattern, const SuperStringU32& text) {
  return pattern.match(static_cast<const std::u32string&>(text));
}

}  // namespace

std::unique_ptr<EsEngine> load(const std::string& dataPath, bool ipa) {
  // The suffix alone selects the data set: with ipa the lexicon is
  // "lexon_resources/es_us/es_us_ipa_lex_dict.txt.lexdict", and the other two names change in the
  // same way.
  const std::string suffix = ipa ? "_ipa" : "";
  std::shared_ptr<vfs::Root> root = openArchive(dataPath);
  auto engine = std::make_unique<EsEngine>();
  engine->lexicon = BinaryLexicon::load(root, kPrefix + suffix + "_lex_dict.txt.lexdict");
  engine->crf = createCRFFromVFS(root, kPrefix + suffix + "_crf.crf");
  const std::string lettersPath = kPrefix + suffix + "_letter_names.txt";
  for (auto& row : loadVectorOfVectorsOfStrings(root, lettersPath, false)) {
    // Fields 1 and 2 are read below, so a shorter row would be indexed past its end.
    if (row.size() < 3) {
      talvex::logLine(kTag, "%s: row of %zu field(s) skipped", lettersPath.c_str(), row.size());
      continue;
    }
    const std::u32string letter = StringUtils::u8_to_u32(row[1]);
    // Only the first character of the field is the key, and a later row for the same letter
    // replaces an earlier one. An empty field is stored under U'\0'.
    engine->letter_names[letter.empty() ? U'\0' : letter.front()] = row[2];
  }
  return engine;
}

EngineOutput EsEngine::process(const std::string& text) const {
  EngineOutput output;
  output.normalized = normalize(this, text);
  // Phones are made from the normalized text, not the input, because textToPhones relies on the
  // "&%...%&" markers and the separate commas that normalize writes.
  output.phonemes = textToPhones(this, StringUtils::u8_to_u32(output.normalized));
  return output;
}

// Drops a leading "." or "#" only when it is the token's sole mark: ".a" becomes "a", while ".a.b"
// stays whole. A lone "." becomes empty, and an empty token throws.
SuperStringU32 remove_dotshashes_from_start(SuperStringU32& token) {
  if (token.empty()) throw std::range_error("invalid range");
  const auto mark = [](char32_t c) { return c == U'.' || c == U'#'; };
  if (!mark(token.front())) return token;
  for (size_t i = 1; i < token.size(); ++i)
    if (mark(token.at(i))) return token;
  return SuperStringU32(token.substr(1));
}

// Works in two passes: the first collects the words the lexicon lacks and converts them with the
// CRF, the second builds the phones line by line from the lexicon, the letter names and those
// conversions.
std::string textToPhones(const EsEngine* engine, const std::u32string& text) {
  const RegexWrapper leading = re.compile(std::string("^[ _]+"), 0);
  const RegexWrapper trailing = re.compile(std::string("[ _]+$"), 0);
  const RegexWrapper runs = re.compile(std::string("[^\\S\\n]{2,}"), 0);

  const std::vector<SuperStringU32> pieces = re.split(SuperStringU32("\\s"), SuperStringU32(text));
  const SuperStringU32 first = bareWord(pieces.front()).strip(kAmp).strip(kPct);
  // "A", "E" and "Y" are also Spanish words, so at the start of the text such a capital is read as
  // a word and not by its letter name.
  const bool firstWordIsLetterWord =
      first == std::string("A") || first == std::string("E") || first == std::string("Y");

  // Words missing from the lexicon, each converted once, in byte order.
  std::set<std::string> missingWords;
  for (size_t i = 1; i <= pieces.size(); ++i) {
    const SuperStringU32& piece = pieces[i - 1];
    // Marked capitals need no CRF conversion, since the second pass spells them from letter_names.
    if (matches(caps_macro, piece) && !(i == 1 && firstWordIsLetterWord)) continue;
    const SuperStringU32 key = keyOf(bareWord(piece));
    // Splitting on single white-space characters leaves empty pieces between adjacent ones; their
    // empty keys are dropped here.
    if (!key.empty() && key.notin(engine->lexicon)) missingWords.insert(u8(key));
  }
  std::map<std::string, std::string> crfCache;
  for (const std::string& word : missingWords)
    crfCache[word] = engine->crf->process(u8(SuperStringU32(StringUtils::u8_to_u32(word)).lower()));

  std::vector<SuperStringU32> results;
  for (const std::u32string& lineText : split(text, "\n")) {
    std::string built;
    int j = 0;
    // Any white space separates words (a tab, a no-break or a thin space as
    // well as the space), as it separates the pieces of the first pass.
    for (const SuperStringU32& word : SuperStringU32(lineText).split_whitespace()) {
      ++j;
      const SuperStringU32 bare = bareWord(word);
      const SuperStringU32 key = keyOf(bare);
      const std::string keyU8 = u8(key);
      // Tested on the word as written and before the lookups, because bareWord would strip the
      // comma and leave an empty key. The "_" stands for the pause.
      if (word == std::string(",")) {
        built += "_ ";
      } else if (auto entry = engine->lexicon->at(keyU8)) {
        // The lexicon comes before spelling, so a word in capitals that has an entry is read as a
        // word.
        built += *entry + " ";
      } else if (matches(caps_macro, bare) && !(j == 1 && firstWordIsLetterWord)) {
        // Letter names are appended with no separator of their own; a single space closes the
        // whole word.
        for (char32_t c : key) {
          auto name = engine->letter_names.find(c);
          if (name == engine->letter_names.end()) {
            // A letter the names file lacks is left out rather than failing the whole text.
            talvex::logLine(kTag, "no letter name for U+%04X: letter skipped", static_cast<unsigned>(c));
            continue;
          }
          built += name->second;
        }
        built += " ";
      } else if (auto cached = crfCache.find(keyU8); cached != crfCache.end()) {
        built += cached->second + " ";
      } else if (bare == std::string("&%") || bare == std::string("%&")) {
        // Half a marker standing alone has no sound. It is skipped here because the branch below
        // would end the line.
        continue;
      } else {
        break;  // a word no source covers ends its line
      }
    }

    std::string line;
    for (auto& item : SuperStringU32(StringUtils::u8_to_u32(built)).split())
      if (!item.isspace()) line += u8(remove_dotshashes_from_start(item)) + " ";
    // Pauses at either end of a line are dropped with the spaces around them: "_ o l a _ " becomes
    // "o l a". Double spaces left by emptied tokens are then reduced to one.
    std::u32string cleaned = leading.sub(std::string(), StringUtils::u8_to_u32(line));
    cleaned = trailing.sub(std::string(), cleaned);
    cleaned = runs.sub(std::string(" "), cleaned);
    // Added even when empty, so blank lines inside the text survive: "hola\n\nadiós" gives three
    // results, the middle one empty.
    results.emplace_back(std::move(cleaned));
  }
  return u8(SuperStringU32(U"\n").join(results));
}

// Both names share one loader and differ only in the ipa flag; the data files are opened when a
// registered function is called with a path.
void registerEngine() {
  engines_manager::registerEngine("es_us", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(std::string(dataPath), false);
  });
  engines_manager::registerEngine("es_us_ipa", [](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
    return load(std::string(dataPath), true);
  });
}

}  // namespace es
}  // namespace lexon
