#pragma once
// Syllables, words and phrases of a padded phoneme string ("_ " + phonemes +
// " _"), as ranges of byte positions (one byte is one phoneme). Separators
// ' ', '#' and '.' divide syllables ('.' also stresses the syllable after it);
// ' ' and ',' break words; ',' and '_' break phrases; ',', ';' and '_' are
// pauses named "pau". Read-only after construction.
#include <cstdint>
#include <string>
#include <vector>

namespace hmmvox {

class CPhones {
 public:
  explicit CPhones(const std::string& text);

  // "pau" for ',', ';' and '_', else the one character. pos < size.
  std::string GetPhonemeAt(uint64_t pos) const;
  int GetSyllableCountInWord(int word) const;
  int GetSyllableCountInPhrase(int phrase) const;
  // Negative when a phrase's end lies in no word while its start does.
  int GetWordCountInPhrase(int phrase) const;

  // Index of the syllable (word, phrase) containing pos, or -1.
  int SyllableAt(uint64_t pos) const { return find(syllableStart, syllableEnd, pos); }
  int WordAt(uint64_t pos) const { return find(wordStart, wordEnd, pos); }
  int PhraseAt(uint64_t pos) const { return find(phraseStart, phraseEnd, pos); }

  std::string phones;
  std::vector<uint64_t> syllableStart, syllableEnd, syllableLength;
  std::vector<uint64_t> wordStart, wordEnd;
  std::vector<uint64_t> phraseStart, phraseEnd;

 private:
  static int find(const std::vector<uint64_t>& starts, const std::vector<uint64_t>& ends, uint64_t pos);
  int syllablesSpanned(uint64_t start, uint64_t end) const;
};

}  // namespace hmmvox
