#pragma once
// The main word dictionary and the number dictionaries: little-endian images
// read in place. Every read is checked against the image's size; a corrupt
// image raises std::runtime_error("corrupt dictionary image").
#include <cstddef>
#include <cstdint>

namespace lexon::he_il {

// The analyser's handles on its images; they do not own the bytes.
struct MainDict {
  const uint8_t* image = nullptr;
  size_t size = 0;
};
struct NumbersDict {
  const uint8_t* image = nullptr;
  size_t size = 0;
};

// The readings of one word, as stored in the main dictionary image.
using _tagMainTreeNodeValue = uint8_t;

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
