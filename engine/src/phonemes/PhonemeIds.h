// Phoneme ids in the Piper convention: one sentence of phonemes (code points)
// becomes the integer ids a Piper-convention voice model reads, framed by a
// start and an end id, with a pad id after the start id and after every phoneme.
//
// Thread rules: no state of its own; the built-in table is read-only after
// start-up, so calls with distinct output vectors and count maps may run in parallel.
#pragma once

#include <map>
#include <memory>
#include <vector>

namespace piper {

using Phoneme = char32_t;
using PhonemeId = long long;
// Phoneme -> its ids (every entry of the built-in table has exactly one id).
using PhonemeIdMap = std::map<Phoneme, std::vector<PhonemeId>>;
// Phoneme -> number of times it was skipped because the table lacks it.
using MissingPhonemeCounts = std::map<char32_t, unsigned long long>;

// The built-in table: 159 entries, ids 0 to 158 (pad "_" 0, start "^" 1, end "$" 2, space 3).
extern const PhonemeIdMap DEFAULT_PHONEME_ID_MAP;

struct PhonemeIdConfig {
  Phoneme padPhoneme = U'_';
  Phoneme startPhoneme = U'^';
  Phoneme endPhoneme = U'$';
  bool padBetween = true;
  bool addStart = true;
  bool addEnd = true;
  // The table to use; null means DEFAULT_PHONEME_ID_MAP.
  std::shared_ptr<PhonemeIdMap> idTable;
};

// Appends the ids of one sentence to ids (never clears it) and adds skipped
// phonemes to missing. With padBetween, a phoneme the table lacks is skipped
// (with its pad) and counted; without it, it raises std::out_of_range ("map::at"),
// as does a start, pad or end phoneme missing from a caller's table.
void phonemes_to_ids(const std::vector<char32_t>& phonemes, PhonemeIdConfig& config, std::vector<long long>& ids,
                     std::map<char32_t, unsigned long long>& missing);

}  // namespace piper
