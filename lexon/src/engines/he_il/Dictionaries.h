#pragma once
// The main word dictionary and the number dictionaries: little-endian images
// read in place. Every read is checked against the image's size; a corrupt
// image raises std::runtime_error("corrupt dictionary image").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lexon::he_il {

// The readings of one word, as stored in the main dictionary image.
using _tagMainTreeNodeValue = uint8_t;

// The analyser's handles on its images; they do not own the bytes.
struct MainDict {
  const uint8_t* image = nullptr;
  size_t size = 0;

  // One reading of a word.
  struct const_value {
    uint8_t status = 0;
    std::u16string pos;
    std::u16string phonemes;
  };
  // Walks the readings of one word; index -1 is past the last one.
  class const_iterator {
  public:
    const_iterator() = default;
    const_iterator(const MainDict* dict, const _tagMainTreeNodeValue* node, int32_t index)
        : dict_(dict), node_(node), index_(index) {}
    const_value operator*() const;
    const_iterator& operator++();
    bool operator==(const const_iterator& other) const { return node_ == other.node_ && index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }

  private:
    const MainDict* dict_ = nullptr;
    const _tagMainTreeNodeValue* node_ = nullptr;
    int32_t index_ = -1;
  };

  // The word's readings, or null when the word (or the key) is absent or empty.
  const _tagMainTreeNodeValue* Lookup(const std::u16string& word) const;
  uint8_t EntryCount(const _tagMainTreeNodeValue* node) const;
  const_iterator begin(const _tagMainTreeNodeValue* node) const {
    return {this, node, node && EntryCount(node) > 0 ? 0 : -1};
  }
  const_iterator end(const _tagMainTreeNodeValue* node) const { return {this, node, -1}; }
};

struct NumbersDict {
  const uint8_t* image = nullptr;
  size_t size = 0;

  // The reading (UTF-8) of the number the text starts with (read as wcstol
  // does, base 10; nothing read gives 0), when it lies in 0..65535.
  std::optional<std::string> find(const std::u16string& number) const;
  std::optional<std::string> find(long number) const;
};

// The word's value record, or null when the word is not stored.
const _tagMainTreeNodeValue* MainTreeLookup(const uint8_t* image, size_t size, const char16_t* word);
uint8_t MainTreeValueDictEntryCount(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value);
uint8_t MainTreeValueDictEntryStatus(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value,
                                     uint8_t entry);
// The entry's tag name (null-terminated UTF-16, read unaligned from the image).
const uint8_t* MainTreeValueDictEntryPOS(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value,
                                         uint8_t entry);
// The entry's pronunciation (null-terminated UTF-8).
const char* MainTreeValueDictEntryPhonemes(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value,
                                           uint8_t entry);
// The number's text (null-terminated UTF-8), or null.
const char* NumbersTreeLookup(const uint8_t* image, size_t size, uint16_t number);

inline const _tagMainTreeNodeValue* MainTreeLookup(const MainDict& d, const char16_t* word) {
  return MainTreeLookup(d.image, d.size, word);
}
inline const char* NumbersTreeLookup(const NumbersDict& d, uint16_t number) {
  return NumbersTreeLookup(d.image, d.size, number);
}

}  // namespace lexon::he_il
