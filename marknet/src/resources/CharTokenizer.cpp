/*
 * Turns text into the model's input ids and converts between UTF-8 and code points on the way.
 * Loading finds the vocabulary in the tokenizer file by plain text search and fills vocab from it;
 * encoding strips the points, decodes what is left and looks the characters up there. Offsets
 * count code points of the stripped text, so a caller that maps tokens back to characters must
 * strip and decode the same text in the same way.
 */
#include "CharTokenizer.h"

#include <iostream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <unicode/utf8.h>

namespace mkn {

namespace {

// Reads the vocabulary entries that follow the '{' at text[pos - 1].
void readEntries(const std::string& text, size_t pos, std::unordered_map<uint32_t, int32_t>& vocab) {
  const size_t n = text.size();
  while (true) {
    while (pos < n && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t' ||
                       text[pos] == ','))
      ++pos;
    // The closing '}' ends the loop here, as does anything else that is not a quoted key; entries
    // read so far stay in vocab.
    if (pos >= n || text[pos] != '"') return;
    ++pos;

    std::string key;
    bool closed = false;
    while (pos < n) {
      const char c = text[pos++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\' || pos >= n) {
        key += c;
        continue;
      }
      const char e = text[pos++];
      switch (e) {
        case 'n': key += '\n'; break;
        case 'r': key += '\r'; break;
        case 't': key += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          for (int d = 0; d < 4; ++d) {
            uint32_t digit = 0;
            if (pos < n) {
              const char h = text[pos++];
              if (h >= '0' && h <= '9') digit = static_cast<uint32_t>(h - '0');
              else if (h >= 'a' && h <= 'f') digit = static_cast<uint32_t>(h - 'a' + 10);
              else if (h >= 'A' && h <= 'F') digit = static_cast<uint32_t>(h - 'A' + 10);
            }
            cp = cp * 16 + digit;
          }
          appendUtf8(cp, key);
          break;
        }
        default: key += e; break;  // '"', '\\' and anything else stand for themselves
      }
    }
    if (!closed) return;

    while (pos < n && text[pos] != ':') ++pos;
    if (pos >= n) return;
    ++pos;
    while (pos < n && text[pos] == ' ') ++pos;

    bool negative = false;
    if (pos < n && text[pos] == '-') {
      negative = true;
      ++pos;
    }
    int64_t value = 0;
    while (pos < n && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      // Clamping after each digit keeps the next step, at most 2147483647 * 10 + 9, inside int64_t
      // however many digits follow.
      if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
      ++pos;
    }
    if (negative) value = -value;

    const std::vector<uint32_t> cps = decodeUtf8(key);
    // Keys of several code points, negative ids and ids below 6 never enter vocab. A repeated key
    // takes its later value.
    if (cps.size() == 1 && value >= 6) vocab[cps[0]] = static_cast<int32_t>(value);
  }
}

}  // namespace

// Decides how encode groups characters, not whether vocab knows them: a supported character
// without an entry still gets a token and an offset of its own.
bool isSupportedCodePoint(uint32_t c) {
  return c <= 0x7F || (c >= 0x0590 && c <= 0x05FF) || (c >= 0x200C && c <= 0x203F) ||
         (c >= 0x20A0 && c <= 0x20BF) || (c >= 0x2150 && c <= 0x218B) || (c >= 0x2200 && c <= 0x22FF) ||
         (c >= 0xFB00 && c <= 0xFB4F);
}

bool CharTokenizer::load(ResourceFileRef& file) {
  std::istream* in = nullptr;
  try {
    in = file.openStream(talvex_vfs_loader::EntryKind::Table);
  } catch (const std::runtime_error& e) {
    std::cerr << "CharTokenizer: cannot read " << file.path << ": " << e.what() << "\n";
    return false;
  }
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());

  // Cleared only once the text has been read, so a file that cannot be opened leaves the earlier
  // entries, while one without a vocabulary leaves none.
  vocab.clear();
  const size_t at = text.size() < 7 ? std::string::npos : text.find("\"vocab\"");
  if (at == std::string::npos) {
    std::cerr << "CharTokenizer: 'vocab' not found in " << file.path << "\n";
    return false;
  }
  // The search key with its two quotes is 7 bytes long, so this starts right behind it.
  const size_t brace = text.find('{', at + 7);
  if (brace == std::string::npos) return false;
  readEntries(text, brace + 1, vocab);

  std::cerr << "CharTokenizer: loaded " << vocab.size() << " vocab entries from " << file.path << "\n";
  return true;
}

// Walks the code points with k. With "a", two unsupported characters and "b", the offsets are
// (0,0), (0,1), (1,3), (3,4), (0,0): the run shares one kUnknownId token, and the special tokens
// frame the rest.
Encoding CharTokenizer::encode(const std::string& text) const {
  const std::vector<uint32_t> cps = decodeUtf8(stripPoints(text));
  Encoding enc;
  enc.ids.reserve(cps.size() + 2);
  enc.offsets.reserve(cps.size() + 2);
  enc.ids.push_back(kFirstId);
  enc.offsets.emplace_back(0, 0);
  size_t k = 0;
  while (k < cps.size()) {
    uint32_t c = cps[k];
    // Changes the looked-up value only; the number of code points stays the same, so offsets still
    // fit the text.
    if (lowercase && c >= 'A' && c <= 'Z') c += 32;
    if (isSupportedCodePoint(c)) {
      const auto hit = vocab.find(c);
      enc.ids.push_back(hit == vocab.end() ? kUnknownId : hit->second);
      enc.offsets.emplace_back(static_cast<int32_t>(k), static_cast<int32_t>(k + 1));
      ++k;
      continue;
    }
    const size_t start = k;
    while (k + 1 < cps.size() && !isSupportedCodePoint(cps[k + 1])) ++k;
    enc.ids.push_back(kUnknownId);
    enc.offsets.emplace_back(static_cast<int32_t>(start), static_cast<int32_t>(k + 1));
    ++k;
  }
  enc.ids.push_back(kLastId);
  enc.offsets.emplace_back(0, 0);
  enc.typeIds.assign(enc.ids.size(), 0);
  enc.attentionMask.assign(enc.ids.size(), 1);
  return enc;
}

std::string stripPoints(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (uint32_t c : decodeUtf8(text)) {
    // U+05BD falls between the two ranges and therefore reaches encode as a character with its own
    // token.
    if ((c >= 0x05B0 && c <= 0x05BC) || (c >= 0x05BE && c <= 0x05C7)) continue;
    appendUtf8(c, out);
  }
  return out;
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const size_t len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Too few bytes are left for the sequence. Only one byte is passed over, so a cut E2 82 at the
    // end gives two U+FFFD.
    if (i + len > n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte; each continuation byte adds six more. D7 90 gives
    // 0x17, then 0x17 << 6 | 0x10 = 0x5D0.
    uint32_t cp = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    size_t j = 1;
    for (; j < len; ++j) {
      const auto b = static_cast<unsigned char>(text[i + j]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (j < len) {
      out.push_back(0xFFFD);
      // Resumes at the byte that broke the sequence, so E2 41 gives U+FFFD and then 'A' instead of
      // losing the letter.
      i += j;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// A surrogate is written as its three bytes, as decodeUtf8 reads them back.
void appendUtf8(uint32_t c, std::string& out) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, c);
  out.append(bytes, static_cast<size_t>(length));
}

}  // namespace mkn
