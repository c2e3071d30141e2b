#pragma once
// Fixed tables of the Hebrew phonemisation (HebrewTables.generated.cpp is
// written by lexon/tools/gen_he_il_tables.py; do not edit it by hand).
namespace lexon::he_il::tables {

struct TextPair {
  const char16_t* from;
  const char16_t* to;
};

struct ConsonantCandidates {
  const char16_t* letter;  // one character
  const char16_t* readings[3];
  int count;
};

// talvexbet -> IPA, applied row by row.
extern const TextPair kIpaTable[10];
// Hebrew prefix -> phonemes put in front of the rest's reading, tried in order.
extern const TextPair kCliticPrefixes[25];
// Letter-to-sound symbols of a Latin word -> the engine's symbols, in order.
extern const TextPair kLatinWordMap[21];
// Hebrew letters (geresh forms first) -> Latin letters, in order.
extern const TextPair kLetterTransliteration[32];
// Latin letters -> Hebrew letters, in order.
extern const TextPair kReverseTransliteration[24];
// Letter -> its final form.
extern const TextPair kFinalForms[5];
extern const ConsonantCandidates kConsonantCandidates[36];
// The vowel of a point, indexed by its code point minus U+05B1 (' ': none).
extern const char16_t kPointVowels[11];
// "to <month>", January first.
extern const char16_t* const kMonthReadings[12];

}  // namespace lexon::he_il::tables
