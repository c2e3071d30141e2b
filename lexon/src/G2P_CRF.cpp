#include "G2P_CRF.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "Log.h"
#include "StringUtils.h"
#include "talvex_vfs_loader.h"

namespace lexon {
namespace crf {

namespace {

constexpr const char* kTag = "lexon";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, or -1.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void appendUnit(std::string& out, char16_t unit) {
  if (unit < 0x80) {
    out.push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  const size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (rest == 2) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}


// CRFsuite trusts every count and offset of a model it reads from memory, so
// a damaged file would make it read (and write) outside its buffers. This
// walks the model's structure first: the header, the feature table, the
// label and attribute feature references and both string databases.
class ModelCheck {
public:
  explicit ModelCheck(const std::string& bytes)
      : p_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  bool sound() const {
    constexpr uint64_t kHeader = 48;
    if (size_ <= kHeader || size_ > UINT32_MAX) return false;
    if (std::memcmp(p_, "lCRF", 4) != 0 || std::memcmp(p_ + 8, "FOMC", 4) != 0) return false;
    const uint64_t labels = u32(20), attrs = u32(24);
    const uint64_t offFeatures = u32(28), offLabels = u32(32), offAttrs = u32(36);
    const uint64_t offLabelRefs = u32(40), offAttrRefs = u32(44);

    // Features: a 12-byte chunk head whose last field is their number (the
    // file header's count is not kept up to date), then 20 bytes each (type,
    // source, target, weight).
    if (!within(offFeatures, 12)) return false;
    const uint64_t features = u32(offFeatures + 8);
    if (!within(offFeatures, 12 + 20 * features)) return false;
    for (uint64_t f = 0; f < features; ++f) {
      const uint64_t at = offFeatures + 12 + 20 * f;
      const uint64_t type = u32(at), src = u32(at + 4), dst = u32(at + 8);
      if (dst >= labels) return false;
      if (type == 0 ? src >= attrs : (type != 1 || src >= labels)) return false;
    }
    return references(offLabelRefs, labels, features) && references(offAttrRefs, attrs, features) &&
           database(offLabels, labels) && database(offAttrs, attrs);
  }

private:
  uint64_t u32(uint64_t at) const {
    return uint64_t(p_[at]) | uint64_t(p_[at + 1]) << 8 | uint64_t(p_[at + 2]) << 16 | uint64_t(p_[at + 3]) << 24;
  }
  bool within(uint64_t at, uint64_t length, uint64_t end) const { return at <= end && length <= end - at; }
  bool within(uint64_t at, uint64_t length) const { return within(at, length, size_); }

  // A chunk head, one offset per item, and at each offset a count followed
  // by that many feature ids.
  bool references(uint64_t offset, uint64_t items, uint64_t features) const {
    if (!within(offset, 12 + 4 * items)) return false;
    for (uint64_t i = 0; i < items; ++i) {
      const uint64_t at = u32(offset + 12 + 4 * i);
      if (!within(at, 4)) return false;
      const uint64_t n = u32(at);
      if (!within(at + 4, 4 * n)) return false;
      for (uint64_t r = 0; r < n; ++r)
        if (u32(at + 4 + 4 * r) >= features) return false;
    }
    return true;
  }

  // A record at offset (relative to the database): id, key size, then a key
  // that ends with a NUL inside the block.
  bool record(uint64_t base, uint64_t offset, uint64_t ids) const {
    const uint64_t end = size_ - base;
    if (!within(offset, 8, end)) return false;
    if (u32(base + offset) >= ids) return false;
    const uint64_t key = base + offset + 8;
    return std::memchr(p_ + key, 0, size_ - key) != nullptr;
  }

  // The string database: a 24-byte head, 256 table references, the hash
  // tables of (hash, record offset) pairs and the id-to-record array.
  bool database(uint64_t base, uint64_t ids) const {
    constexpr uint64_t kHead = 24, kTables = 256;
    if (!within(base, kHead + 8 * kTables)) return false;
    if (std::memcmp(p_ + base, "CQDB", 4) != 0 || u32(base + 12) != 0x62445371) return false;
    const uint64_t end = size_ - base;
    if (u32(base + 4) > end) return false;
    uint64_t records = 0;
    for (uint64_t t = 0; t < kTables; ++t) {
      const uint64_t table = u32(base + kHead + 8 * t), n = u32(base + kHead + 8 * t + 4);
      records += n / 2;
      if (table == 0) continue;
      if (!within(table, 8 * n, end)) return false;
      bool hasEmptySlot = false;  // a lookup probes until it meets one
      for (uint64_t k = 0; k < n; ++k) {
        const uint64_t offset = u32(base + table + 8 * k + 4);
        if (offset == 0) hasEmptySlot = true;
        else if (!record(base, offset, ids)) return false;
      }
      if (n > 0 && !hasEmptySlot) return false;
    }
    if (records < ids) return false;  // every id needs its name
    const uint64_t backOffset = u32(base + 20), backSize = u32(base + 16);
    if (backOffset == 0) return true;  // no id-to-name array: names are not found, safely
    if (backSize > records || !within(backOffset, 4 * records, end)) return false;
    for (uint64_t i = 0; i < records; ++i) {
      const uint64_t offset = u32(base + backOffset + 4 * i);
      if (offset != 0 && !record(base, offset, UINT32_MAX)) return false;
    }
    return true;
  }

  const unsigned char* p_;
  uint64_t size_;
};

}  // namespace

struct G2P_CRF::_pimpl {
  std::vector<std::u16string> graphemes_to_phonemes(const std::u16string& word);

