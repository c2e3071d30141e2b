// Phonemes of one sentence fragment: the word pass, the part-of-speech pass
// for words with several readings, and the number pass.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CTTSEngine.h"
#include "HebrewPhonemes.h"
#include "HebrewTables.h"
#include "StringUtils.h"

namespace lexon::he_il {

namespace {

bool isPunctuation(char16_t c) {
  static const std::u16string set = u"?!,./\\:-=;\"@'>< ";
  return set.find(c) != std::u16string::npos;
}

bool onlyPunctuation(const std::u16string& word) {
  for (char16_t c : word)
    if (!isPunctuation(c)) return false;
  return true;
}

bool hasDigit(const std::u16string& word) { return word.find_first_of(u"0123456789") != std::u16string::npos; }

// Hebrew when the mean of the code units above U+0040 is at least 1000.
bool isHebrewScript(const std::u16string& word) {
  uint64_t sum = 0, count = 0;
  for (char16_t c : word)
    if (c > 0x40) sum += c, ++count;
  return count != 0 && sum / count >= 1000;
}

uint64_t meanCodeUnit(const std::u16string& text) {
  uint64_t sum = 0;
  for (char16_t c : text) sum += c;
  return sum / text.size();
}

void replaceRows(std::u16string& text, const tables::TextPair* rows, size_t count) {
  for (size_t k = 0; k < count; ++k) FindAndReplace(text, rows[k].from, rows[k].to);
}

// Letter-to-sound of a word: phones, syllables, then the engine's marks.
std::u16string predicted(const CTreeLts& lts, const std::u16string& letters, bool latin) {
  const std::string phones = lts.PredictPronunciation(StringUtils::wstring_to_stringUTF8(letters));
  std::u16string s = StringUtils::stringUTF8_to_wstring(lts.Syllabify(phones));
  if (latin) {
    s.insert(0, u"-");
    replaceRows(s, tables::kLatinWordMap, std::size(tables::kLatinWordMap));
  }
  FindAndErase(s, u' ');
  FindAndReplace(s, u"'", u".");
  FindAndReplace(s, u"-", u"#");
  FindAndReplace(s, u"#.", u".");
  if (latin) FindAndReplace(s, u"##", u"#");
  return s;
}

// Readings predicted during one call, by letters and script: a text that
// repeats a word (or a symbol read as a word) predicts it once. Bounded, so a
// text of many different words holds no more than a few thousand.
class PredictedReadings {
public:
  explicit PredictedReadings(const CTreeLts& lts) : lts_(lts) {}

