/*
 * Checks how CodePointString groups text into characters and how a UTF-8 byte offset leads back to
 * the native positions of the character that holds it. Native positions count UTF-16 units in
 * strings built by fromUTF16 and input bytes in strings built by fromUTF8. The tests build a
 * string, then compare its character records or its offset lookups with values worked out by hand
 * or by arithmetic. The last test covers lengths too large to accept.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "CodePointString.h"

namespace {

// Starts count from 0, native fields in units of the input and utf8 fields in bytes of the UTF-8
// form. {0, 3, 0, 6, 3} is one character of three UTF-16 units, six UTF-8 bytes and three code
// points.
struct Expected {
  int32_t nativeStart, nativeLength, utf8Start, utf8Length;
  size_t codePoints;
};

void expectChars(const CodePointString& s, const std::vector<Expected>& expected) {
  // An ASSERT, so that a wrong count leaves the function before the loop indexes past the end of
  // chars().
  ASSERT_EQ(s.chars().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const CodePointString::Char& c = s.chars()[i];
    EXPECT_EQ(c.nativeStart, expected[i].nativeStart) << "char " << i;
    EXPECT_EQ(c.nativeLength, expected[i].nativeLength) << "char " << i;
    EXPECT_EQ(c.utf8Start, expected[i].utf8Start) << "char " << i;
    EXPECT_EQ(c.utf8Length, expected[i].utf8Length) << "char " << i;
    EXPECT_EQ(c.codePoints.size(), expected[i].codePoints) << "char " << i;
  }
}

CodePointString fromU16(const std::u16string& text) { return CodePointString::fromUTF16(text.data(), text.size()); }

}  // namespace

TEST(CodePointStringTest, GroupsBaseAndNonSpacingMarks) {
  struct Case {
    std::u16string text;
    std::vector<Expected> chars;
  } cases[] = {
      {u"", {}},
      {u"ab", {{0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}},
      {u"\u05E9\u05C1\u05B8", {{0, 3, 0, 6, 3}}},                  // shin, shin dot, qamats
      {u"\u0301a", {{0, 1, 0, 2, 1}, {1, 1, 2, 1, 1}}},            // leading mark stands alone
      {u"e\u0301x", {{0, 2, 0, 3, 2}, {2, 1, 3, 1, 1}}},
      {u"\U0001F600", {{0, 2, 0, 4, 1}}},
      {u"a\u0903", {{0, 1, 0, 1, 1}, {1, 1, 1, 3, 1}}},            // spacing mark (Mc) starts a character
      {std::u16string(1, char16_t(0xD800)) + u"b", {{0, 1, 0, 3, 1}, {1, 1, 3, 1, 1}}},  // unpaired surrogate
  };
  for (const Case& c : cases) expectChars(fromU16(c.text), c.chars);
  // A lone surrogate becomes U+FFFD, three bytes, which is why its row above has nativeLength 1
  // but utf8Length 3.
  EXPECT_EQ(fromU16(std::u16string(1, char16_t(0xD800))).toUTF8String(), "\xEF\xBF\xBD");
  EXPECT_EQ(fromU16(u"\u05E9\u05C1\u05B8 \U0001F600").toUTF8String(), "\xD7\xA9\xD7\x81\xD6\xB8 \xF0\x9F\x98\x80");
}

TEST(CodePointStringTest, MapsUtf8OffsetsToWholeCharacters) {
  // Both positions are inclusive, so a surrogate pair at the start gives 0 and 1; an offset
  // outside the text gives -1 twice. In "x \U0001F600 y" the emoji takes bytes 2 to 5 and units 2
  // to 3, so byte 6 is the second space, unit 4.
  struct Case {
    std::u16string text;
    int32_t offset, start, end;
  } cases[] = {
      {u"", 0, -1, -1},
      {u"ab", 1, 1, 1},
      {u"ab", 2, -1, -1},
      {u"ab", -1, -1, -1},
      {u"\u05E9\u05C1\u05B8", 0, 0, 2},
      {u"\u05E9\u05C1\u05B8", 3, 0, 2},
      {u"\u05E9\u05C1\u05B8", 5, 0, 2},
      {u"\u05E9\u05C1\u05B8", 6, -1, -1},
      {u"\U0001F600", 0, 0, 1},
      {u"\U0001F600", 3, 0, 1},
      {u"x \U0001F600 y", 6, 4, 4},
  };
  for (const Case& c : cases) {
    CodePointString s = fromU16(c.text);
    EXPECT_EQ(s.mapUtf8ToNativeStart(c.offset), c.start) << "offset " << c.offset;
    EXPECT_EQ(s.mapUtf8ToNativeEnd(c.offset), c.end) << "offset " << c.offset;
  }
}

// Every offset of a long text maps to its own character (one lookup per
// word once searched linearly, so long texts took quadratic time).
TEST(CodePointStringTest, MapsEveryOffsetOfALongText) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) text += u"a\u05E9\u05C1 ";  // 1 + 4 + 1 UTF-8 bytes per group
  CodePointString s = fromU16(text);
  const int32_t bytes = static_cast<int32_t>(s.toUTF8String().size());
  ASSERT_EQ(bytes, 600000);
  for (int32_t offset = 0; offset < bytes; ++offset) {
    const int32_t group = offset / 6, inGroup = offset % 6;
    // A group has 4 UTF-16 units: 'a', the letter with its mark (2) and the space. Offset 9 is
    // group 1, byte 3, inside the marked letter: start 4 + 1 = 5, end 6.
    const int32_t start = group * 4 + (inGroup == 0 ? 0 : inGroup < 5 ? 1 : 3);
    const int32_t end = inGroup >= 1 && inGroup < 5 ? start + 1 : start;
    ASSERT_EQ(s.mapUtf8ToNativeStart(offset), start) << "offset " << offset;
    ASSERT_EQ(s.mapUtf8ToNativeEnd(offset), end) << "offset " << offset;
  }
  EXPECT_EQ(s.mapUtf8ToNativeStart(bytes), -1);
}

TEST(CodePointStringTest, Utf8InputKeepsBytePositions) {
  const std::string text = "a\xD7\xA9\xD7\x81 \xF0\x9F\x98\x80";
  CodePointString s = CodePointString::fromUTF8(text.data(), text.size());
  // Well-formed UTF-8 is kept as it is, so the native and UTF-8 columns agree.
  expectChars(s, {{0, 1, 0, 1, 1}, {1, 4, 1, 4, 2}, {5, 1, 5, 1, 1}, {6, 4, 6, 4, 1}});
  EXPECT_EQ(s.toUTF8String(), text);

  // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
  // escape.
  const std::string bad = "a\xFF" "b";
  CodePointString replaced = CodePointString::fromUTF8(bad.data(), bad.size());
  ASSERT_EQ(replaced.chars().size(), 3u);
  EXPECT_EQ(replaced.chars()[1].utf8, "\xEF\xBF\xBD");
  EXPECT_EQ(replaced.chars()[1].nativeLength, 1);
  EXPECT_EQ(replaced.mapUtf8ToNativeStart(4), 2);  // 'b' after the three-byte replacement
}

TEST(CodePointStringTest, RefusesLengthsBeyondIcuLimits) {
  const char16_t text[] = u"a";
  // Narrowed to int32_t this length would be -1, which ICU functions take as "find the terminating
  // NUL".
  EXPECT_THROW(CodePointString::fromUTF16(text, UINT64_MAX), std::runtime_error);
  EXPECT_THROW(CodePointString::fromUTF8("a", uint64_t(INT32_MAX) + 1), std::runtime_error);
  // A null pointer is accepted when the length is 0.
  EXPECT_TRUE(CodePointString::fromUTF16(nullptr, 0).chars().empty());
}
