#pragma once
// Turns a predicted phone run ("a1" marks the stressed vowel) into blank
// separated phones with "-" between syllables and "'" before the stressed one.
#include <string>
#include <vector>

#include "CAllophoneSet.h"

namespace lexon::he_il {

// Keeps a reference to the allophone set it is given, which must outlive it.
class CSyllabifier {
public:
  explicit CSyllabifier(const CAllophoneSet& allophoneSet) : allophoneSet_(allophoneSet) {}

  // The allophone of a symbol, ignoring one trailing stress digit "1".
  const CAllophone* GetAllophone(const std::string& symbol) const;
  // Longest match of 3, 2 or 1 bytes at each position; unknown bytes dropped.
  std::vector<std::string> SplitIntoAllophones(const std::string& phones) const;
  void Syllabify(std::vector<std::string>& entries) const;
  void CorrectStressSymbol(std::vector<std::string>& entries) const;
  std::string Syllabify(const std::string& phones) const;

private:
  // Null for markers, for symbols the set lacks and for positions outside
  // the list.
  const CAllophone* At(const std::vector<std::string>& entries, size_t position) const;
  int SonorityAt(const std::vector<std::string>& entries, size_t position) const;  // 0: not a phone

  const CAllophoneSet& allophoneSet_;  // borrowed: outlives the syllabifier (one per word)
};

}  // namespace lexon::he_il
