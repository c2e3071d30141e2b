/*
 * Builds little-endian byte images in memory for a word dictionary and for number tables. Both
 * begin with a zero 32-bit field and link their parts by absolute byte offsets, which are written
 * as zero first and patched once the target's position is known. For the dictionary, write() lays
 * out the tags, then a letter tree, then the reading records with their strings; writeNode hands
 * it the list of nodes still waiting for a record.
 */
#pragma once
// Writers of the Hebrew dictionary images: the main word dictionary (tag
// table, word tree, value records, pronunciations) and number dictionaries.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace he_dict_fixtures {

struct Reading {
  uint8_t status;
  // Index into MainDictSpec::tags: with the tags NN, NNT, VB, JJ, a 2 means VB.
  uint8_t tag;
  std::string phonemes;  // UTF-8
};

class LittleEndianImage {
public:
  void u8(uint8_t v) { bytes += static_cast<char>(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v & 0xFF));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) u8(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
  }
  // Overwrites four bytes that must already be in the image; it never extends it.
  void patch32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  std::string bytes;
};

struct MainDictSpec {
  std::vector<std::u16string> tags;
  std::map<std::u16string, std::vector<Reading>> words;

  std::string write() const {
    LittleEndianImage img;
    img.u32(0);
    size_t longest = 0;
    for (const auto& t : tags) longest = std::max(longest, t.size());
    img.u8(static_cast<uint8_t>(tags.size()));
    img.u8(static_cast<uint8_t>(longest));
    // Every tag takes longest + 1 units, so even the longest ends in a zero: beside NNT, NN is
    // stored as N, N, 0, 0.
    for (const auto& t : tags)
      for (size_t k = 0; k <= longest; ++k) img.u16(k < t.size() ? t[k] : 0);

    Trie root;
    for (const auto& [word, readings] : words) {
      Trie* node = &root;
      for (char16_t c : word) node = &node->kids[c];
      node->value = &readings;
    }
    // Pairs a node's offset with its readings, which stay owned by words.
    std::vector<std::pair<size_t, const std::vector<Reading>*>> values;
    writeNode(img, root, values);
    for (const auto& [node, readings] : values) {
      const size_t record = img.bytes.size();
      img.patch32(node, static_cast<uint32_t>(record));
      img.u8(static_cast<uint8_t>(readings->size()));
      for (const Reading& r : *readings) {
        img.u8(r.status);
        img.u8(r.tag);
        img.u32(0);
      }
      for (size_t i = 0; i < readings->size(); ++i) {
        // The count takes one byte and each entry six, with the offset after status and tag: the
        // field of entry 1 is at record + 9.
        img.patch32(record + 3 + 6 * i, static_cast<uint32_t>(img.bytes.size()));
        img.bytes += (*readings)[i].phonemes;
        img.u8(0);
      }
    }
    return img.bytes;
  }

private:
  struct Trie {
    std::map<char16_t, Trie> kids;
    const std::vector<Reading>* value = nullptr;
  };
  // Writes the node ahead of its subtree and returns its offset, for the parent to patch in. A
  // node that ends no word keeps 0 as its value offset.
  static size_t writeNode(LittleEndianImage& img, const Trie& t,
                          std::vector<std::pair<size_t, const std::vector<Reading>*>>& values) {
    const size_t at = img.bytes.size();
    img.u32(0);
    img.u8(static_cast<uint8_t>(t.kids.size()));
    for (const auto& kid : t.kids) {
      img.u16(kid.first);
      img.u32(0);
    }
    if (t.value != nullptr) values.emplace_back(at, t.value);
    size_t k = 0;
    for (const auto& kid : t.kids) {
      const size_t child = writeNode(img, kid.second, values);
      // The entries start 5 bytes into the node, and the offset follows a 2-byte letter, so child
      // 1 is patched at at + 13.
      img.patch32(at + 7 + 6 * k, static_cast<uint32_t>(child));
      ++k;
    }
    return at;
  }
};

// Entries in the order given (the format wants them ascending).
inline std::string numbersImage(const std::vector<std::pair<uint16_t, std::string>>& entries) {
  LittleEndianImage img;
  img.u32(0);
  img.u16(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) {
    img.u16(e.first);
    img.u32(0);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    // A 6-byte header, then 6-byte entries with the offset after the 2-byte number: 8, 14, 20 and
    // so on.
    img.patch32(8 + 6 * i, static_cast<uint32_t>(img.bytes.size()));
    img.bytes += entries[i].second;
    img.u8(0);
  }
  return img.bytes;
}

}  // namespace he_dict_fixtures
