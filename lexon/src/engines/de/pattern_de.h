#pragma once
// German adjective endings: an inflected adjective (or an ordinal used like
// one) is stripped to its bare form and given the ending that its article,
// gender and case call for (strong, mixed or weak declension).
//
//   std::string bare = lexon::pattern_de::predicative("Dritte");          // "dritt"
//   auto word = lexon::pattern_de::attributive(U"dritt", U"m", U"dative", U"dem");  // "dritten"
//
// The ending tables are built at load and only read afterwards.
#include <map>
#include <string>
#include <utility>

#include "SuperStringU32.h"

namespace lexon {

// The table's value for the key, or the fallback when the key is missing.
template <typename Map, typename Key, typename Value>
typename Map::mapped_type map_get_default(const Map& map, const Key& key, const Value& fallback) {
  auto it = map.find(key);
  if (it == map.end()) return typename Map::mapped_type(fallback);
  return it->second;
}

namespace pattern_de {

// Genders.
inline constexpr const char* MASCULINE = "m";
inline constexpr const char* FEMININE = "f";
inline constexpr const char* NEUTER = "n";
inline constexpr const char* PLURAL = "p";
inline constexpr const char* MALE = "m";
inline constexpr const char* FEMALE = "f";
inline constexpr const char* NEUTRAL = "n";
inline constexpr const char* _ = "p";
inline constexpr const char* M = "m";
inline constexpr const char* F = "f";
inline constexpr const char* N = "n";
inline constexpr const char* PL = "p";

// Cases.
inline constexpr const char* NOMINATIVE = "nominative";
inline constexpr const char* ACCUSATIVE = "accusative";
inline constexpr const char* DATIVE = "dative";
inline constexpr const char* GENITIVE = "genitive";
inline constexpr const char* SUBJECT = "nominative";
inline constexpr const char* OBJECT = "accusative";
inline constexpr const char* INDIRECT = "dative";
inline constexpr const char* PROPERTY = "genitive";

// (gender letter, case abbreviation "nom"/"acc"/"dat"/"gen") -> ending.
using EndingTable = std::map<std::pair<std::u32string, std::u32string>, std::u32string>;
extern const EndingTable adjectives_strong;
extern const EndingTable adjectives_mixed;
extern const EndingTable adjectives_weak;

// The bare, lower-case form of an inflected word (UTF-8 in and out).
std::string predicative(const std::string& word);

// The lower-cased word with the ending for the article's declension, the
// gender (first letter used) and the case (first three letters used). An
// unknown gender or case gives the word without ending; the article may be empty.
SuperStringU32 attributive(const SuperStringU32& word, const SuperStringU32& gender, const SuperStringU32& caseName,
                           const SuperStringU32& article);

}  // namespace pattern_de
}  // namespace lexon
