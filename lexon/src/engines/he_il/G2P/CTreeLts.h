#pragma once
// Trained letter-to-sound rules: a decision tree predicts each letter's phones
// from a window of letters around it; the allophone set syllabifies the
// result.
#include <cstdint>
#include <string>

#include "../Resource.h"
#include "CAllophoneSet.h"
#include "CCART.h"
#include "CFeatureDefinition.h"

namespace lexon::he_il {

class CTreeLts {
public:
  // The allophone set (XML) first, the tree file second. Throws on any
  // failure of either reader, on a tree without the "predicted-string"
  // feature and on a tree without properties.
  CTreeLts(const talvex_common::Resource& allophones, const talvex_common::Resource& tree);
  CTreeLts(const CTreeLts&) = delete;
  CTreeLts& operator=(const CTreeLts&) = delete;

  // The phones of the word (bytes, one letter per byte), concatenated.
  std::string PredictPronunciation(const std::string& word) const;
  // Blank-separated phones, "-" between syllables, "'" before the stressed one.
  std::string Syllabify(const std::string& phones) const;

  int32_t Context() const { return context_; }
  bool ConvertsToLowercase() const { return convertToLowercase_; }

private:
  CAllophoneSet allophoneSet_;
  CCART tree_;
  CFeatureDefinition featureDefinition_;
  int32_t predictedFeatureIndex_ = 0;
  int32_t context_ = 0;
  bool convertToLowercase_ = false;
};

// Reads a whole file (UTF-16 path) into bytes; false when it cannot be opened
// or fewer bytes than its size were read.
bool ReadAllText(const std::u16string& path, std::string& bytes);

}  // namespace lexon::he_il
