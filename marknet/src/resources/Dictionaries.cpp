#include "Dictionaries.h"

#include <iostream>
#include <stdexcept>

namespace mkn {

WordDictionary acronymDict;
WordDictionary overrideDict;
WordDictionary englishIpaDict;
std::vector<std::pair<std::string, std::string>> smichutPairs;
bool dictionariesLoaded = false;

namespace {

const char* const kFolder = "marknet_resources/";

bool isHeader(const std::string& line) {
  return line.find("Hebrew") != std::string::npos || line.find("Old_Phonemes") != std::string::npos;
}

// Calls take(line) for every line that is not empty once one '\r' is removed
// from its end and that holds a TAB. With skipHeader, the first line that is
// not empty is dropped when it looks like a header. A file past the table
// limit throws before any line is taken.
template <typename Take>
bool readLines(ResourceFileRef& file, Take take, bool skipHeader = false) {
  std::istream* in = file.openStream(talvex_vfs_loader::EntryKind::Table);
  if (!in) return false;
  std::string line;
  bool first = true;
  while (std::getline(*in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const bool header = first && skipHeader && isHeader(line);
    first = false;
    if (header || line.find('\t') == std::string::npos) continue;
    take(line);
  }
  return true;
}

void trimValueEnd(std::string& value) {
  const size_t keep = value.find_last_not_of("\t \r");
  value.erase(keep == std::string::npos ? 0 : keep + 1);
}

// Key before the first TAB; value after the second TAB when there is one,
// else after the first, trimmed at its end.
std::pair<std::string, std::string> keyAndLastField(const std::string& line) {
  const size_t first = line.find('\t');
  const size_t second = line.find('\t', first + 1);
  std::string value = line.substr((second == std::string::npos ? first : second) + 1);
  trimValueEnd(value);
  return {line.substr(0, first), std::move(value)};
}

void warnMissing(const char* name) { std::cerr << "Warning: Could not load " << name << "\n"; }

}  // namespace

bool readAcronyms(ResourceFileRef& file) {
  return readLines(file, [](const std::string& line) {
    auto [key, value] = keyAndLastField(line);
    if (!key.empty() && !value.empty()) acronymDict[std::move(key)] = std::move(value);
  });
}

bool readOverrides(ResourceFileRef& file) {
  return readLines(
      file,
      [](const std::string& line) {
        auto [key, value] = keyAndLastField(line);
        if (!key.empty()) overrideDict[std::move(key)] = std::move(value);
      },
      /*skipHeader=*/true);
}

bool readEnglishIpa(ResourceFileRef& file) {
  return readLines(file, [](const std::string& line) {
    const size_t tab = line.find('\t');
    std::string key = line.substr(0, tab);
    std::string value = line.substr(tab + 1);
    trimValueEnd(value);
    if (!key.empty() && !value.empty()) englishIpaDict[std::move(key)] = std::move(value);
  });
}

bool readSmichutPairs(ResourceFileRef& file) {
  smichutPairs.clear();
  return readLines(file, [](const std::string& line) {
    const size_t tab = line.find('\t');
    std::string from = line.substr(0, tab);
    std::string to = line.substr(tab + 1);
    if (!from.empty() && !to.empty()) smichutPairs.emplace_back(std::move(from), std::move(to));
  });
}

bool loadDictionaries(const std::shared_ptr<vfs::Root>& root) {
  if (dictionariesLoaded) return true;
  bool ok = true;
  // A file too large to read is told apart from a missing one, then
  // counts as missing.
  const auto read = [&root](const char* name, bool (*reader)(ResourceFileRef&)) {
    ResourceFileRef file(root, std::string(kFolder) + name);
    try {
      return reader(file);
    } catch (const std::runtime_error& e) {
      std::cerr << "Warning: " << name << ": " << e.what() << "\n";
      return false;
    }
  };
  if (!read("acronyms2.txt", readAcronyms)) {
    warnMissing("acronyms2.txt");
    ok = false;
  }
  if (!read("dict1_1.5_ipa.txt", readOverrides)) {
    warnMissing("dict1_1.5_ipa.txt");
    ok = false;
  }
  if (!read("en_us_ipa_lex_dict.txt", readEnglishIpa)) {
    warnMissing("en_us_ipa_lex_dict.txt");
    ok = false;
  }
  if (!read("smichut_pairs.tsv", readSmichutPairs)) warnMissing("smichut_pairs.tsv");
  if (ok)
    std::cerr << "Loaded dictionaries: " << acronymDict.size() << " acronyms, " << overrideDict.size()
              << " overrides, " << englishIpaDict.size() << " English IPA\n";
  dictionariesLoaded = true;
  return ok;
}

std::string lookupMarkup(const WordDictionary& dictionary, const std::string& word) {
  const auto hit = dictionary.find(word);
  if (hit == dictionary.end()) return word;
  return "[" + word + "](/" + hit->second + "/)";
}

std::string lookupUppercase(const WordDictionary& dictionary, const std::string& word) {
  std::string key = word;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const auto hit = dictionary.find(key);
  return hit == dictionary.end() ? std::string() : hit->second;
}

}  // namespace mkn
