// Look-ups in generated main and number dictionary images, and corrupt
// images that must fail cleanly instead of reading outside the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dictionaries.h"
#include "he_dict_fixtures.h"

using namespace lexon::he_il;
using namespace he_dict_fixtures;

namespace {

// Checks look-ups in two kinds of dictionary image, words to readings and numbers to texts, built
// in memory by the fixtures. MainTreeLookup turns a word into a pointer inside the image, and the
// accessors take that pointer with the same image and size to give entry count, status, tag and
// phonemes. NumbersTreeLookup goes straight from a number to its text. A miss gives null, while
// damage that is noticed throws std::runtime_error. The corruption tests make that damage by
// shortening an image or overwriting an offset in place.
const std::u16string kAlef = u"\u05D0", kBet = u"\u05D1", kGimel = u"\u05D2";

// An entry is status, index into tags, phonemes: {9, 2, "a.av"} has status 9 and tag ADJ. The
// words overlap on purpose: alef+bet has a value and also a longer word below it, while alef alone
// is a path without a value.
MainDictSpec sampleDict() {
  MainDictSpec spec;
  spec.tags = {u"NN", u"VB", u"ADJ"};
  spec.words[kAlef + kBet] = {{7, 0, "a#.ba"}, {9, 2, "a.av"}};
  spec.words[kAlef + kBet + kGimel] = {{1, 1, "ab#.gal"}};
  spec.words[kGimel] = {{0, 0, "gi"}};
  return spec;
}

// The pointer is borrowed from the string, which must outlive it and keep its length while it is
// in use.
const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Joins two bytes, low byte first, per character and stops at a zero unit. It has no length check,
// so use it on intact images only.
std::u16string readTag(const uint8_t* p) {
  std::u16string out;
  for (;; p += 2) {
    const char16_t c = static_cast<char16_t>(p[0] | (p[1] << 8));
    if (c == 0) return out;
    out += c;
  }
}

}  // namespace

