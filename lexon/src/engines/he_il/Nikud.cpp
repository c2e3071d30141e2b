// Transliteration between Hebrew and Latin letters, consonant candidates of
// a letter, and the choice of a pointed word's reading.
#include <cstdint>

#include "CSentence.h"
#include "HebrewPhonemes.h"
#include "HebrewTables.h"

namespace lexon::he_il {

namespace {

// Sum of the code units divided by their number.
uint64_t meanCodeUnit(const std::u16string& text) {
  uint64_t sum = 0;
  for (char16_t c : text) sum += c;
  // Divides by the length, so the text must not be empty; transliterate2 returns early for that
  // case.
  return sum / text.size();
}

bool isLetter(char16_t c) { return c >= 0x05D0 && c <= 0x060E; }
bool isMark(char16_t c) { return c >= 0x0579 && c <= 0x05CF; }

char16_t vowelOf(char16_t point) {
  // Only U+05B1 to U+05BB index the eleven-entry table; other marks, such as the shin dots, give a
  // space.
  if (point < 0x05B1 || point > 0x05B1 + 10) return u' ';
  return tables::kPointVowels[point - 0x05B1];
}

}  // namespace

void FindAndErase(std::u16string& text, char16_t c) {
  size_t out = 0;
  // Compacts in place: the write index never passes the read position.
  for (char16_t k : text)
    if (k != c) text[out++] = k;
  text.resize(out);
}

std::u16string transliterateLetters(const std::u16string& text) {
  std::u16string result = text;
  // Each row works on the result of the rows before it, so geresh forms must precede their bare
  // letters.
  for (const auto& row : tables::kLetterTransliteration) FindAndReplace(result, row.from, row.to);
  return result;
}

std::u16string transliterate2(const std::u16string& text) {
  if (text.empty()) return text;
  // Spaces and digits pull the mean down: one alef (1488) with four spaces (32 each) gives 323 and
  // takes the Latin-to-Hebrew branch.
  if (meanCodeUnit(text) > 400) return transliterateLetters(text);
  std::u16string result = text;
  for (const auto& row : tables::kReverseTransliteration) FindAndReplace(result, row.from, row.to);
  if (!result.empty())
    for (const auto& row : tables::kFinalForms)
      if (result.back() == row.from[0]) {
        result.back() = row.to[0];
        break;
      }
  return result;
}

void transliterate_nikud(const std::u16string& letter, std::vector<std::u16string>& candidates) {
  for (const auto& row : tables::kConsonantCandidates)
    if (letter == row.letter) {
      for (int k = 0; k < row.count; ++k) candidates.emplace_back(row.readings[k]);
      return;
    }
}

std::u16string handle_diacritics(const MainDict& dictionary, const std::u16string& word) {
  std::u16string w = word;
  // The grouping below pairs at most two marks. With the dagesh kept, shin, dagesh, dot, patah
  // would pair dagesh with dot and leave the patah attached to the dot instead of the shin.
  FindAndReplace(w, u"\u05E9\u05BC\u05C2", u"\u05E9\u05C2");
  FindAndReplace(w, u"\u05E9\u05BC\u05C1", u"\u05E9\u05C1");
  FindAndReplace(w, u"\u05B8", u"\u05B7");
  FindAndReplace(w, u"\u05B6", u"\u05B5");

  std::u16string key;
  std::vector<size_t> marks;
  for (size_t i = 0; i < w.size(); ++i) {
    if (isLetter(w[i])) key += w[i];
    if (isMark(w[i])) marks.push_back(i);
  }

  struct Group {
    std::vector<std::u16string> candidates;
    char16_t vowel;
  };
  std::vector<Group> groups;
  for (size_t j = 0; j < marks.size();) {
    size_t vowelAt;
    const size_t first = marks[j];
    // A lone mark is its own vowel; of two adjacent marks the second is, so bet, dagesh, patah
    // takes its vowel from the patah.
    if (j + 1 == marks.size() || marks[j + 1] != marks[j] + 1) {
      vowelAt = marks[j];
      j += 1;
    } else {
      vowelAt = marks[j + 1];
      j += 2;
    }
    Group g;
    // A mark at index 0 has no letter before it, and first - 1 would wrap around.
    transliterate_nikud(std::u16string(1, first == 0 ? w[0] : w[first - 1]), g.candidates);
    g.vowel = vowelOf(w[vowelAt]);
    groups.push_back(std::move(g));
  }

  const _tagMainTreeNodeValue* node = dictionary.Lookup(key);
  if (node == nullptr) return std::u16string();
  std::u16string best;
  bool haveBest = false;
  int bestScore = -1;
  for (auto it = dictionary.begin(node); it != dictionary.end(node); ++it) {
    const MainDict::const_value entry = *it;
    // The first entry is the fallback when no candidate matches.
    if (!haveBest) {
      best = entry.phonemes;
      haveBest = true;
    }
    int score = 0;
    for (const Group& g : groups)
      for (const std::u16string& c : g.candidates) {
        if (entry.phonemes.find(c + g.vowel) == std::u16string::npos) continue;
        ++score;
        // Strictly greater, so ties keep the earlier entry: final scores 1, 2, 2 choose the
        // second.
        if (score > bestScore) {
          bestScore = score;
          best = entry.phonemes;
        }
      }
  }
  return best;
}

}  // namespace lexon::he_il
