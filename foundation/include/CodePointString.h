#pragma once
// A text as characters: each a base code point with the non-spacing marks
// (general category Mn) that follow it, with its position both in the
// native encoding it was built from (UTF-16 units or UTF-8 bytes) and in its
// UTF-8 form. Used to turn UTF-8 byte offsets of word timings back into
// UTF-16 positions of the request text.
//
//   CodePointString s = CodePointString::fromUTF16(text, length);
//   std::string utf8 = s.toUTF8String();          // hand to the engine
//   int32_t from = s.mapUtf8ToNativeStart(start);  // UTF-16 index, or -1
//   int32_t to = s.mapUtf8ToNativeEnd(end);        // last UTF-16 index, or -1
//
// A plain value type; one thread builds and reads a value.
#include <cstdint>
#include <string>
#include <vector>

class CodePointString {
 public:
  struct Char {
    int32_t nativeStart = 0;   // first unit in the native encoding
    int32_t nativeLength = 0;  // native units spanned (at least 1)
    int32_t utf8Start = 0;     // byte index in the UTF-8 form
    int32_t utf8Length = 0;    // bytes of the UTF-8 form
    std::vector<uint32_t> codePoints;  // base, then its marks
    std::string utf8;          // UTF-8 form (U+FFFD for surrogates)
  };

  // Native positions are UTF-16 unit indexes. An unpaired surrogate is a
  // character of its own whose UTF-8 form is U+FFFD. Throws
  // std::runtime_error("unable to open utext") when the text cannot be
  // opened (e.g. a length beyond 2^31 - 1 units).
  static CodePointString fromUTF16(const char16_t* text, uint64_t length);
  // Native positions are byte indexes of the input; an ill-formed sequence
  // reads as U+FFFD spanning the bad bytes. Same failure as fromUTF16.
  static CodePointString fromUTF8(const char* text, uint64_t length);

  std::string toUTF8String() const;
  // Native start of the character whose UTF-8 bytes contain utf8Offset, else -1.
  int32_t mapUtf8ToNativeStart(int32_t utf8Offset) const;
  // Native index of that character's last unit, else -1.
  int32_t mapUtf8ToNativeEnd(int32_t utf8Offset) const;
  // One line per character on standard output.
  void printDebug();

  const std::vector<Char>& chars() const { return characters; }

 private:
  const Char* find(int32_t utf8Offset) const;

  std::vector<Char> characters;
};
