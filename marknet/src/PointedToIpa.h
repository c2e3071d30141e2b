// Pointed Hebrew text to the phonetizer's IPA: every run of Hebrew letters and
// their marks is converted as one word, everything else passes through, then
// override markup is resolved and the text is reduced to the output alphabet.
#pragma once

#include "LetterRules.h"

#include <string>
#include <vector>

namespace marknet {

std::string pointedToIpa(const std::string& text);

// A record starts at every A-Z, a-z and Hebrew letter; the marks after it
// (U+05AB, U+05AF..U+05C7, '"', '\'', '|') belong to it.
std::vector<LetterRecord> splitLetterRecords(const std::string& word);
// Stress on the last vowel when the word carries no stress mark.
void placeDefaultStress(std::vector<LetterRecord>& records);
// A full or hataf vowel point (sheva and dagesh do not count).
bool hasVowelPoint(const LetterRecord& record);
// A stress mark on a silent letter moves on to the next letter.
void shiftStressFromSilent(std::vector<LetterRecord>& records);
std::string finishWordEndings(const std::string& wordIpa);
// ASCII x, r, g become χ, ʁ, ɡ.
std::string mapIpaLetters(const std::string& wordIpa);
// "[written](/ipa/)" becomes ipa.
std::string resolveOverrides(const std::string& text);
// Keeps a-z, 0-9, space , . ! ? and ʔ ʃ ʒ ˈ χ ʁ ɡ; a hyphen becomes a space.
std::string filterIpaOutput(const std::string& text);

}  // namespace marknet
