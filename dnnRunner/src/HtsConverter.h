// HTS full-context labels from phoneme strings, and the vowel list of a
// voice's question file.
//
// One label-only line per phone symbol (pauses included, boundaries not):
//   p1^p2-p3+p4=p5@p6_p7/A:../B:../C:../D:../E:../F:../G:../H:../I:../J:..
// The layout is fixed by the voices' trained question sets.
#pragma once

#include <string>
#include <vector>

// Label lines for a phoneme string (surrounding white space ignored). The
// symbol width is the length of the first vowel (1 without vowels);
// countPhrases false writes 1 as the utterance's phrase count (J3).
// Throws std::invalid_argument when the first vowel is empty, or when the
// string holds more than kMaxPhonesPerCall phones (checked before any label
// is written).
// A bound on the work and memory of one synthesis, not a limit of the label
// format (32-bit label times reach far beyond it); cDnnRunner_SynthesizeToBuffer
// speaks a longer string in pieces within it.
constexpr size_t kMaxPhonesPerCall = 2000;
std::vector<std::string> ReadPhonemesAsLabFromString(std::string phonemes, bool countPhrases,
                                                     const std::vector<std::string>& vowels);

// A phoneme string cut into consecutive pieces of at most maxPhones phones
// each (counted as above), for a caller that speaks a longer string in
// several syntheses. A string within the bound comes back as the only piece,
// unchanged. Otherwise each cut falls at a pause or a word boundary where the
// piece has one (a pause in its later half first), else between two phones;
// a piece gets a pause "_" at a cut edge that does not already have one, as
// the engine wraps a whole string. Throws std::invalid_argument for
// maxPhones below 3 (a piece needs room for its two pauses and a phone) and
// where ReadPhonemesAsLabFromString does for the vowels.
std::vector<std::string> SplitPhonemesForSynthesis(std::string phonemes, const std::vector<std::string>& vowels,
                                                   size_t maxPhones = kMaxPhonesPerCall);

// The same for a phoneme file on disk; with writeOutput the lines are also
// written to outputPath ("-": standard output), one per line. Throws
// std::runtime_error when the input cannot be read or is empty.
std::vector<std::string> ReadPhonemesAsLab(const std::string& inputPath, bool writeOutput,
                                           const std::string& outputPath, bool countPhrases,
                                           const std::vector<std::string>& vowels);

// The phone names of the first "C-Vowel" question of an HTS question file
// text, in file order; empty when there is none. Throws
// std::invalid_argument when the vowels differ in length.
std::vector<std::string> ReadVowelsFromQuestions(const std::string& questionFileText);