  const std::u16string& of(const std::u16string& letters, bool latin) {
    std::unordered_map<std::u16string, std::u16string>& known = latin ? latin_ : hebrew_;
    auto found = known.find(letters);
    if (found != known.end()) return found->second;
    if (known.size() >= kLimit) known.clear();
    return known.emplace(letters, predicted(lts_, letters, latin)).first->second;
  }

private:
  static constexpr size_t kLimit = 4096;
  const CTreeLts& lts_;
  std::unordered_map<std::u16string, std::u16string> latin_;
  std::unordered_map<std::u16string, std::u16string> hebrew_;
};

// The reading of a word made of a clitic prefix and a dictionary word, or
// empty when no prefix row leads to one.
std::u16string withPrefix(const MainDict& dict, const std::u16string& key) {
  for (const auto& row : tables::kCliticPrefixes) {
    const std::u16string prefix = row.from;
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    const _tagMainTreeNodeValue* node = dict.Lookup(key.substr(prefix.size()));
    if (node == nullptr) continue;
    std::u16string noun, construct, first;
    bool haveFirst = false;
    for (auto it = dict.begin(node); it != dict.end(node); ++it) {
      const MainDict::const_value entry = *it;
      if (!haveFirst) first = entry.phonemes, haveFirst = true;
      if (entry.pos == u"NN") noun = entry.phonemes;
      if (entry.pos == u"NNT") construct = entry.phonemes;
    }
    std::u16string result = row.to;
    result += !noun.empty() ? noun : !construct.empty() ? construct : first;
    FindAndReplace(result, u"#.", u".");
    return result;
  }
  return std::u16string();
}

// The reading of token i when it is a one-letter clitic prefix written apart
// from the number after it ("ב-2023" gives the tokens "ב" and "2023"),
// without the syllable mark that would join it to a word; else empty.
std::u16string prefixBeforeNumber(const std::vector<CToken>& tokens, size_t i) {
  const std::u16string& word = tokens[i].Text();
  if (word.size() != 1 || i + 1 >= tokens.size() || !hasDigit(tokens[i + 1].Text())) return std::u16string();
  for (const auto& row : tables::kCliticPrefixes) {
    if (word != row.from) continue;
    std::u16string reading = row.to;
    if (!reading.empty() && reading.back() == u'#') reading.pop_back();
    return reading;
  }
  return std::u16string();
}

std::u16string placeholder(size_t position) {
  return u"replace_me" + StringUtils::stringUTF8_to_wstring(std::to_string(position));
}

}  // namespace

int CTTSEngine::GetPhonemes(const CSentenceFragment& fragment, std::vector<std::u16string>& items) const {
  const MainDict& dict = *mainDict_;
  const std::vector<CToken>& tokens = fragment.Tokens();
  // (index in items, token position) of each placeholder this pass wrote.
  std::vector<std::pair<size_t, size_t>> placeholders;
  PredictedReadings predictions(*lts_);

  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::u16string& word = tokens[i].Text();
    if (word.empty() || onlyPunctuation(word) || hasDigit(word)) {
      items.push_back(word);
      continue;
    }
    if (std::u16string prefix = prefixBeforeNumber(tokens, i); !prefix.empty()) {
      items.push_back(std::move(prefix));
      continue;
    }
    const bool hebrew = isHebrewScript(word);
    std::u16string key;
    for (char16_t c : word)
      if (c < 0x05B0 || c > 0x05CF) key += c;
    const bool pointed = key.size() != word.size();

    if (const _tagMainTreeNodeValue* node = dict.Lookup(key)) {
      if (pointed) {
        const std::u16string reading = handle_diacritics(dict, word);
        if (!reading.empty()) SplitAndAppend(items, reading);
      } else if (dict.EntryCount(node) == 1) {
        SplitAndAppend(items, (*dict.begin(node)).phonemes);
      } else {
        placeholders.emplace_back(items.size(), i);
        items.push_back(placeholder(i));
      }
      continue;
    }
    if (!hebrew) {
      items.push_back(predictions.of(key, true));
      continue;
    }
    std::u16string reading = withPrefix(dict, key);
    if (reading.empty()) {
      std::u16string letters = transliterate2(key);
      FindAndErase(letters, u'"');
      reading = predictions.of(letters, false);
    }
    if (!reading.empty()) SplitAndAppend(items, reading);
  }

  if (!placeholders.empty()) {
    std::u16string sentence;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::u16string& word = tokens[i].Text();
      if (i > 0) sentence += u' ';
      sentence += (!word.empty() && meanCodeUnit(word) > 400) ? transliterateLetters(word) : word;
    }
    std::vector<std::u16string> words;
    std::u16string piece;
    for (char16_t c : sentence) {
      if (c == u' ' || c == u'\t') {
        if (!piece.empty()) words.push_back(std::move(piece));
        piece.clear();
      } else {
        piece += c;
      }
    }
    if (!piece.empty()) words.push_back(std::move(piece));
    std::vector<std::u16string> tags;
    const std::vector<CSequence> sequences = tagger_->BeamSearch().bestSequences(1, words, -100000.0);
    if (!sequences.empty()) tags = sequences.front().tags;

    for (auto p = placeholders.rbegin(); p != placeholders.rend(); ++p) {
      const auto [at, position] = *p;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
      const _tagMainTreeNodeValue* node = dict.Lookup(tokens[position].Text());
      if (node == nullptr) continue;
      std::u16string reading = (*dict.begin(node)).phonemes;
      if (position < tags.size())
        for (auto it = dict.begin(node); it != dict.end(node); ++it) {
          const MainDict::const_value entry = *it;
          if (entry.pos == tags[position]) {
            reading = entry.phonemes;
            break;
          }
        }
      std::vector<std::u16string> pieces;
      SplitAndAppend(pieces, reading);
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
    }
  }

  ReadNumbers(items, *masculine_, *feminine_);
  return 1;
}

}  // namespace lexon::he_il
