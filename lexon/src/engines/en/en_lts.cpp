// Letter-to-sound of the English engines. The American and the British stage
// share their steps: lines, the CRF pass over the words missing from the
// lexicon, the per-word choice of a pronunciation, the article "the" and the
// line clean-up. They differ where noted (the "a" text, the part-of-speech
// charts, the vowel sets, the leading-mark removal, the linking r).
#include <unicode/uchar.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Log.h"
#include "StringUtils.h"
#include "engines/en/EnEngine.h"
#include "re.h"

namespace lexon {

// Turns normalised text into phonemes, line by line. The whole text is first searched for words
// the lexicon lacks, so the CRF model runs once for each distinct one. Each word then takes the
// first source that answers: the fixed cases, the part-of-speech charts (American only), the
// lexicon, the CRF results, or its letter names. "The" stays a placeholder until the line's sounds
// are known, since its form depends on the next one. The American entry point answers a text that
// is just "a" by itself, and the British one applies the linking r to the finished IPA.
std::vector<std::string> vector_if(const std::vector<std::string>& items,
                                   const std::function<bool(const std::string&)>& keep) {
  std::vector<std::string> out;
  for (const auto& item : items)
    if (keep(item)) out.push_back(item);
  return out;
}

namespace en {

namespace {

constexpr const char* kTag = "lexon/en";

// Matches one mark at the very end, so "end?!" becomes "end?" and not "end".
const RegexWrapper punctuation_pattern = re.compile(std::string("[,.:?;!]$"), 0);
// A word the normaliser marked as capitals, such as "&%NASA%&"; it is spelled out when the lexicon
// has no entry for it.
const RegexWrapper caps_macro = re.compile(std::string("^(&%[A-Z]+%&)$"), 0);

// These sets are compared with the start of a token, and case matters: "a" and "A" are separate
// symbols.
const std::set<std::string> talvex_vowels = {"a", "M", "A", "c", "W", "Y", "E", "R", "I", "i", "o", "O", "U", "u"};
// A diphthong needs its own entry when its first sign is not listed alone: "eɪ" counts as a vowel,
// but "e" before another sign does not.
const std::set<std::string> talvex_vowels_ipa_us = {"i", "ɪ", "eɪ", "ɛ", "æ", "ɑ", "ʌ", "ə",
                                                    "u", "ʊ", "oʊ", "ɔ", "aɪ", "aʊ", "ɔɪ"};
const std::set<std::string> talvex_vowels_ipa_uk = {"i", "ɪ", "eɪ", "ɛ", "æ", "ɑ", "ʌ", "ə", "u", "ʊ",
                                                    "əʊ", "ɒ", "ɔ", "aɪ", "aʊ", "ɔɪ", "ɪə", "ʊə", "eə"};

const SuperStringU32 kAmp("&");
const SuperStringU32 kPct("%");
// It has no space, so it survives the later split as one token, and its small letters keep it from
// matching caps_macro.
const char kThePlaceholder[] = "&%the%&";

SuperStringU32 bareWord(const SuperStringU32& word) { return punctuation_pattern.sub(std::string(), word); }

// The ampersands are outermost and must go first: "&%US%&" becomes "%US%", then "US". Lexicon and
// CRF table are both asked with this upper-case key.
SuperStringU32 keyOf(const SuperStringU32& bare) { return bare.strip(kAmp).strip(kPct).upper(); }

std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

// The pieces of the text at each "\n"; the piece after the last one counts
// only when it is not empty (a text without "\n" is one line, even empty).
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // "a\n\nb\n" gives "a", "" and "b": inner empty lines are kept, but a final line break adds
  // none.
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  return lines;
}

// The CRF pronunciation of every distinct key of the text missing from the
// lexicon, converted once each, in byte order.
std::map<std::string, std::string> convertMissingWords(const EnEngine* engine, const std::string& text) {
  // The set removes repeats and, being ordered, fixes the order of the CRF calls.
  std::set<std::string> missing;
  for (const std::string& piece : re.split(std::string("\\s"), text)) {
    const SuperStringU32 raw(StringUtils::u8_to_u32(piece));
    // Capitals words are spelled from letter names in convert, so they need no CRF result.
    if (caps_macro.match(static_cast<const std::u32string&>(raw))) continue;
    const SuperStringU32 key = keyOf(bareWord(raw));
    // Splitting at single spaces yields empty pieces where spaces repeat; their empty keys are
    // dropped here.
    if (!key.empty() && key.notin(engine->lexicon)) missing.insert(u8(key));
  }
  std::map<std::string, std::string> table;
  // The model is given the lower-case word, but the table keeps the upper-case key that convert
  // looks up.
  for (const std::string& key : missing) table[key] = engine->crf->process(u8(SuperStringU32(StringUtils::u8_to_u32(key)).lower()));
  return table;
}

// The names of the letters of a capitals word run together. A letter the
// letter-names file lacks is left out (and logged) rather than failing the
// whole text.
std::string spell(const EnEngine* engine, const SuperStringU32& key) {
  // When no letter has a name the result is empty, and convert then adds only a space, which its
  // split removes.
  std::string out;
  for (char32_t c : key) {
    auto it = engine->letter_names.find(SuperStringU32(std::u32string(1, c)));
    if (it == engine->letter_names.end()) {
      talvex::logLine(kTag, "no letter name for U+%04X: letter skipped", static_cast<unsigned>(c));
      continue;
    }
    out += it->second;
  }
  return out;
}

// The part-of-speech choice of one line of the American engines.
class ChartResolver {
public:
  // Tags the line once per chart that needs it and queues the tags of the chart words in reading
  // order. resolve takes them from the front, so it must be called for the words from left to
  // right.
  ChartResolver(const EnEngine* engine, const std::vector<SuperStringU32>& words, const SuperStringU32& line)
      : engine_(engine) {
    std::set<SuperStringU32> posWords, verbWords;
    for (const auto& word : words) {
      const SuperStringU32 upper = word.upper();
      const std::string key = u8(upper);
      if (engine->pos_resolve_words.count(key)) posWords.insert(upper);
      if (engine->verb_resolve_words.count(key)) verbWords.insert(upper);
    }
    // A line without chart words is never tagged. Both queues stay empty, and resolve then finds
    // nothing.
    if (posWords.empty() && verbWords.empty()) return;
    // The tagger should see plain words, so the "&" and "%" around marked words are removed first.
    const SuperStringU32 cleaned = line.replace(std::string("&"), std::string(), -1)
                                       .replace(std::string("%"), std::string(), -1)
                                       .strip();
    const std::vector<std::string> input =
        vector_if(cleaned.split_str_u8(), [](const std::string& token) { return !token.empty(); });
    // These tags are reduced to coarse classes: "NNS" is queued as "NON" and "VBD" as "VRB".
    if (!posWords.empty()) {
      for (const auto& [word, tag] : engine->tagger->tag(input))
        if (posWords.count(SuperStringU32(StringUtils::u8_to_u32(word)).upper()))
          posQueue_.push_back(us::universal_tagset(u8(SuperStringU32(StringUtils::u8_to_u32(tag)).upper())));
    }
    // The verb queue keeps the tagger's own tags, since the coarse class would make "VBD" and
    // "VBP" the same.
    if (!verbWords.empty()) {
      for (const auto& [word, tag] : engine->tagger->tag(input))
        if (verbWords.count(SuperStringU32(StringUtils::u8_to_u32(word)).upper())) verbQueue_.push_back(tag);
    }
  }

