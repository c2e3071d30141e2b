/*
 * Looks up words and numbers directly in packed byte images, without building any tables. A word
 * is followed character by character through a tree to a value record, whose entries the iterator
 * then turns into status, tag and phonemes; a number is found by walking a sorted table. Offsets
 * taken from an image are checked before the bytes behind them are read, and bad ones throw.
 * Absent words and numbers are a normal result and give null or an empty optional.
 */
#include "Dictionaries.h"

#include <cstring>
#include <stdexcept>

#include "StringUtils.h"

namespace lexon::he_il {

namespace {

[[noreturn]] void corrupt() {
  throw std::runtime_error("corrupt dictionary image");
}

// Compares by subtraction because offset + count could wrap around. With size 10 and offset 8, a
// count of 2 passes and 3 throws.
void need(size_t size, size_t offset, size_t count) {
  if (offset > size || count > size - offset) corrupt();
}
uint8_t u8(const uint8_t* image, size_t size, size_t offset) {
  need(size, offset, 1);
  return image[offset];
}
// Assembled byte by byte, since the fields lie at unaligned offsets and are little-endian whatever
// the host.
uint16_t u16(const uint8_t* image, size_t size, size_t offset) {
  need(size, offset, 2);
  return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}
uint32_t u32(const uint8_t* image, size_t size, size_t offset) {
  need(size, offset, 4);
  return static_cast<uint32_t>(image[offset]) | (static_cast<uint32_t>(image[offset + 1]) << 8) |
         (static_cast<uint32_t>(image[offset + 2]) << 16) | (static_cast<uint32_t>(image[offset + 3]) << 24);
}
// A null-terminated UTF-8 string must end inside the image.
const char* text8(const uint8_t* image, size_t size, size_t offset) {
  need(size, offset, 1);
  if (std::memchr(image + offset, 0, size - offset) == nullptr) corrupt();
  return reinterpret_cast<const char*>(image + offset);
}

// A record pointer is valid only with the image it was looked up in; one from another image is
// normally out of range and throws.
size_t recordOffset(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value) {
  if (image == nullptr || value == nullptr || value < image || value >= image + size) corrupt();
  return static_cast<size_t>(value - image);
}
// Offset of entry i of the record, checked against the record's count.
size_t entryOffset(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value, uint8_t entry) {
  const size_t record = recordOffset(image, size, value);
  if (entry >= u8(image, size, record)) corrupt();
  // A record is a count byte followed by entries of 6 bytes: status, tag index and a 4-byte
  // phoneme offset. Entry 2 of a record at 100 starts at 100 + 1 + 12 = 113. All 6 bytes are
  // checked here, so callers may read them directly.
  const size_t offset = record + 1 + 6 * static_cast<size_t>(entry);
  need(size, offset, 6);
  return offset;
}

}  // namespace

const _tagMainTreeNodeValue* MainTreeLookup(const uint8_t* image, size_t size, const char16_t* word) {
  if (image == nullptr || word == nullptr || word[0] == 0) return nullptr;
  const size_t tags = u8(image, size, 4);
  const size_t longest = u8(image, size, 5);
  // The root node follows the table of tag names, whose slots hold longest + 1 UTF-16 units each.
  // With 3 tags and a longest name of 4, slots take 10 bytes and the root is at 6 + 30 = 36.
  size_t node = 6 + 2 * (longest + 1) * tags;
  for (const char16_t* c = word; *c != 0; ++c) {
    // A node is a 4-byte value offset, a child count byte, then 6 bytes per child: the character
    // and the offset of its node.
    const size_t children = u8(image, size, node + 4);
    size_t next = 0;
    bool found = false;
    for (size_t k = 0; k < children; ++k) {
      const char16_t ch = u16(image, size, node + 5 + 6 * k);
      if (ch == *c) {
        next = u32(image, size, node + 7 + 6 * k);
        found = true;
        break;
      }
      // Children are expected in ascending order, so a larger character means the wanted one is
      // absent. An unsorted image would lose words here.
      if (ch > *c) break;
    }
    if (!found) return nullptr;
    node = next;
  }
  const uint32_t value = u32(image, size, node);
  // The path exists but only as the beginning of longer words.
  if (value == 0) return nullptr;
  // Checks just the count byte; the entries are checked when they are read.
  need(size, value, 1);
  return image + value;
}

uint8_t MainTreeValueDictEntryCount(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value) {
  return u8(image, size, recordOffset(image, size, value));
}

uint8_t MainTreeValueDictEntryStatus(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value,
                                     uint8_t entry) {
  return image[entryOffset(image, size, value, entry)];
}

const uint8_t* MainTreeValueDictEntryPOS(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value,
                                         uint8_t entry) {
  const size_t offset = entryOffset(image, size, value, entry);
  const size_t tag = image[offset + 1];
  const size_t tags = u8(image, size, 4);
  const size_t longest = u8(image, size, 5);
  if (tag >= tags) corrupt();
  const size_t slot = 6 + 2 * (longest + 1) * tag;
  // Checks the whole slot first; the scan below then makes sure that a reader stopping at the zero
  // unit stays within it.
  need(size, slot, 2 * (longest + 1));
  // The name must end inside its slot.
  for (size_t k = 0; k <= longest; ++k)
    if (u16(image, size, slot + 2 * k) == 0) return image + slot;
  corrupt();
}

const char* MainTreeValueDictEntryPhonemes(const uint8_t* image, size_t size, const _tagMainTreeNodeValue* value,
                                           uint8_t entry) {
  const size_t offset = entryOffset(image, size, value, entry);
  return text8(image, size, u32(image, size, offset + 2));
}

const char* NumbersTreeLookup(const uint8_t* image, size_t size, uint16_t number) {
  if (image == nullptr) return nullptr;
  const size_t count = u16(image, size, 4);
  if (count == 0) return nullptr;
  need(size, 6, 6 * count);
  auto numberAt = [&](size_t i) { return u16(image, size, 6 + 6 * i); };
  // Starts at the index equal to the number, which hits at once where the table runs 0, 1, 2
  // without gaps; larger numbers start at the last entry. With 0 to 20, 30 and 40 stored, 30
  // starts at index 22 (40) and steps down once; 25 passes 40 and 30, meets 20 and gives null.
  size_t i = number < count ? number : count - 1;
  // The walk keeps the direction it starts in and stops once it passes the
  // number, so a number missing between two stored ones ends it.
  const bool down = number < numberAt(i);
  while (true) {
    const uint16_t stored = numberAt(i);
    if (stored == number) return text8(image, size, u32(image, size, 8 + 6 * i));
    if (down ? stored < number : stored > number) return nullptr;
    if (down) {
      if (i == 0) return nullptr;
      --i;
    } else {
      if (i + 1 >= count) return nullptr;
      ++i;
    }
  }
}

}  // namespace lexon::he_il

