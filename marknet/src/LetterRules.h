// IPA of one letter of a pointed Hebrew word, in the context of its
// neighbours. The pieces use ASCII x, r and g; the word-level conversion maps
// them to their IPA letters once the word is complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marknet {

// Code points of the marks and points the rules read.
namespace mark {
constexpr uint32_t kStress = 0x05AB;
constexpr uint32_t kSilent = 0x05AF;
constexpr uint32_t kSheva = 0x05B0;
constexpr uint32_t kHatafSegol = 0x05B1;
constexpr uint32_t kHatafPatah = 0x05B2;
constexpr uint32_t kHatafQamats = 0x05B3;
constexpr uint32_t kHiriq = 0x05B4;
constexpr uint32_t kTsere = 0x05B5;
constexpr uint32_t kSegol = 0x05B6;
constexpr uint32_t kPatah = 0x05B7;
constexpr uint32_t kQamats = 0x05B8;
constexpr uint32_t kHolam = 0x05B9;
constexpr uint32_t kHolamForVav = 0x05BA;
constexpr uint32_t kQubuts = 0x05BB;
constexpr uint32_t kDagesh = 0x05BC;
constexpr uint32_t kPronouncedSheva = 0x05BD;
constexpr uint32_t kShinDot = 0x05C1;
constexpr uint32_t kSinDot = 0x05C2;
constexpr uint32_t kQamatsQatan = 0x05C7;
}  // namespace mark

// One letter of a word: the letter, every mark after it (text order), and the
// marks without the stress mark, the silent mark, U+05BD and '|'.
struct LetterRecord {
    std::string letter;
    std::string marks;
    std::string points;
};

struct LetterPieces {
    std::vector<std::string> pieces;
    int consumed = 0;  // following records this letter used up (0 or 1)
};

struct VavReading {
    std::vector<std::string> pieces;
    bool consonantDone = false;
    bool vowelsDone = false;
    int consumed = 0;
};

// True when the UTF-8 string holds the code point.
bool holdsCodePoint(const std::string& text, uint32_t codePoint);
uint32_t letterOf(const LetterRecord& record);

std::string consonantTable(const LetterRecord& record);
std::string dageshTable(const LetterRecord& record);
std::string gereshTable(const LetterRecord& record);
std::string markTable(uint32_t codePoint);

VavReading convertVav(const LetterRecord& record, const LetterRecord* previous,
                      const LetterRecord* next);
std::vector<std::string> placeStressBeforeVowel(std::vector<std::string> pieces);
LetterPieces convertLetter(const LetterRecord& record, const LetterRecord* previous,
                           const LetterRecord* next);

}  // namespace marknet