  std::optional<std::string> resolve(const std::string& chartKey) {
    // The part-of-speech chart goes first; the verb chart is asked only when it gives no answer.
    if (engine_->pos_resolve_words.count(chartKey))
      if (auto found = lookUp(engine_->pos_resolve_chart, chartKey, posQueue_)) return found;
    if (engine_->verb_resolve_words.count(chartKey))
      if (auto found = lookUp(engine_->verb_resolve_chart, chartKey, verbQueue_)) return found;
    return std::nullopt;
  }

private:
  static std::optional<std::string> lookUp(const std::vector<std::vector<std::string>>& chart, const std::string& key,
                                           std::vector<std::string>& queue) {
    if (queue.empty()) return std::nullopt;
    // The front tag is removed only when a row matches; a miss leaves the queue as it was.
    const std::string& front = queue.front();
    for (const auto& row : chart) {
      if (row[0] != key) continue;
      // A row can serve several tags: "NON&&VRB" fits either one. The first row with the right
      // word and tag wins.
      for (const auto& tag : SuperStringU32(StringUtils::u8_to_u32(row[2])).split_str("&&")) {
        if (tag == StringUtils::u8_to_u32(front)) {
          std::string result = row[1];
          // front refers into the queue, so nothing may read it after this erase.
          queue.erase(queue.begin());
          return result;
        }
      }
    }
    return std::nullopt;
  }

