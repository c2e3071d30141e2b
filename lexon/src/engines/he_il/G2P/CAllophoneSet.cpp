/*
 * Builds a table of phones from XML and answers questions about their class from string features.
 * The CAllophone constructor turns the element name into the features "vc" and "isTone", then adds
 * the features that the root element lists; the class tests and Sonority() read nothing but those
 * strings. The set's constructor keeps symbols unique and insists on exactly one silence symbol.
 * It collects the values of each feature last, because that needs the complete table.
 */
#include "CAllophoneSet.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "CCartFileReader.h"

namespace lexon::he_il {

namespace {

std::string nameOf(const rapidxml::xml_base<char>& item) { return std::string(item.name(), item.name_size()); }

// An absent attribute and an empty one both give the empty string; only present tells them apart.
std::string attributeValue(const rapidxml::xml_node<char>& element, const char* name, bool* present = nullptr) {
  const rapidxml::xml_attribute<char>* attribute = element.first_attribute(name);
  if (present != nullptr) *present = attribute != nullptr;
  return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

bool isAllophoneElement(const std::string& name) {
  return name == "vowel" || name == "consonant" || name == "silence" || name == "tone";
}

// The value is looked up inside text, not the other way round: "n" is found in "lnr", and so is
// the empty string.
bool isSubstringOf(const std::string& value, const char* text) { return std::string(text).find(value) != std::string::npos; }

}  // namespace

CAllophone::CAllophone(const rapidxml::xml_node<char>& element, const std::vector<std::string>& featureNames) {
  symbol_ = attributeValue(element, "ph");
  if (symbol_.empty()) throw std::runtime_error("Element must have a 'ph' attribute");
  const std::string kind = nameOf(element);
  if (kind == "consonant") {
    features_["vc"] = "-";
    features_["isTone"] = "-";
  } else if (kind == "vowel") {
    features_["vc"] = "+";
    features_["isTone"] = "-";
  } else if (kind == "silence") {
    features_["vc"] = "0";
    features_["isTone"] = "-";
  } else if (kind == "tone") {
    features_["vc"] = "0";
    features_["isTone"] = "+";
  } else {
    throw std::runtime_error("Element must be one of <vowel>, <consonant> and <silence>");
  }
  // Runs after the class features are set, so a listed feature called "vc" or "isTone" replaces
  // them. A missing attribute is stored as an empty string, and FindFeature then returns a pointer
  // to that string instead of null.
  for (const std::string& feature : featureNames) features_[feature] = attributeValue(element, feature.c_str());
}

const std::string* CAllophone::FindFeature(const std::string& name) const {
  auto it = features_.find(name);
  return it == features_.end() ? nullptr : &it->second;
}

std::string CAllophone::GetFeature(const std::string& name) const {
  const std::string* value = FindFeature(name);
  return value != nullptr ? *value : std::string();
}

bool CAllophone::IsVowel() const { return GetFeature("vc") == "+"; }

// Tones have "vc" equal to "0" as well, so "isTone" is needed to tell silence from them.
bool CAllophone::IsPause() const { return GetFeature("vc") == "0" && GetFeature("isTone") == "-"; }

bool CAllophone::IsSonorant() const {
  const std::string* type = FindFeature("ctype");
  return type != nullptr && isSubstringOf(*type, "lnr");
}

bool CAllophone::IsFricative() const {
  const std::string* type = FindFeature("ctype");
  return type != nullptr && *type == "f";
}

// Vowels are ranked first and get 4 to 6, so they stay above every consonant, which gets at most
// 3. A vowel whose "vlng" is "l" or "d" gives 6, "a" gives 4, and a vowel without that feature
// gives 5.
int CAllophone::Sonority() const {
  if (IsVowel()) {
    const std::string* length = FindFeature("vlng");
    if (length == nullptr) return 5;
    if (isSubstringOf(*length, "ld")) return 6;
    if (*length == "a") return 4;
    return 5;
  }
  if (IsSonorant()) return 3;
  if (IsFricative()) return 2;
  return 1;
}

CAllophoneSet::CAllophoneSet(const talvex_common::Resource& resource) {
  // rapidxml parses in place and stops at the first zero byte.
  std::vector<char> text(resource.data, resource.data + resource.size);
  text.push_back('\0');
  rapidxml::xml_document<char> document;
  // Parsing modifies text and the nodes point into it, so whatever the set keeps is copied into
  // strings of its own.
  document.parse<rapidxml::parse_default>(text.data());

  const rapidxml::xml_node<char>* root = document.first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  if (root == nullptr) throw std::runtime_error("The allophone set has no root element");

  name_ = attributeValue(*root, "name");
  const std::vector<std::string> featureNames = Tokenize(attributeValue(*root, "features"), " ");

  for (const rapidxml::xml_node<char>* child = root->first_node(); child != nullptr; child = child->next_sibling()) {
    if (child->type() != rapidxml::node_element || !isAllophoneElement(nameOf(*child))) continue;
    CAllophone allophone(*child, featureNames);
    const std::string symbol = allophone.GetSymbol();
    if (allophones_.count(symbol) != 0) throw std::runtime_error("Duplicate allophone definition");
    // Asked before the move below, after which the allophone's features can no longer be relied
    // on.
    const bool isPause = allophone.IsPause();
    allophones_.emplace(symbol, std::move(allophone));
    if (isPause) {
      // A symbol is never empty, so an empty silenceSymbol_ reliably means that no silence has
      // been seen yet.
      if (!silenceSymbol_.empty()) throw std::runtime_error("The file contains more than one silence symbol");
      silenceSymbol_ = symbol;
    }
    // The length counts bytes, not characters, and starts from 1.
    maximumSymbolLength_ = std::max<uint64_t>(maximumSymbolLength_, symbol.size());
  }
  if (silenceSymbol_.empty()) throw std::runtime_error("The file does not contain a silence symbol");

  for (const std::string& feature : featureNames) {
    std::vector<std::string> values;
    for (const auto& [symbol, allophone] : allophones_) values.push_back(allophone.GetFeature(feature));
    // One "0" is taken out before sorting and put back in front, so index 0 holds "0" even when no
    // allophone has that value. The values b, 0, a become 0, a, b. Equal values are not merged.
    auto zero = std::find(values.begin(), values.end(), "0");
    if (zero != values.end()) values.erase(zero);
    std::sort(values.begin(), values.end());
    values.insert(values.begin(), "0");
    featureValues_[feature] = std::move(values);
  }
}

const CAllophone* CAllophoneSet::GetAllophone(const std::string& symbol) const {
  auto it = allophones_.find(symbol);
  return it == allophones_.end() ? nullptr : &it->second;
}

}  // namespace lexon::he_il
