#pragma once
// The phonemisation side of the Hebrew analyser: string tools, nikud and
// transliteration, number reading.
#include <string>
#include <vector>

#include "Dictionaries.h"

namespace lexon::he_il {

// Appends the text as one item when it holds no space (also when empty);
// otherwise its non-empty space-separated pieces.
template <typename Container>
void SplitAndAppend(Container& items, const std::u16string& text) {
  if (text.find(u' ') == std::u16string::npos) {
    items.push_back(text);
    return;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Removes every occurrence of the character.
void FindAndErase(std::u16string& text, char16_t c);

// Hebrew letters to Latin ones when the text's mean code unit is above 400,
// else Latin letters to Hebrew ones (the last one in its final form).
std::u16string transliterate2(const std::u16string& text);
// Only the Hebrew-to-Latin direction, row by row.
std::u16string transliterateLetters(const std::u16string& text);
// Appends the consonants one letter may stand for.
void transliterate_nikud(const std::u16string& letter, std::vector<std::u16string>& candidates);
// The phonemes of the reading of a pointed word that agrees best with its
// points; empty when its letters are not a key of the dictionary.
std::u16string handle_diacritics(const MainDict& dictionary, const std::u16string& word);

// Replaces every item holding a digit by the phoneme words of its reading
// (dates, times, ranges, numbers).
void ReadNumbers(std::vector<std::u16string>& items, const NumbersDict& masculine, const NumbersDict& feminine);

}  // namespace lexon::he_il
