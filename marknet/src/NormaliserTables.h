// Fixed Hebrew words of the text normaliser and of its readings of times,
// dates and quantities. Their contents are generated
// (NormaliserTables.generated.cpp, written by tools/gen_normaliser_tables.py)
// so that every Hebrew byte comes from the design text, never typed by hand.
#pragma once

#include "HebrewTables.h"

namespace marknet::tables {

// The one-letter prefixes, in the order the prefix-dash pass tries them.
extern const char* const kPrefixLetters[6];
// Currency and percent signs -> their words.
extern const WordPair kSymbolWords[4];
// Further marks -> a space or their words, in replacement order.
extern const WordPair kMarkWords[9];
// The "or" that replaces a slash between two Hebrew words.
extern const char* const kSlashOrWord;
// Day of the month 1..31 (index day - 1) in front of a month name.
extern const char* const kDayWords[31];
// Clock times, ranges and fractions.
extern const char* const kUntilWord;
extern const char* const kAndPrefix;
extern const char* const kMidnightWord;
extern const char* const kClockMinutesWord;
extern const char* const kMinutesAndWord;
extern const char* const kClockSecondsWord;
extern const char* const kSlashWord;
// Durations and decimals.
extern const char* const kHoursUnit;
extern const char* const kMinutesUnit;
extern const char* const kSecondsUnit;
extern const char* const kDecimalPointWord;
// Month names with the prefix "in", index 0 = January.
extern const char* const kMonthNames[12];
extern const WordPair kFractionWords[5];
// Opens the reading of an international phone number.
extern const char* const kPlusWords;

}  // namespace marknet::tables
