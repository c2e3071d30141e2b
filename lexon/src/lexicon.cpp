/*
 * Answers word lookups from a binary file, from table rows or from a chain of other lexicons. The
 * binary form reads the whole file into one string and indexes it with views, so the string must
 * stay unchanged for as long as the index is in use. A miss is an empty optional, which lets the
 * chain go on to its next lexicon.
 */
#include "lexicon.h"

#include <algorithm>
#include <cstdint>

namespace lexon {

std::shared_ptr<BinaryLexicon> BinaryLexicon::load(const std::shared_ptr<vfs::Root>& root, const std::string& path) {
  auto lexicon = std::make_shared<BinaryLexicon>();
  vfs::File* file = root->GetFile(path.c_str());
  if (!file) throw std::runtime_error("file doesn't exist: |" + path + "|");
  lexicon->data = talvex_vfs_loader::vfsReadFile(file, talvex_vfs_loader::EntryKind::Table);
  const std::string& data = lexicon->data;
  const size_t size = data.size();
  // A file with nothing after the four count bytes gives an empty lexicon, not an error.
  if (size <= 4) return lexicon;

  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  uint32_t count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  // Every record takes at least two bytes, so the file bounds what the count
  // may reserve.
  lexicon->index.max_load_factor(1.0f);
  lexicon->index.reserve(std::min<size_t>(count, (size - 4) / 2));

  std::string_view all(data);
  size_t pos = 4;
  while (pos < size) {
    const size_t keyLength = bytes[pos];
    const size_t keyStart = pos + 1;
    // keyStart is at most size, so substr cannot throw here; it clips a key that is too long, and
    // the check below then rejects the record.
    std::string_view key = all.substr(keyStart, keyLength);
    const size_t valueLengthAt = keyStart + keyLength;
    if (valueLengthAt >= size)
      throw std::out_of_range("lexicon record runs past the end of the file: |" + path + "|");
    const size_t valueLength = bytes[valueLengthAt];
    std::string_view value = all.substr(valueLengthAt + 1, valueLength);
    lexicon->index.emplace(key, value);  // keeps the first record of a key
    // With a 3-byte key and a 2-byte value at pos 4, the value length is at 8 and the next record
    // at 11. A clipped value puts pos beyond size, which ends the loop.
    pos = valueLengthAt + 1 + valueLength;
  }
  return lexicon;
}

std::optional<std::string> BinaryLexicon::at(const std::string& word) const {
  auto it = index.find(std::string_view(word));
  if (it == index.end()) return std::nullopt;
  return std::string(it->second);
}

std::shared_ptr<VectorLexicon> VectorLexicon::load(const std::vector<std::vector<std::string>>& rows) {
  auto lexicon = std::make_shared<VectorLexicon>();
  lexicon->entries.max_load_factor(1.0f);
  for (const auto& row : rows) {
    if (row.size() < 2) continue;
    lexicon->entries[row[0]] = row[1];
  }
  return lexicon;
}

std::optional<std::string> VectorLexicon::at(const std::string& word) const {
  auto it = entries.find(word);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> CombinedLexicon::at(const std::string& word) const {
  for (const auto& entry : lexicons) {
    std::shared_ptr<ILexicon> lexicon = entry;  // kept alive while it answers
    if (!lexicon) continue;
    // Tests for presence, not content: an empty string is an answer and ends the search.
    if (auto value = lexicon->at(word)) return value;
  }
  return std::nullopt;
}

const char* key_not_found_exception::what() const noexcept { return "key not found"; }

}  // namespace lexon
