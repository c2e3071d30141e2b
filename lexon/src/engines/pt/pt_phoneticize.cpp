// Portuguese letter-to-sound: every piece of the normalised text is looked up
// in the lexicon (letter names first, then the main lexicon) or given to the
// CRF model, and the pronunciations are written as the one-character codes of
// the phoneme code table.
#include <unicode/uchar.h>

#include <string>
#include <unordered_map>

#include "StringUtils.h"
#include "engines/pt/pt_engine.h"
#include "re.h"

namespace lexon::pt {

namespace {

// The pieces between runs of any white space (tab, line break, no-break
// space included); no empty pieces.
std::vector<SuperStringU32> splitAtWhiteSpace(const SuperStringU32& text) {
  std::vector<SuperStringU32> pieces;
  SuperStringU32 current;
  for (char32_t c : text) {
    if (u_isspace(static_cast<UChar32>(c))) {
      if (!current.empty()) pieces.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

// Calls `each` with every piece of `text` between single spaces (as
// SuperStringU32::split with " " gives them, empty pieces included), without
// holding all pieces at once: a long text makes many short pieces.
template <typename Each>
void forEachPiece(const SuperStringU32& text, Each each) {
  const std::u32string& t = text;
  size_t start = 0;
  for (size_t at = t.find(U' '); at != std::u32string::npos; at = t.find(U' ', start)) {
    each(SuperStringU32(t.substr(start, at - start)));
    start = at + 1;
  }
  each(SuperStringU32(t.substr(start)));
}

// One code of the table as output text. The codes below 0x80 are ASCII; a
// code from 0x80 on stands for the one character U+0080..U+00FF with that
// number and is written as that character's UTF-8 form, so the phoneme
// string stays one character per code and valid UTF-8.
void appendCode(std::string& out, char code) {
  const auto byte = static_cast<unsigned char>(code);
  if (byte < 0x80) {
    out += code;
  } else {
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

// One piece of the paused text, spaces removed: "_" for a pause, else the
// lexicon's entry for the lower-cased piece or the model's answer.
std::u32string pronounce(const BasePtEngine* engine, const SuperStringU32& piece) {
  if (piece == std::string("_")) return U"_";
  const std::string word = StringUtils::u32_to_u8(piece.lower());
  std::optional<std::string> found = engine->lexicon->at(word);
  const std::string pronunciation = found ? *found : engine->crf->process(word);
  return StringUtils::u8_to_u32(StringUtils::replaceAll(pronunciation, " ", ""));
}

}  // namespace

std::string phoneticize(const BasePtEngine* engine, const SuperStringU32& text) {
  const SuperStringU32 space(U" ");

  // Case pass: pieces without lower-case letters lose inner runs of other
  // white space.
  SuperStringU32 cased;
  cased.reserve(text.size() + 1);
  forEachPiece(text, [&](const SuperStringU32& piece) {
    if (piece == piece.upper()) {
      cased += space.join(splitAtWhiteSpace(piece));
    } else {
      cased += piece;
    }
    cased += U' ';
  });
  cased = cased.rstrip(space);

  // Pause pass.
  const RegexWrapper pauses = re.compile("[\\.,!?]", 0);
  const SuperStringU32 paused(pauses.sub(std::u32string(U" _ "), static_cast<const std::u32string&>(cased)));

  // Word pass. A piece's pronunciation depends on the piece alone, so each
  // distinct piece is looked up (and given to the model) once per call.
  std::unordered_map<std::u32string, std::u32string> sounds;
  SuperStringU32 pronunciations;
  pronunciations.reserve(paused.size() + paused.size() / 2);
  forEachPiece(paused, [&](const SuperStringU32& piece) {
    auto known = sounds.find(piece);
    if (known == sounds.end()) known = sounds.emplace(piece, pronounce(engine, piece)).first;
    pronunciations += known->second;
    pronunciations += U' ';
  });

  // Coding pass: a two-character symbol first, then one character.
  std::string result;
  const size_t n = pronunciations.size();
  size_t p = 0;
  while (p < n) {
    if (n - p > 1) {
      auto pair = engine->phonemeCodes.find(SuperStringU32(pronunciations.substr(p, 2)));
      if (pair != engine->phonemeCodes.end()) {
        appendCode(result, pair->second);
        p += 2;
        continue;
      }
    }
    const char32_t c = static_cast<const std::u32string&>(pronunciations)[p];
    if (c == U' ' || c == U'_') result += static_cast<char>(c);
    auto single = engine->phonemeCodes.find(SuperStringU32(1, c));
    if (single != engine->phonemeCodes.end()) appendCode(result, single->second);
    ++p;
  }
  return result;
}

}  // namespace lexon::pt
