// Makes the writer's own points win over the model's for a Hebrew word that
// was written with points: the word's IPA (from the model's pointing) is
// walked alongside the written word, and the written vowels, sheva and
// consonant readings replace what the model chose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace marknet {

// The corrected IPA of a word: `ipa` is the conversion of the model-pointed
// word, `written` the word as its writer pointed it.
std::string applyWrittenPoints(const std::string& ipa, const std::string& written);

// The two readings of bet, pe, kaf and shin; two empty strings otherwise.
std::pair<std::string, std::string> lookupDualConsonant(uint32_t codePoint);
// The one reading of a letter, or "".
std::string lookupLetterConsonant(uint32_t codePoint);
// The vowel of a point (sheva reads ""), or "" for other code points.
std::string lookupPointVowel(uint32_t codePoint);
// Patah, qamats, tsere, segol, holam, hiriq, qubuts or sheva.
bool isVowelPoint(uint32_t codePoint);
// Whether a vowel symbol of the IPA starts at byte `pos`, and its length in
// bytes (0 when none).
bool isVowelAt(const std::string& ipa, size_t pos);
size_t vowelLengthAt(const std::string& ipa, size_t pos);
// Whether a primary or secondary stress mark starts at byte `pos`.
bool isStressMarkAt(const std::string& ipa, size_t pos);

}  // namespace marknet
