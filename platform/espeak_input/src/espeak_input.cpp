/*
 * Prepares text for espeak-ng in two separate passes over raw UTF-8 bytes. The first decodes code
 * point by code point and blanks those in script blocks that the given voice does not read itself.
 * The second slices a text into consecutive views, looking for the best cut within each stretch of
 * the size limit. The views point into the text passed in, so that text must outlive them. The
 * only shared state is constant tables.
 */
#include "espeak_input.h"

namespace talvex::espeak_input {

namespace {

// Both ends of the range belong to the block, and the language list ends with a null pointer.
struct ScriptBlock {
  char32_t first;
  char32_t last;
  // espeak-ng voice names (language codes) that read the block themselves.
  const char* const* languages;
};

const char* const kArmenian[] = {"hy", nullptr};
const char* const kIndic[] = {"hi", "bn", "pa", "gu", "or", "ta", "te", "kn", "ml", "si", "ne",
                              "mr", "as", "sa", "kok", "bpy", "sd", "ur", nullptr};
const char* const kGeorgian[] = {"ka", nullptr};
const char* const kKorean[] = {"ko", nullptr};

// Found by running every code point through espeak-ng's "en-us" voice: these
// blocks hand over to another language (and some of their code points crash
// it alone, others in company).
const ScriptBlock kBlocks[] = {
    {0x0530, 0x058F, kArmenian}, {0x0900, 0x0DFF, kIndic},   {0x10A0, 0x10FF, kGeorgian},
    {0x1100, 0x11FF, kKorean},   {0x1C90, 0x1CBF, kGeorgian}, {0x3130, 0x318F, kKorean},
    {0xA960, 0xA97F, kKorean},   {0xAC00, 0xD7FF, kKorean},
};

// A code matches only as the whole voice name or when '-' or '_' follows it, and case counts. So
// "ko-KR" matches "ko", while "kok" does not.
bool voiceSpeaks(std::string_view voice, const char* const* languages) {
  for (const char* const* language = languages; *language; ++language) {
    const std::string_view code(*language);
    if (voice.size() >= code.size() && voice.compare(0, code.size(), code) == 0 &&
        (voice.size() == code.size() || voice[code.size()] == '-' || voice[code.size()] == '_'))
      return true;
  }
  return false;
}

// Length of the well-formed UTF-8 sequence at text[i] and its code point;
// 0 for a byte that does not begin one.
size_t decode(std::string_view text, size_t i, char32_t& codePoint) {
  // Plain char may be signed; the range checks below need values from 0 to 255.
  const auto b = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  char32_t value = 0;
  if (b < 0x80) return codePoint = b, 1;
  // C0 and C1 could only start overlong forms, and F5 upwards would exceed 0x10FFFF, so neither
  // counts as a lead byte.
  if (b >= 0xC2 && b <= 0xDF) length = 2, value = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) length = 3, value = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4) length = 4, value = b & 0x07;
  else return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: ED 95 9C goes from 0xD to 0x355 to 0xD55C.
    value = (value << 6) | (c & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 would give 0), surrogates and values past the Unicode range.
  if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return 0;
  codePoint = value;
  return length;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isClauseMark(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

}  // namespace

bool switchesLanguage(char32_t codePoint, std::string_view espeakVoice) {
  for (const ScriptBlock& block : kBlocks)
    if (codePoint >= block.first && codePoint <= block.last) return !voiceSpeaks(espeakVoice, block.languages);
  return false;
}

std::string withoutLanguageSwitches(std::string_view utf8, std::string_view espeakVoice) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t codePoint = 0;
    const size_t length = decode(utf8, i, codePoint);
    if (length == 0) {
      // Only this one byte is passed over, so a well-formed sequence right after it is still
      // recognised.
      out += utf8[i++];
      continue;
    }
    if (switchesLanguage(codePoint, espeakVoice))
      out += ' ';
    else
      out.append(utf8.substr(i, length));
    i += length;
  }
  return out;
}

std::vector<std::string_view> boundedPieces(std::string_view utf8, size_t maxBytes, bool skipMarkup) {
  std::vector<std::string_view> pieces;
  // A limit of zero would leave the cut at the start, and the loop would not advance.
  if (maxBytes == 0) maxBytes = 1;
  size_t start = 0;
  while (utf8.size() - start > maxBytes) {
    const size_t limit = start + maxBytes;
    // Zero means "none found": a usable cut lies after start and so is at least 1.
    size_t afterClause = 0, afterBlank = 0, beforeCodePoint = 0;
    bool insideMarkup = false;
    for (size_t i = start; i < limit; ++i) {
      const char c = utf8[i];
      if (skipMarkup && c == '<') insideMarkup = true;
      if (insideMarkup) {
        if (c == '>') {
          insideMarkup = false;
          afterBlank = i + 1;  // right after a tag is as good as a blank
        }
        continue;
      }
      // Requiring i > start keeps a piece from being empty.
      if (i > start && (static_cast<unsigned char>(c) & 0xC0) != 0x80) beforeCodePoint = i;
      if (isBlank(c)) {
        afterBlank = i + 1;
        if (i > start && isClauseMark(utf8[i - 1])) afterClause = i + 1;
      }
    }
    // The limit itself may be a code point boundary, which lets a piece fill all maxBytes.
    if (!insideMarkup && (static_cast<unsigned char>(utf8[limit]) & 0xC0) != 0x80) beforeCodePoint = limit;
    // A clause end wins even over a later blank: "One two, three four. Five six" with limit 16 is
    // cut at 9, not at 15.
    size_t cut = afterClause ? afterClause : afterBlank ? afterBlank : beforeCodePoint;
    if (cut <= start) {
      // One tag (or one code point) longer than the limit: it stays whole.
      const size_t close = insideMarkup ? utf8.find('>', limit) : std::string_view::npos;
      cut = close != std::string_view::npos ? close + 1 : limit;
      while (cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) ++cut;
    }
    pieces.push_back(utf8.substr(start, cut - start));
    start = cut;
  }
  // An empty text still gives one empty piece, but a long tag that ends the text leaves no empty
  // piece after it.
  if (start < utf8.size() || pieces.empty()) pieces.push_back(utf8.substr(start));
  return pieces;
}

}  // namespace talvex::espeak_input