  // The bytes come first: they outlive the tagger, which reads them in place.
  std::string data;
  CRFSuite::Tagger tagger;
  std::size_t longestTagged = 0;
};

G2P_CRF::G2P_CRF() : impl(std::make_unique<_pimpl>()) {}

G2P_CRF::~G2P_CRF() = default;

std::unique_ptr<G2P_CRF> G2P_CRF::create_from_memory(std::string&& data) {
  auto g2p = std::make_unique<G2P_CRF>();
  g2p->impl->data = std::move(data);
  const std::string& bytes = g2p->impl->data;
  if (!ModelCheck(bytes).sound()) {
    talvex::logLine(kTag, "letter-to-sound model of %zu bytes is damaged: not opened, every word will fail",
                    bytes.size());
  } else if (!g2p->impl->tagger.open(bytes.data(), bytes.size())) {
    talvex::logLine(kTag, "letter-to-sound model of %zu bytes not opened: every word will fail", bytes.size());
  }
  return g2p;
}

std::unique_ptr<G2P_CRF> G2P_CRF::create_from_file(const std::string& path) {
  auto g2p = std::make_unique<G2P_CRF>();
  // The same structure check as for a model in memory, on the file's bytes.
  // Only a regular file is read (a device or a pipe may never end), and only
  // within the limit of a model read from an archive, since the check and
  // the tagger each read it whole.
  std::string bytes;
  if (talvex_vfs_loader::is_regular_file(path)) {
    const uint64_t limit = talvex_vfs_loader::currentReadLimits().modelBytes;
    const int64_t size = talvex_vfs_loader::file_size(path);
    if (size < 0 || static_cast<uint64_t>(size) > limit) {
      talvex::logLine(kTag, "letter-to-sound model %s is larger than %llu bytes: not opened, every word will fail",
                      path.c_str(), static_cast<unsigned long long>(limit));
      return g2p;
    }
    try {
      bytes = StringUtils::readTextFile(path);
    } catch (const std::exception&) {
    }
  }
  if (!ModelCheck(bytes).sound()) {
    talvex::logLine(kTag, "letter-to-sound model %s missing or damaged: not opened, every word will fail",
                    path.c_str());
  } else if (!g2p->impl->tagger.open(path)) {
    talvex::logLine(kTag, "letter-to-sound model %s not opened: every word will fail", path.c_str());
  }
  return g2p;
}

std::string G2P_CRF::process(const std::string& word) {
  std::u16string phonemes;
  for (const auto& piece : impl->graphemes_to_phonemes(StringUtils::stringUTF8_to_wstring(word))) phonemes += piece;
  return StringUtils::wstring_to_stringUTF8(phonemes);
}

std::size_t G2P_CRF::longest_tagged() const { return impl->longestTagged; }

std::vector<std::u16string> G2P_CRF::_pimpl::graphemes_to_phonemes(const std::u16string& word) {
  const std::size_t n = word.size();
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("word too long for letter-to-sound");
  std::vector<std::u16string> phonemes;
  // A piece's labels depend only on its letters, the three on either side
  // and whether it starts or ends the word, so a piece met again in the same
  // word (a run of one letter, a glued repeated word) is not tagged again.
  // The memory is cleared when full, keeping it small for words without
  // repeats.
  constexpr std::size_t kContext = 3, kRememberedPieces = 64;
  std::unordered_map<std::u16string, std::vector<std::u16string>> seen;
  // One pass for a word within the bound (an empty one too, which still asks
  // the tagger); pieces of kMaxTaggedUnits beyond it.
  std::size_t start = 0;
  do {
    const std::size_t end = std::min(n, start + kMaxTaggedUnits);
    std::u16string key;
    if (n > kMaxTaggedUnits) {
      const std::size_t from = start < kContext ? 0 : start - kContext;
      key.push_back(static_cast<char16_t>((start == 0 ? 1 : 0) | (end == n ? 2 : 0)));
      key.append(word, from, std::min(n, end + kContext) - from);
      if (auto known = seen.find(key); known != seen.end()) {
        phonemes.insert(phonemes.end(), known->second.begin(), known->second.end());
        start = end;
        continue;
      }
    }
    CRFSuite::ItemSequence items;
    items.reserve(end - start);
    for (std::size_t i = start; i < end; ++i)
      items.push_back(grapheme2features(word, static_cast<int>(i), true, true, 3, 3));
    tagger.set(items);
    longestTagged = std::max(longestTagged, items.size());
    const std::size_t first = phonemes.size();
    for (const auto& label : tagger.viterbi())
      for (auto& piece : tiny_utf8_string_split(decode_string(label))) phonemes.push_back(std::move(piece));
    if (!key.empty()) {
      if (seen.size() >= kRememberedPieces) seen.clear();
      seen.emplace(std::move(key), std::vector<std::u16string>(phonemes.begin() + static_cast<std::ptrdiff_t>(first),
                                                               phonemes.end()));
    }
    start = end;
  } while (start < n);
  return phonemes;
}

CRFSuite::Item grapheme2features(const std::u16string& word, int i, bool begin, bool end, int left, int right) {
  const int n = static_cast<int>(word.size());
  auto unit = [&word](int at) { return encode_string(std::u16string(1, word[static_cast<size_t>(at)])); };
  CRFSuite::Item item;
  item.reserve(4 + static_cast<size_t>(std::max(left, 0) + std::max(right, 0)));
  item.emplace_back("bias", 1.0);
  item.emplace_back("grapheme:" + unit(i), 1.0);
  if (begin && i == 0) item.emplace_back("begin", 1.0);
  for (int k = 1; k <= left; ++k)
    if (i - k >= 0) item.emplace_back("grapheme-" + std::to_string(k) + ":" + unit(i - k), 1.0);
  for (int k = 1; k <= right; ++k)
    if (i + k < n) item.emplace_back("grapheme+" + std::to_string(k) + ":" + unit(i + k), 1.0);
  if (end && i == n - 1) item.emplace_back("end", 1.0);
  return item;
}

std::string encode_string(const std::u16string& text) {
  std::string bytes;
  bytes.reserve(text.size() * 3);
  for (char16_t unit : text) appendUnit(bytes, unit);
  return base64(bytes);
}

std::string decode_string(const std::string& text) {
  if (text.empty()) return std::string();
  if (text.size() % 4 != 0) throw std::runtime_error("Invalid base64 encoded data - Size not divisible by 4");
  size_t padding = 0;
  for (size_t i = text.size() - 4; i < text.size(); ++i)
    if (text[i] == '=') ++padding;
  if (padding > 2) throw std::runtime_error("Invalid base64 encoded data - Found more than 2 padding signs");

  std::string out;
  out.reserve(text.size() / 4 * 3 - padding);
  for (size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    // The last group's padded tail gives no bytes; every other position must
    // hold an alphabet character.
    const size_t used = last ? 4 - padding : 4;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < used) {
        value = base64Value(static_cast<unsigned char>(text[group + k]));
        if (value < 0) throw std::runtime_error("Invalid base64 encoded data - Invalid character");
      }
      v = v << 6 | static_cast<uint32_t>(value);
    }
    const char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(bytes, used - 1);
  }
  return out;
}

std::vector<std::u16string> tiny_utf8_string_split(const std::string& text) {
  const std::u16string units = StringUtils::stringUTF8_to_wstring(text);
  std::vector<std::u16string> pieces;
  size_t start = 0;
  while (true) {
    size_t bar = units.find(u'|', start);
    std::u16string piece = units.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start);
    if (piece != u"_") pieces.push_back(std::move(piece));
    if (bar == std::u16string::npos) break;
    start = bar + 1;
  }
  return pieces;
}

}  // namespace crf
}  // namespace lexon
