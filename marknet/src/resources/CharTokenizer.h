// The diacritisation model's tokenizer: one token per character, a first and
// a last special token, and one shared token for each run of characters
// outside the model's alphabet. Also the text helpers the tokenizer and the
// diacritiser share.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ResourceFileRef.h"

namespace mkn {

struct Encoding {
  std::vector<int64_t> ids;
  std::vector<int64_t> typeIds;        // all 0
  std::vector<int64_t> attentionMask;  // all 1
  // Code points [start, end) of the text without points; (0, 0) for the
  // special tokens.
  std::vector<std::pair<int32_t, int32_t>> offsets;
};

class CharTokenizer {
public:
  static constexpr int64_t kFirstId = 1;
  static constexpr int64_t kLastId = 2;
  static constexpr int64_t kUnknownId = 0;

  // Reads the "vocab" object of the tokenizer file. False when the file is
  // missing (no line) or holds no vocabulary.
  bool load(ResourceFileRef& file);
  Encoding encode(const std::string& text) const;

  std::unordered_map<uint32_t, int32_t> vocab;
  bool lowercase = true;
};

// True for the code points the model has an alphabet for.
bool isSupportedCodePoint(uint32_t c);

// Drops U+05B0..U+05BC and U+05BE..U+05C7 (points, maqaf and Hebrew
// punctuation); U+05BD stays.
std::string stripPoints(const std::string& text);
// Lenient UTF-8 decoding: malformed or cut sequences give U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& text);
void appendUtf8(uint32_t codePoint, std::string& out);

}  // namespace mkn
