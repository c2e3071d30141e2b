#pragma once
// Lexicons: exact word lookup (bytes compared as they are) over a ".lexdict"
// pronunciation dictionary, over rows of a text table, or over an ordered list
// of other lexicons; plus a case-insensitive table and the exception of a
// failed table lookup.
//
//   auto dict = lexon::BinaryLexicon::load(root, "lexon_resources/en/en_lex_dict.txt.lexdict");
//   if (auto pron = dict->at("cat")) use(*pron);
//
// ".lexdict" layout (little-endian): u32 record count (sizes the index only),
// then records to the end of the file: u8 key length, key bytes, u8 value
// length, value bytes.
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ILexicon.h"
#include "SuperStringU32.h"
#include "talvex_vfs_loader.h"

namespace lexon {

class BinaryLexicon : public ILexicon {
public:
  // Throws std::runtime_error "file doesn't exist: |<path>|" when the file is
  // absent and std::out_of_range when a record's key runs to the end of the
  // file. A value cut short by the end of the file is kept as it is; the
  // first record of a key wins.
  static std::shared_ptr<BinaryLexicon> load(const std::shared_ptr<vfs::Root>& root, const std::string& path);
  std::optional<std::string> at(const std::string& word) const override;

private:
  std::string data;
  std::unordered_map<std::string_view, std::string_view> index;
};

class VectorLexicon : public ILexicon {
public:
  // Column 1 under the word of column 0; the last row of a word wins; rows of
  // fewer than two columns are skipped.
  static std::shared_ptr<VectorLexicon> load(const std::vector<std::vector<std::string>>& rows);
  std::optional<std::string> at(const std::string& word) const override;

private:
  std::unordered_map<std::string, std::string> entries;
};

class CombinedLexicon : public ILexicon {
public:
  // The first answer of the lexicons in list order.
  std::optional<std::string> at(const std::string& word) const override;

  // Filled by the owner; the order is the order of lookup.
  std::vector<std::shared_ptr<ILexicon>> lexicons;
};

class key_not_found_exception : public std::exception {
public:
  const char* what() const noexcept override;
};

// Keys lower-cased code point by code point (ICU simple mapping, so "ß" stays
// "ß"); a later pair whose lower-cased key repeats an earlier one replaces it.
template <typename Value>
class CaseInsensitiveDict {
public:
  CaseInsensitiveDict(std::initializer_list<std::pair<SuperStringU32, Value>> pairs) {
    for (const auto& [key, value] : pairs) entries[key.lower()] = value;
  }

  // The value of the key as given (already lower case), or null.
  const Value* find(const std::u32string& lowerKey) const {
    auto it = entries.find(lowerKey);
    return it == entries.end() ? nullptr : &it->second;
  }
  size_t size() const { return entries.size(); }

private:
  std::map<std::u32string, Value> entries;
};

// The value stored under the lower-cased key, or a copy of the fallback.
inline SuperStringU32 map_get_default(const CaseInsensitiveDict<SuperStringU32>& dict, const SuperStringU32& key,
                                      const SuperStringU32& fallback) {
  const SuperStringU32* value = dict.find(key.lower());
  return value ? *value : fallback;
}

}  // namespace lexon
