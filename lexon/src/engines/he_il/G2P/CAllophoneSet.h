#pragma once
// The phone inventory of the letter-to-sound rules, read from an XML text:
// each phone's class (vowel, consonant, silence, tone) and named features.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../Resource.h"

namespace rapidxml {
template <class Ch>
class xml_node;
}

namespace lexon::he_il {

class CAllophone {
public:
  CAllophone() = default;
  // From a "vowel", "consonant", "silence" or "tone" element; the element
  // must carry a non-empty "ph" attribute.
  CAllophone(const rapidxml::xml_node<char>& element, const std::vector<std::string>& featureNames);

  const std::string& GetSymbol() const { return symbol_; }
  bool IsVowel() const;
  bool IsPause() const;
  bool IsSonorant() const;
  bool IsFricative() const;
  // 1 (plosives and the rest) to 6 (long vowels).
  int Sonority() const;
  // The feature's value, or the empty string when the allophone lacks it.
  std::string GetFeature(const std::string& name) const;

private:
  const std::string* FindFeature(const std::string& name) const;

  std::string symbol_;
  std::map<std::string, std::string> features_;
};

class CAllophoneSet {
public:
  // Parses the XML text. Every failure throws: rapidxml's parse errors, a
  // document without a root element, and the set's own std::runtime_error
  // messages.
  explicit CAllophoneSet(const talvex_common::Resource& resource);

  // The allophone stored under exactly that symbol, or null.
  const CAllophone* GetAllophone(const std::string& symbol) const;

  const std::string& GetName() const { return name_; }
  const std::string& GetSilenceSymbol() const { return silenceSymbol_; }
  uint64_t GetMaximumSymbolLength() const { return maximumSymbolLength_; }
  const std::map<std::string, std::vector<std::string>>& GetFeatureValues() const { return featureValues_; }

private:
  std::map<std::string, CAllophone> allophones_;
  std::map<std::string, std::vector<std::string>> featureValues_;
  std::string name_;
  uint64_t maximumSymbolLength_ = 1;
  std::string silenceSymbol_;
};

}  // namespace lexon::he_il
