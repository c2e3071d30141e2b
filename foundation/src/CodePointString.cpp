/*
 * Cuts a text into characters, a base code point with the non-spacing marks after it, and records
 * where each lies both in the source text and in its UTF-8 form. The two factories open the source
 * through ICU's UText and share one grouping routine, so native positions are UTF-16 units or
 * UTF-8 bytes depending on the factory used. The mapping methods then look up a UTF-8 offset and
 * answer with a native position.
 */
#include "CodePointString.h"

#include "StringUtils.h"

#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void throwCannotOpen() { throw std::runtime_error("unable to open utext"); }

}  // namespace

// Groups the code points of text into characters (base + following Mn marks)
// and fills in their UTF-8 forms and positions.
std::vector<CodePointString::Char> CodePointString_fromUTEXT(UText* text) {
  std::vector<CodePointString::Char> result;
  utext_setNativeIndex(text, 0);
  CodePointString::Char current;
  int64_t prev = 0;
  for (UChar32 cp = utext_next32(text); cp != U_SENTINEL; cp = utext_next32(text)) {
    int64_t after = utext_getNativeIndex(text);
    // A mark joins the character before it; one at the very start of the text has none and opens a
    // character itself. For UTF-16 "e" plus U+0301, the result is one character of native length 2
    // and UTF-8 length 3.
    if (u_charType(cp) != U_NON_SPACING_MARK && current.nativeLength != 0) {
      result.push_back(std::move(current));
      current = CodePointString::Char();
      // cp has already been read, so its start is the index before it, prev, not the current one.
      current.nativeStart = static_cast<int32_t>(prev);
    }
    prev = after;
    current.nativeLength = static_cast<int32_t>(prev - current.nativeStart);
    current.codePoints.push_back(static_cast<uint32_t>(cp));
  }
  if (current.nativeLength != 0) result.push_back(std::move(current));

  int32_t utf8Offset = 0;
  for (CodePointString::Char& c : result) {
    // A lone surrogate is stored as U+FFFD, so the UTF-8 offsets refer to what toUTF8String
    // returns and can differ from those of the source.
    for (uint32_t cp : c.codePoints) StringUtils::appendUtf8(c.utf8, cp, StringUtils::Unencodable::Replace);
    c.utf8Start = utf8Offset;
    c.utf8Length = static_cast<int32_t>(c.utf8.size());
    utf8Offset += c.utf8Length;
  }
  return result;
}

CodePointString CodePointString::fromUTF16(const char16_t* text, uint64_t length) {
  // The 32-bit positions of the record bound the length; a value that would
  // turn negative would also mean "NUL-terminated" to ICU.
  if (length > static_cast<uint64_t>(INT32_MAX) || (!text && length > 0)) throwCannotOpen();
  // Stands in for a null text, which is accepted when length is 0 and gives no characters.
  static const char16_t kEmpty[1] = {0};
  UText ut = UTEXT_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  utext_openUChars(&ut, reinterpret_cast<const UChar*>(text ? text : kEmpty), static_cast<int64_t>(length), &status);
  if (U_FAILURE(status)) throwCannotOpen();
  CodePointString result;
  result.characters = CodePointString_fromUTEXT(&ut);
  utext_close(&ut);
  return result;
}

CodePointString CodePointString::fromUTF8(const char* text, uint64_t length) {
  if (length > static_cast<uint64_t>(INT32_MAX) || (!text && length > 0)) throwCannotOpen();
  UText ut = UTEXT_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  utext_openUTF8(&ut, text ? text : "", static_cast<int64_t>(length), &status);
  if (U_FAILURE(status)) throwCannotOpen();
  CodePointString result;
  result.characters = CodePointString_fromUTEXT(&ut);
  utext_close(&ut);
  return result;
}

std::string CodePointString::toUTF8String() const {
  std::string out;
  for (const Char& c : characters) out += c.utf8;
  return out;
}

// Binary search: the characters' UTF-8 ranges are contiguous and ascending,
// and a caller maps one offset per word, so a linear search made long texts
// quadratic.
const CodePointString::Char* CodePointString::find(int32_t utf8Offset) const {
  // Finds the first character that starts behind the offset; the one before it is the candidate.
  // With starts 0, 1 and 4, offset 3 leads to the character at 1.
  auto after = std::upper_bound(characters.begin(), characters.end(), utf8Offset,
                                [](int32_t offset, const Char& c) { return offset < c.utf8Start; });
  // Only a negative offset or an empty text gets here.
  if (after == characters.begin()) return nullptr;
  const Char& c = *(after - 1);
  // Rejects an offset behind the end of the last character.
  return utf8Offset < c.utf8Start + c.utf8Length ? &c : nullptr;
}

int32_t CodePointString::mapUtf8ToNativeStart(int32_t utf8Offset) const {
  const Char* c = find(utf8Offset);
  return c ? c->nativeStart : -1;
}

int32_t CodePointString::mapUtf8ToNativeEnd(int32_t utf8Offset) const {
  const Char* c = find(utf8Offset);
  // The end is inclusive: a character at native 3 with length 2 ends at 4.
  return c ? c->nativeStart + c->nativeLength - 1 : -1;
}

void CodePointString::printDebug() {
  printf("\n");
  for (size_t k = 0; k < characters.size(); ++k) {
    const Char& c = characters[k];
    printf("*** [%d] char, native: %d..%d (%d), utf8 %d..%d (%d) - %d - |%s|\n", static_cast<int>(k), c.nativeStart,
           c.nativeStart + c.nativeLength - 1, c.nativeLength, c.utf8Start, c.utf8Start + c.utf8Length - 1,
           c.utf8Length, static_cast<int>(c.codePoints.size()), c.utf8.c_str());
  }
}
