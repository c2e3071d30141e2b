// Fixed tables of word classification, English words and the written points
// correction. Their contents are generated (PhonetizerTables.generated.cpp,
// written by tools/gen_phonetizer_tables.py) so that every Hebrew byte comes
// from the design text, never typed by hand.
#pragma once

#include "HebrewTables.h"

namespace marknet::tables {

// Prefix letter and dash tokens with their reading.
extern const WordPair kPrefixDashReadings[6];
// A Hebrew prefix letter in front of an English word, with its reading.
extern const WordPair kPrefixLetterReadings[6];
// English lexicon IPA rewritten to the phonetizer's alphabet: diphthongs
// first, then single symbols, each list in order.
extern const WordPair kEnglishDiphthongs[5];
extern const WordPair kEnglishSymbols[14];

// Letters with two consonant readings (first reading first).
struct DualReading {
    const char* letter;
    const char* first;
    const char* second;
};
extern const DualReading kDualConsonants[4];
// One consonant reading for every letter (the dual letters have their own
// table, which wins).
extern const WordPair kLetterConsonants[27];

}  // namespace marknet::tables
