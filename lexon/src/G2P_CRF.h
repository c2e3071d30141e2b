#pragma once
// Letter-to-sound with a linear-chain CRF (a CRFsuite model): each UTF-16 unit
// of a word is one item, described by itself and up to three units on either
// side; the model labels every item with the Base64 form of the phonemes that
// letter produces ("|" between phonemes, "_" for a silent letter).
//
//   auto g2p = lexon::crf::G2P_CRF::create_from_memory(std::move(modelBytes));
//   std::string phonemes = g2p->process("cat");
//
// process is not const (the tagger keeps the current word): calls on one
// converter must not overlap. Separate converters share nothing.
#include <crfsuite_api.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lexon {
namespace crf {

// The most letters (UTF-16 units) the tagger is given at once. The tagger's
// working memory grows with the sequence, about a kilobyte per letter, so a
// longer word (a run of letters without a blank: an encoded string, a glued
// run of symbol words) is tagged in pieces of this length. The longest words
// of real lexicons stay far below it (German compounds and chemical names of
// dictionaries are under 100 letters, the longest place names under 170), so
// no real word is cut.
constexpr std::size_t kMaxTaggedUnits = 256;

class G2P_CRF {
public:
  struct _pimpl;

  // An empty converter: no model, every process call fails.
  G2P_CRF();
  ~G2P_CRF();
  G2P_CRF(const G2P_CRF&) = delete;
  G2P_CRF& operator=(const G2P_CRF&) = delete;

  // Keeps its own copy of the bytes, which CRFsuite reads in place. Bytes
  // that CRFsuite cannot open give a converter whose process throws
  // std::invalid_argument "The tagger is not opened" (logged here).
  static std::unique_ptr<G2P_CRF> create_from_memory(std::string&& data);
  static std::unique_ptr<G2P_CRF> create_from_file(const std::string& path);

  // The phoneme string (UTF-8) of one word (UTF-8). A word of more than
  // kMaxTaggedUnits units is tagged piece by piece: every letter keeps the
  // attributes it has in the whole word (its neighbours across a cut
  // included), and only the label sequence restarts at each cut.
  std::string process(const std::string& word);

  // The most letters one tagging has held so far (never above
  // kMaxTaggedUnits), for callers that watch the converter's memory.
  std::size_t longest_tagged() const;

private:
  std::unique_ptr<_pimpl> impl;
};

// The attributes of position i of word: "bias", "grapheme:" + E(w[i]),
// "begin" (i = 0, when begin), "grapheme-k:" for k = 1..left, "grapheme+k:"
// for k = 1..right (within the word), "end" (last position, when end); each
// valued 1.0. E is encode_string of the one unit.
CRFSuite::Item grapheme2features(const std::u16string& word, int i, bool begin, bool end, int left, int right);

// Base64 (RFC 4648, padded) of the UTF-8 form of each UTF-16 unit taken on its
// own (a surrogate becomes the three-byte form of its own value).
std::string encode_string(const std::u16string& text);

// The bytes of Base64 text. Throws std::runtime_error "Invalid base64 encoded
// data - ..." on a size not divisible by 4, more than 2 padding signs or a
// character outside the alphabet.
std::string decode_string(const std::string& base64);

// Pieces of UTF-8 text between "|" signs; a piece that is exactly "_" is
// dropped, empty pieces are kept.
std::vector<std::u16string> tiny_utf8_string_split(const std::string& text);

}  // namespace crf
}  // namespace lexon
