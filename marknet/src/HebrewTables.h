// Fixed Hebrew word lists and tables of libmarknet. Their contents are
// generated (HebrewTables.generated.cpp, written by tools/gen_hebrew_tables.py)
// so that every Hebrew byte comes from the design text, never typed by hand.
#pragma once

namespace marknet::tables {

struct WordPair {
    const char* key;
    const char* value;
};

// Clause-break commas.
extern const char* const kConnectiveWords[11];
extern const char* const kClauseOpenerWords[2];
// Fixed phrases (two or three tokens; unused trailing slots are null).
extern const char* const kFixedPhraseRules[8][3];
// "W ש" for W one of kSubordinatorWords.
extern const char* const kSubordinatorSuffix;
extern const char* const kSubordinatorWords[10];
// The despite-word followed by one of kDespiteFollowers.
extern const char* const kDespiteWord;
extern const char* const kDespiteFollowers[2];

// Clock number words (feminine).
extern const char* const kClockUnits[10];
extern const char* const kClockTens[10];
extern const char* const kClockTen;
extern const char* const kClockTwelve;
extern const char* const kClockTeenSuffix;
extern const char* const kClockConnector;

// Number reading.
extern const char* const kFeminineUnits[10];
extern const char* const kMasculineUnits[10];
extern const char* const kMasculineTeens[10];
extern const char* const kTens[10];
extern const char* const kConstructThousands[11];
extern const char* const kFeminineTen;
extern const char* const kMasculineTen;
extern const char* const kMasculineTeenSuffix;
extern const char* const kFeminineTwelve;
extern const char* const kMasculineTwelve;
extern const char* const kHundred;
extern const char* const kTwoHundred;
extern const char* const kHundreds;
extern const char* const kHundredsSpaced;
extern const char* const kThousand;
extern const char* const kTwoThousand;
extern const char* const kThousandSpaced;
extern const char* const kThousandsSpaced;
extern const char* const kMillion;
extern const char* const kTwoMillion;
extern const char* const kMillionSpaced;
extern const char* const kBillion;
extern const char* const kTwoBillion;
extern const char* const kBillionSpaced;
extern const char* const kMinusWord;
extern const char* const kVavConnector;
extern const char* const kPointWord;
extern const char* const kOverrideMiddle;
extern const char* const kOverrideEnd;

// Pointed number words: unpointed word -> pointed form.
extern const WordPair kPointedWords[140];
// IPA of the English letter names A to Z.
extern const char* const kEnglishLetterNames[26];

// Letter rules: letter -> base consonant, and the apostrophe readings.
extern const WordPair kConsonants[27];
extern const WordPair kGereshConsonants[5];

}  // namespace marknet::tables