  // Not owned; the engine must outlive the resolver, which lives for one line.
  const EnEngine* engine_;
  std::vector<std::string> posQueue_;
  std::vector<std::string> verbQueue_;
};

// What differs between the two stages inside convert: american turns on the charts and the removal
// of leading marks, and vowels points to a set that lives as long as the program.
struct Variant {
  bool american;
  const std::set<std::string>* vowels;
};

bool beginsWithVowel(const SuperStringU32& next, const std::set<std::string>& vowels) {
  // "." and "#" would hide the first sound: ".æpəl" must be tested as "æpəl".
  const SuperStringU32 bare = next.replace(std::string("."), std::string(), -1).replace(std::string("#"), std::string(), -1);
  if (bare.empty() || bare.isspace()) return false;
  for (const std::string& vowel : vowels) {
    const std::u32string v = StringUtils::u8_to_u32(vowel);
    // A token shorter than the vowel compares as unequal, so no length check is needed.
    if (bare.compare(0, v.size(), v) == 0) return true;
  }
  return false;
}

std::string convert(const EnEngine* engine, const std::string& text, const Variant& variant) {
  // "_" is what a comma standing alone becomes; at either end of a line it is trimmed along with
  // the spaces.
  static const RegexWrapper leading = re.compile(std::string("^[ _]+"), 0);
  static const RegexWrapper trailing = re.compile(std::string("[ _]+$"), 0);
  static const RegexWrapper runs = re.compile(std::string("[^\\S\\n]{2,}"), 0);
  const bool ipa = engine->ipa;

  // Done for the whole text before any line, so a word repeated on several lines is converted
  // once.
  const std::map<std::string, std::string> crfTable = convertMissingWords(engine, text);
  std::vector<SuperStringU32> outputLines;
  for (const std::string& lineText : splitLines(text)) {
    const SuperStringU32 line(StringUtils::u8_to_u32(lineText));
    const std::vector<SuperStringU32> words = line.split();
    // Made anew for each line, because its queues hold that line's tags. It stays empty for the
    // British engines.
    std::optional<ChartResolver> charts;
    if (variant.american) charts.emplace(engine, words, line);

    std::string built;
    for (const SuperStringU32& word : words) {
      const SuperStringU32 bare = bareWord(word);
      const SuperStringU32 key = keyOf(bare);
      // This key keeps "&" and "%", so a marked word such as "&%READ%&" does not match a chart row
      // for "READ".
      const std::string chartKey = u8(bare.upper());
      const std::string keyU8 = u8(key);
      // Only a comma that is a word by itself gives "_"; in "well," it is cut off by bareWord.
      if (word == std::string(",")) {
        built += "_ ";
      } else if (chartKey == "THE") {
        built += std::string(kThePlaceholder) + " ";
      } else if (bare == std::string("&%US%&")) {
        // Tested before the lexicon, where "&%US%&" would share the key "US" with the pronoun
        // "us". The same holds for "AM" and the verb "am".
        built += ipa ? "juːɛs " : "yuEs ";
      } else if (bare == std::string("&%AM%&")) {
        built += ipa ? "eɪɛm " : "eEm ";
      } else if (bare == std::string("&%PM%&")) {
        built += ipa ? "piːɛm " : "piEm ";
      } else if (auto resolved = charts ? charts->resolve(chartKey) : std::nullopt) {
        built += *resolved + " ";
      } else if (auto entry = engine->lexicon->at(keyU8)) {
        built += *entry + " ";
      } else if (!caps_macro.match(static_cast<const std::u32string&>(bare))) {
        auto converted = crfTable.find(keyU8);
        if (converted != crfTable.end()) {
          built += converted->second + " ";
        } else if (bare == std::string("&%") || bare == std::string("%&")) {
          continue;
        } else {
          break;  // a word no source covers ends its line
        }
      } else {
        // Reached only without a lexicon entry: a capitals word the lexicon knows is read as a
        // word, not spelled.
        built += spell(engine, key) + " ";
      }
    }

    std::vector<SuperStringU32> tokens;
    // Split again because a pronunciation may hold spaces; "the" must look at the next sound
    // token, not at the next written word.
    for (auto& token : SuperStringU32(StringUtils::u8_to_u32(built)).split())
      if (!token.isspace()) tokens.push_back(token);
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i] == std::string(kThePlaceholder)) {
        // At the end of a line, or before "_" or another placeholder, the consonant form is used.
        // In American IPA "the" before "æpəl" gives "ði æpəl".
        const bool vowel = i + 1 < tokens.size() && beginsWithVowel(tokens[i + 1], *variant.vowels);
        out += (vowel ? engine->the_before_vowel : engine->the_before_consonant) + " ";
      } else if (variant.american) {
        out += u8(us::remove_dotshashes_from_start(tokens[i])) + " ";
      } else {
        out += u8(tokens[i]) + " ";
      }
    }
    std::u32string cleaned = leading.sub(std::string(), StringUtils::u8_to_u32(out));
    cleaned = trailing.sub(std::string(), cleaned);
    cleaned = runs.sub(std::string(" "), cleaned);
    outputLines.emplace_back(std::move(cleaned));
  }
  // Lines are joined by "\n" with none after the last, so a final line break of the text is not
  // restored.
  return u8(SuperStringU32(U"\n").join(outputLines));
}

}  // namespace

