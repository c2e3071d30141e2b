// A phoneme string cut into symbols, with the index ranges of its syllables,
// words and phrases, and the positional queries label generation asks.
//
// Format: phone symbols of a fixed width; " " ends a word, "." and "#" end a
// syllable ("." stresses the next one), "," ends a phrase; "_" and ";" are
// pauses. The engine wraps every string as "_ " + phonemes + " _"; the
// leading and trailing pause are dropped from the syllable and word tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPhones {
public:
  // Cuts phonemeString (used as given) into symbols of symbolWidth phone
  // characters and builds the tables. Throws std::invalid_argument for a
  // width below 1. A string that yields fewer than two syllables (or words)
  // gets an empty syllable (or word) table.
  CPhones(const std::string& phonemeString, int symbolWidth);

  // The phone |offset| steps away from symbol i (offset != 0), skipping
  // " ", "#", ",", "."; "x" past either end, "pau" for a pause.
  // Throws std::invalid_argument for offset 0.
  std::string GetPhoneme(uint64_t i, int offset) const;
  // Symbol i (a valid index), "pau" for ",", ";" and "_".
  std::string GetPhonemeAt(uint64_t i) const;
  // Whether the symbol right before syllable j's first symbol is ".".
  bool IsSyllableStressed(int j) const;
  // Words of a phrase: last word in it - first word in it + 1; 0 without
  // words, never negative.
  int64_t GetWordCountInPhrase(int phrase) const;
  // The vowels of the syllable holding symbol i, concatenated; "novowel" when
  // it has none; "x" for a pause or a symbol outside every syllable.
  std::string GetCurrSyllableVowels(uint64_t i, const std::vector<std::string>& vowels) const;
  // Syllables overlapping a word / phrase; 1 when none does.
  int64_t GetSyllableCountInWord(int word) const;
  int64_t GetSyllableCountInPhrase(int phrase) const;

  // Index of the syllable / word / phrase holding symbol position, or -1.
  int SyllableAt(uint64_t position) const;
  int WordAt(uint64_t position) const;
  int PhraseAt(uint64_t position) const;

  std::string phonemeString;
  std::vector<std::string> symbols;
  // Inclusive symbol ranges, ascending and non-overlapping; length = end - start + 1.
  std::vector<uint64_t> syllableStarts, syllableEnds, syllableLengths;
  std::vector<uint64_t> wordStarts, wordEnds, wordLengths;
  std::vector<uint64_t> phraseStarts, phraseEnds, phraseLengths;

private:
  int64_t syllableCountIn(uint64_t start, uint64_t end) const;
};

// True for ",", ";" and "_".
bool IsPause(const std::string& token);
// False for " ", ",", "." and "#"; true for everything else, "" included.
bool IsPhoneme(const std::string& token);
