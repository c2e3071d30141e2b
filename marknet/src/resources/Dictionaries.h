// The phonetizer's word dictionaries (acronyms, pronunciation overrides,
// English words with their IPA) and the construct-state pair list, read once
// per process from the tab-separated files of "marknet_resources/".
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ResourceFileRef.h"

namespace mkn {

using WordDictionary = std::unordered_map<std::string, std::string>;

extern WordDictionary acronymDict;
extern WordDictionary overrideDict;
extern WordDictionary englishIpaDict;
extern std::vector<std::pair<std::string, std::string>> smichutPairs;
extern bool dictionariesLoaded;

// Reads the four files on the first call of the process; false when one of
// the three word dictionaries could not be read.
bool loadDictionaries(const std::shared_ptr<vfs::Root>& root);

// Each is false only when its file cannot be opened.
bool readAcronyms(ResourceFileRef& file);
bool readOverrides(ResourceFileRef& file);
bool readEnglishIpa(ResourceFileRef& file);
bool readSmichutPairs(ResourceFileRef& file);

// "[" word "](/" IPA "/)" for a known word, else the word itself.
std::string lookupMarkup(const WordDictionary& dictionary, const std::string& word);
// The value stored under the word with 'a'..'z' in capitals, else "".
std::string lookupUppercase(const WordDictionary& dictionary, const std::string& word);

}  // namespace mkn