TEST(MainDictionary, FindsStoredWordsOnly) {
  const std::string image = sampleDict().write();
  struct Case {
    std::u16string word;
    bool found;
  };
  const Case cases[] = {
      {kAlef + kBet, true},
      {kAlef + kBet + kGimel, true},
      {kGimel, true},
      {kAlef, false},                        // only a prefix of stored words
      {u"\u05C0", false},                    // sorts before every child of the root
      {kAlef + kBet + kGimel + kAlef, false},  // runs past a leaf
      {kBet, false},
      {u"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MainTreeLookup(bytesOf(image), image.size(), c.word.c_str()) != nullptr, c.found);
  // A null image or a null word counts as a miss, not as corruption, so neither may throw.
  EXPECT_EQ(MainTreeLookup(nullptr, 0, u"x"), nullptr);
  EXPECT_EQ(MainTreeLookup(bytesOf(image), image.size(), nullptr), nullptr);
}

TEST(MainDictionary, ReadsEveryEntryOfAWord) {
  const std::string image = sampleDict().write();
  const uint8_t* img = bytesOf(image);
  const std::u16string word = kAlef + kBet;
  const auto* value = MainTreeLookup(img, image.size(), word.c_str());
  // Stops the test here on a miss, since the accessors below need a real value pointer.
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(MainTreeValueDictEntryCount(img, image.size(), value), 2);
  EXPECT_EQ(MainTreeValueDictEntryStatus(img, image.size(), value, 0), 7);
  EXPECT_EQ(MainTreeValueDictEntryStatus(img, image.size(), value, 1), 9);
  EXPECT_EQ(readTag(MainTreeValueDictEntryPOS(img, image.size(), value, 0)), u"NN");
  EXPECT_EQ(readTag(MainTreeValueDictEntryPOS(img, image.size(), value, 1)), u"ADJ");
  EXPECT_STREQ(MainTreeValueDictEntryPhonemes(img, image.size(), value, 0), "a#.ba");
  EXPECT_STREQ(MainTreeValueDictEntryPhonemes(img, image.size(), value, 1), "a.av");
  // Tag slots sit right behind the header: image + 6 + 2*(L+1)*index.
  EXPECT_EQ(MainTreeValueDictEntryPOS(img, image.size(), value, 1), img + 6 + 2 * 4 * 2);
  // The word has two entries, so index 2 is the first one past the end.
  EXPECT_THROW(MainTreeValueDictEntryPhonemes(img, image.size(), value, 2), std::runtime_error);
}

TEST(MainDictionary, TruncatedImagesFailInsideTheirBytes) {
  const std::string full = sampleDict().write();
  const std::u16string words[] = {kAlef + kBet, kAlef + kBet + kGimel, kGimel};
  for (size_t cut = 0; cut < full.size(); ++cut) {
    // An exactly sized copy, so any read past the end leaves the allocation.
    std::vector<uint8_t> image(full.begin(), full.begin() + static_cast<long>(cut));
    // data() of an empty vector may be null, and a null image is simply a miss. The literal gives
    // a non-null pointer, so cut 0 tests the size check instead.
    const uint8_t* img = image.empty() ? reinterpret_cast<const uint8_t*>("") : image.data();
    for (const auto& w : words) {
      // Caught per word, so a throw for one word does not keep the others from being tried at the
      // same cut.
      try {
        const auto* value = MainTreeLookup(img, image.size(), w.c_str());
        // A shortened image may also report a miss; the test does not demand an exception at each
        // cut.
        if (value == nullptr) continue;
        ASSERT_LT(value, img + image.size());
        const uint8_t n = MainTreeValueDictEntryCount(img, image.size(), value);
        for (uint8_t i = 0; i < n; ++i) {
          const char* ph = MainTreeValueDictEntryPhonemes(img, image.size(), value, i);
          // Pointer plus length is the address of the terminating zero, so this demands that the
          // terminator, too, lies inside the shortened image.
          ASSERT_LT(reinterpret_cast<const uint8_t*>(ph) + std::strlen(ph), img + image.size());
          MainTreeValueDictEntryPOS(img, image.size(), value, i);
        }
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "corrupt dictionary image");
      }
    }
  }
}

TEST(MainDictionary, OffsetsPointingOutsideAreRefused) {
  std::string image = sampleDict().write();
  // The root's first child offset (root at 6 + 2*4*3 = 30, child 0 at +7).
  const size_t childOffset = 30 + 7;
  // Four 0xFF bytes read the same in either byte order. The word starts with alef, the lowest
  // first letter, so its look-up has to follow this offset.
  for (int k = 0; k < 4; ++k) image[childOffset + k] = static_cast<char>(0xFF);
  const std::u16string word = kAlef + kBet;
  EXPECT_THROW(MainTreeLookup(bytesOf(image), image.size(), word.c_str()), std::runtime_error);
}

TEST(NumberDictionary, LooksUpDenseSparseAndMissingNumbers) {
  // In the dense image a number equals its position; in the sparse one 10 sits at position 2, so a
  // look-up cannot simply index by number.
  const std::string dense = numbersImage({{0, "efes"}, {1, "ehad"}, {2, "shtaim"}, {3, "shalosh"}});
  const std::string sparse = numbersImage({{1, "ehad"}, {5, "hamesh"}, {10, "eser"}});
  const std::string empty = numbersImage({});
  struct Case {
    const std::string* image;
    uint16_t number;
    const char* expected;  // null: not found
  };
  const Case cases[] = {
      {&dense, 0, "efes"},   {&dense, 3, "shalosh"}, {&dense, 4, nullptr},  {&dense, 65535, nullptr},
      {&sparse, 1, "ehad"},  {&sparse, 5, "hamesh"}, {&sparse, 10, "eser"}, {&sparse, 0, nullptr},
      {&sparse, 2, nullptr},  // starts between two stored numbers
      {&sparse, 7, nullptr},  // absent between 5 and 10: the walk must end
      {&sparse, 11, nullptr}, {&empty, 0, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = NumbersTreeLookup(bytesOf(*c.image), c.image->size(), c.number);
    if (c.expected == nullptr)
      EXPECT_EQ(got, nullptr) << c.number;
    else
      EXPECT_STREQ(got, c.expected) << c.number;
  }
}

TEST(NumberDictionary, CorruptImagesAreRefused) {
  std::string image = numbersImage({{1, "ehad"}, {2, "shtaim"}});
  // Only the size passed in is cut to 10; the string itself still holds the whole image.
  EXPECT_THROW(NumbersTreeLookup(bytesOf(image), 10, 1), std::runtime_error);  // entries cut off
  // This change stays in the image for the checks that follow, so their order matters.
  image[8] = static_cast<char>(0xF0);  // text offset of entry 0 beyond the end
  EXPECT_THROW(NumbersTreeLookup(bytesOf(image), image.size(), 1), std::runtime_error);
  image.pop_back();  // last text without its terminator
  EXPECT_THROW(NumbersTreeLookup(bytesOf(image), image.size(), 2), std::runtime_error);
  EXPECT_THROW(NumbersTreeLookup(bytesOf(image), 3, 1), std::runtime_error);
}