namespace lexon::he_il {

const _tagMainTreeNodeValue* MainDict::Lookup(const std::u16string& word) const {
  if (word.empty()) return nullptr;
  // The lookup stops at the first zero unit, so a word with one inside is searched only up to it.
  return MainTreeLookup(image, size, word.c_str());
}

uint8_t MainDict::EntryCount(const _tagMainTreeNodeValue* node) const {
  return MainTreeValueDictEntryCount(image, size, node);
}

MainDict::const_value MainDict::const_iterator::operator*() const {
  const_value value;
  // Dereferencing the end gives an empty reading and doesn't throw.
  if (index_ < 0 || dict_ == nullptr || node_ == nullptr) return value;
  const auto entry = static_cast<uint8_t>(index_);
  value.status = MainTreeValueDictEntryStatus(dict_->image, dict_->size, node_, entry);
  // The tag is UTF-16 stored unaligned.
  const uint8_t* pos = MainTreeValueDictEntryPOS(dict_->image, dict_->size, node_, entry);
  // Needs no bound of its own: the accessor has already found a zero unit inside the slot.
  for (size_t k = 0;; k += 2) {
    const char16_t c = static_cast<char16_t>(pos[k] | (pos[k + 1] << 8));
    if (c == 0) break;
    value.pos += c;
  }
  value.phonemes =
      StringUtils::stringUTF8_to_wstring(MainTreeValueDictEntryPhonemes(dict_->image, dict_->size, node_, entry));
  return value;
}

MainDict::const_iterator& MainDict::const_iterator::operator++() {
  if (index_ >= 0) {
    ++index_;
    // Stepping past the last reading gives -1, the index end() has, so the comparison with
    // end(node) stops the loop. Further steps leave it at -1.
    if (index_ >= MainTreeValueDictEntryCount(dict_->image, dict_->size, node_)) index_ = -1;
  }
  return *this;
}

// Text after the digits is ignored, so "120)" finds 120. Text without leading digits finds the
// entry for 0, and a negative number finds nothing.
std::optional<std::string> NumbersDict::find(const std::u16string& number) const {
  // wcstol, base 10: leading white space, a sign, then digits.
  size_t i = 0;
  while (i < number.size() && (number[i] == u' ' || (number[i] >= u'\t' && number[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < number.size() && (number[i] == u'+' || number[i] == u'-')) negative = number[i++] == u'-';
  long value = 0;
  for (; i < number.size() && number[i] >= u'0' && number[i] <= u'9'; ++i) {
    value = value * 10 + (number[i] - u'0');
    // Keeps the next step within a 32-bit long, however many digits follow: 1000000 * 10 + 9 still
    // fits.
    if (value > 1000000) value = 1000000;  // far outside the range either way
  }
  return find(negative ? -value : value);
}

std::optional<std::string> NumbersDict::find(long number) const {
  // The range is tested before the cast, which would otherwise turn 65537 into 1 and return the
  // wrong reading.
  if (number < 0 || number > 65535) return std::nullopt;
  const char* text = NumbersTreeLookup(image, size, static_cast<uint16_t>(number));
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace lexon::he_il
