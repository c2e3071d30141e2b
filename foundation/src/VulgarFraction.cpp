/*
 * Maps a Unicode fraction character such as ½ to its numerator and denominator. The first lookup
 * that falls in a covered range builds a table by asking ICU for the decomposition of each
 * character and parsing the digits around the fraction slash; later lookups only index it. A
 * character outside the ranges, or one whose decomposition does not parse, gives no value.
 */
#include "VulgarFraction.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>

namespace talvex_text {
namespace {

// The fraction characters lie in Latin-1 (U+00BC..U+00BE) and in the number
// forms (U+2150..U+215F, U+2189); the table is built once from ICU's
// decompositions of these.
constexpr char32_t kLatin1First = 0x00BC, kLatin1Last = 0x00BE;
constexpr char32_t kFormsFirst = 0x2150, kFormsLast = 0x215F;
constexpr char32_t kZeroThirds = 0x2189;
constexpr char32_t kFractionSlash = 0x2044;

// Parses "<digits>⁄<digits>"; none for anything else.
std::optional<VulgarFraction> parseDecomposition(const icu::UnicodeString& text) {
  int numerator = 0, denominator = 0, digitsBefore = 0, digitsAfter = 0;
  bool slash = false;
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t unit = text.charAt(i);
    if (unit == kFractionSlash && !slash) {
      slash = true;
    } else if (unit >= u'0' && unit <= u'9') {
      int& value = slash ? denominator : numerator;
      int& digits = slash ? digitsAfter : digitsBefore;
      // Three digits a side keep both values at 999 or below, so the int arithmetic cannot
      // overflow.
      if (++digits > 3) return std::nullopt;
      value = value * 10 + (unit - u'0');
    } else {
      return std::nullopt;
    }
  }
  // U+215F decomposes to a 1 and the slash with nothing after it, so digitsAfter stays 0 and its
  // table entry is empty.
  if (!slash || digitsBefore == 0 || digitsAfter == 0 || denominator == 0) return std::nullopt;
  return VulgarFraction{numerator, denominator};
}

std::optional<VulgarFraction> decompose(char32_t character) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status) || nfkd == nullptr) return std::nullopt;
  icu::UnicodeString decomposition;
  if (!nfkd->getDecomposition(static_cast<UChar32>(character), decomposition)) return std::nullopt;
  return parseDecomposition(decomposition);
}

struct Table {
  std::array<std::optional<VulgarFraction>, kLatin1Last - kLatin1First + 1> latin1;
  std::array<std::optional<VulgarFraction>, kFormsLast - kFormsFirst + 1> forms;
  std::optional<VulgarFraction> zeroThirds;
};

const Table& table() {
  // The language runs this initialiser once, even when threads race to the first call; an entry
  // left empty here stays empty.
  static const Table built = [] {
    Table t;
    for (char32_t c = kLatin1First; c <= kLatin1Last; ++c) t.latin1[c - kLatin1First] = decompose(c);
    for (char32_t c = kFormsFirst; c <= kFormsLast; ++c) t.forms[c - kFormsFirst] = decompose(c);
    t.zeroThirds = decompose(kZeroThirds);
    return t;
  }();
  return built;
}

}  // namespace

std::optional<VulgarFraction> vulgarFraction(char32_t character) {
  // For example, U+00BD gives index 1, which holds 1 and 2.
  if (character >= kLatin1First && character <= kLatin1Last) return table().latin1[character - kLatin1First];
  if (character >= kFormsFirst && character <= kFormsLast) return table().forms[character - kFormsFirst];
  if (character == kZeroThirds) return table().zeroThirds;
  return std::nullopt;
}

}  // namespace talvex_text