namespace us {

std::string universal_tagset(const std::string& tag) {
  // The comparison is in capitals, which is why the resolver upper-cases the tag first. An empty
  // or one-letter tag comes back unchanged.
  const std::string head = tag.substr(0, 2);
  if (head == "NN") return "NON";
  if (head == "VB") return "VRB";
  return tag;
}

SuperStringU32 remove_dotshashes_from_start(SuperStringU32& token) {
  if (token.empty()) throw std::range_error("invalid range");
  const auto mark = [](char32_t c) { return c == U'.' || c == U'#'; };
  if (!mark(token.front())) return token;
  // ".wɜːd" loses its dot, but ".wɜː.dz" is kept whole because a second mark follows.
  for (size_t i = 1; i < token.size(); ++i)
    if (mark(token.at(i))) return token;
  return SuperStringU32(token.substr(1));
}

std::string textToPhones(const EnUsEngine* engine, const std::string& text, EngineOutput&) {
  // Only a text that is nothing but the letter, such as "A" or "&%A%&", takes this way out; inside
  // a sentence "a" goes through convert.
  const SuperStringU32 whole = SuperStringU32(StringUtils::u8_to_u32(text)).strip(kAmp).strip(kPct).lower();
  if (whole == std::string("a")) return engine->ipa ? "ə" : "e";
  return convert(engine, text, Variant{true, engine->ipa ? &talvex_vowels_ipa_us : &talvex_vowels});
}

}  // namespace us

namespace uk {

SuperStringU32 LinkingR(const SuperStringU32& text) {
  static const std::vector<std::u32string> consonants = {U"p", U"b", U"t", U"d", U"k", U"ɡ", U"f", U"v",
                                                         U"θ", U"ð", U"s", U"z", U"ʃ", U"ʒ", U"h", U"tʃ",
                                                         U"dʒ", U"m", U"n", U"ŋ", U"l", U"r", U"j", U"w"};
  // The pieces are parted at single spaces and joined the same way, which keeps the spacing of the
  // text.
  const std::vector<SuperStringU32> pieces = text.split(SuperStringU32(" "));
  std::vector<SuperStringU32> out;
  out.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const SuperStringU32& piece = pieces[i];
    bool drop = false;
    // "fɑːɹ bɪhaɪnd" becomes "fɑː bɪhaɪnd", while "fɑːɹ əweɪ" keeps its "ɹ", because "ə" is not in
    // the list.
    if (!piece.empty() && piece.back() == U'ɹ') {
      if (i + 1 == pieces.size()) {
        drop = true;
      } else {
        const SuperStringU32& next = pieces[i + 1];
        for (const auto& consonant : consonants) {
          if (next.compare(0, consonant.size(), consonant) == 0) {
            drop = true;
            break;
          }
        }
      }
    }
    out.push_back(drop ? SuperStringU32(piece.substr(0, piece.size() - 1)) : piece);
  }
  return SuperStringU32(U" ").join(out);
}

std::string textToPhones(const EnUkEngine* engine, const std::string& text, EngineOutput& output) {
  std::string result = convert(engine, text, Variant{false, engine->ipa ? &talvex_vowels_ipa_uk : &talvex_vowels});
  // Recorded before the linking-r rule, so comparing it with "linking_r" shows what the rule
  // dropped.
  output.addDebugOutput("phonemes", SuperStringU32(StringUtils::u8_to_u32(result)));
  // The rule is written in IPA signs and is skipped for the other phoneme set.
  if (engine->ipa) {
    result = u8(LinkingR(SuperStringU32(StringUtils::u8_to_u32(result))));
    output.addDebugOutput("linking_r", SuperStringU32(StringUtils::u8_to_u32(result)));
  }
  return result;
}

}  // namespace uk

}  // namespace en
}  // namespace lexon
