#include "WrittenPoints.h"

#include <vector>

#include "PhonetizerTables.h"
#include "TextOperations.h"

namespace marknet {
namespace {

constexpr uint32_t kSheva = 0x05B0, kHiriq = 0x05B4, kTsere = 0x05B5, kSegol = 0x05B6, kPatah = 0x05B7,
                   kQamats = 0x05B8, kHolam = 0x05B9, kQubuts = 0x05BB, kDagesh = 0x05BC, kShinDot = 0x05C1,
                   kSinDot = 0x05C2;
constexpr uint32_t kBet = 0x05D1, kHet = 0x05D7, kYod = 0x05D9, kKaf = 0x05DB, kAyin = 0x05E2, kPe = 0x05E4,
                   kShin = 0x05E9, kVav = 0x05D5;

const char* const kChi = "\xCF\x87";  // the reading of kaf without dagesh

struct LetterUnit {
    uint32_t letter = 0;
    std::vector<std::string> candidates;
    std::string writtenVowel;
    bool hasVowelMark = false;
    bool vowelNotEmpty = false;
    std::string resolvedConsonant;
};

// The code point of a table's letter cell.
uint32_t letterOf(const char* cell) {
    size_t pos = 0;
    return decodeUtf8At(cell, pos);
}

size_t stepAt(const std::string& text, size_t pos) {
    const int length = utf8SequenceLength(text, pos);
    return pos + static_cast<size_t>(length > 0 ? length : 1);
}

// The code points of a text with their byte positions (malformed sequences
// step by their lead byte).
struct CodePoint {
    uint32_t value;
    size_t pos;
};

std::vector<CodePoint> codePoints(const std::string& text) {
    std::vector<CodePoint> out;
    for (size_t pos = 0; pos < text.size(); pos = stepAt(text, pos)) out.push_back({codePointAt(text, pos), pos});
    return out;
}

bool startsWithAt(const std::string& text, size_t pos, const std::string& piece) {
    return !piece.empty() && pos <= text.size() && text.compare(pos, piece.size(), piece) == 0;
}

bool endsWith(const std::string& text, const std::string& piece) {
    return text.size() >= piece.size() && text.compare(text.size() - piece.size(), piece.size(), piece) == 0;
}

std::vector<LetterUnit> letterUnits(const std::string& written) {
    const std::vector<CodePoint> cps = codePoints(written);
    std::vector<LetterUnit> units;
    size_t i = 0;
    while (i < cps.size()) {
        const uint32_t c = cps[i].value;
        if (!isHebrewLetter(c)) {
            ++i;
            continue;
        }
        LetterUnit unit;
        unit.letter = c;
        const auto dual = lookupDualConsonant(c);
        if (!dual.first.empty()) {
            unit.candidates = {dual.first, dual.second};
        } else {
            const std::string single = lookupLetterConsonant(c);
            if (!single.empty()) unit.candidates = {single};
        }
        size_t j = i + 1;
        bool dagesh = false;
        if (j < cps.size() && cps[j].value == kDagesh) {
            dagesh = true;
            ++j;
        }
        if (j < cps.size()) {
            if (cps[j].value == kSinDot) {
                unit.hasVowelMark = true;
                ++j;
                if (j < cps.size() && isVowelPoint(cps[j].value)) {
                    unit.writtenVowel = lookupPointVowel(cps[j].value);
                    ++j;
                }
            } else if (isVowelPoint(cps[j].value)) {
                unit.hasVowelMark = true;
                unit.writtenVowel = lookupPointVowel(cps[j].value);
                ++j;
            }
        }
        unit.vowelNotEmpty = !unit.writtenVowel.empty();
        if (c == kKaf && !dagesh && !units.empty()) unit.resolvedConsonant = kChi;
        if (c == kShin && unit.hasVowelMark) {
            size_t k = i + 1;
            while (k < cps.size() &&
                   (isVowelPoint(cps[k].value) || cps[k].value == kDagesh || cps[k].value == kShinDot))
                ++k;
            const auto readings = lookupDualConsonant(kShin);
            unit.resolvedConsonant = k < cps.size() && cps[k].value == kSinDot ? readings.second : readings.first;
        }
        units.push_back(std::move(unit));
        i = j;
    }
    return units;
}

// Aligns each unit's consonant in the IPA and writes the written vowel after it.
void alignUnits(std::string& ipa, const std::vector<LetterUnit>& units) {
    size_t pos = 0;
    for (size_t u = 0; u < units.size(); ++u) {
        const LetterUnit& unit = units[u];
        size_t at = pos;
        const std::string* match = nullptr;
        for (; at < ipa.size(); at = stepAt(ipa, at)) {
            for (const std::string& candidate : unit.candidates)
                if (startsWithAt(ipa, at, candidate)) {
                    match = &candidate;
                    break;
                }
            if (match) break;
        }
        if (!match) continue;  // not found: the unit is skipped, pos stays
        size_t after = at + match->size();
        if (!unit.resolvedConsonant.empty() && unit.resolvedConsonant != *match) {
            ipa.replace(at, match->size(), unit.resolvedConsonant);
            after = at + unit.resolvedConsonant.size();
        }
        if (!unit.hasVowelMark) {
            pos = after;
            continue;
        }
        size_t q = after;
        if (isStressMarkAt(ipa, q)) q += 2;
        if (isVowelAt(ipa, q)) {
            ipa.replace(q, vowelLengthAt(ipa, q), unit.writtenVowel);
        } else if (unit.vowelNotEmpty) {
            const bool guttural = unit.letter == kHet || unit.letter == kAyin;
            const bool keep = guttural && u + 1 == units.size() && unit.writtenVowel == "a" && at > 0 &&
                              ipa[at - 1] == 'a';
            if (!keep) ipa.insert(q, unit.writtenVowel);
        }
        pos = std::min(q + unit.writtenVowel.size(), ipa.size());
    }
}

void finalYod(std::string& ipa, const std::string& written, const std::vector<LetterUnit>& units) {
    std::vector<uint32_t> letters;
    for (const CodePoint& cp : codePoints(written))
        if (isHebrewLetter(cp.value)) letters.push_back(cp.value);
    if (letters.empty() || letters.back() != kYod) return;
    const bool doubleYod = letters.size() >= 2 && letters[letters.size() - 2] == kYod;
    const bool vowelBefore = units.size() >= 2 && units[units.size() - 2].vowelNotEmpty &&
                             units[units.size() - 2].writtenVowel != "i";
    if (!doubleYod && !vowelBefore) return;
    if (ipa.empty()) return;
    if (ipa.back() == 'i') {
        ipa.back() = 'j';
    } else if (ipa.back() != 'j' && !(ipa.size() >= 2 && isStressMarkAt(ipa, ipa.size() - 2))) {
        ipa += 'j';
    }
}

void finalHet(std::string& ipa, const std::vector<CodePoint>& cps) {
    if (cps.size() < 2) return;
    const uint32_t last = cps.back().value;
    if ((last != kPatah && last != kQamats) || cps[cps.size() - 2].value != kHet) return;
    const size_t x = ipa.rfind(kChi);
    if (x == std::string::npos) return;
    const size_t behind = x + 2;
    if (isVowelAt(ipa, behind)) {
        const std::string vowel = ipa.substr(behind, vowelLengthAt(ipa, behind));
        ipa.erase(behind, vowel.size());
        ipa.insert(x, vowel);
    } else if (x > 0 && !isVowelAt(ipa, x - 1)) {
        ipa.insert(x, lookupPointVowel(last));
    }
}

void initialStop(std::string& ipa, const std::vector<CodePoint>& cps) {
    if (cps.empty()) return;
    const uint32_t first = cps.front().value;
    if (first == kBet && startsWithAt(ipa, 0, "v")) ipa[0] = 'b';
    else if (first == kPe && startsWithAt(ipa, 0, "f")) ipa[0] = 'p';
    else if (first == kKaf && startsWithAt(ipa, 0, kChi)) ipa.replace(0, 2, "k");
}

void finalShuruk(std::string& ipa, const std::vector<CodePoint>& cps) {
    if (cps.size() < 2 || cps.back().value != kDagesh || cps[cps.size() - 2].value != kVav) return;
    if (endsWith(ipa, "vo")) ipa.replace(ipa.size() - 2, 2, "u");
    else if (endsWith(ipa, "v")) ipa.back() = 'u';
}

}  // namespace

std::pair<std::string, std::string> lookupDualConsonant(uint32_t codePoint) {
    for (const auto& row : tables::kDualConsonants)
        if (letterOf(row.letter) == codePoint) return {row.first, row.second};
    return {};
}

std::string lookupLetterConsonant(uint32_t codePoint) {
    for (const auto& row : tables::kLetterConsonants)
        if (letterOf(row.key) == codePoint) return row.value;
    return "";
}

std::string lookupPointVowel(uint32_t codePoint) {
    switch (codePoint) {
        case kPatah: case kQamats: return "a";
        case kTsere: case kSegol: return "e";
        case kHolam: return "o";
        case kHiriq: return "i";
        case kQubuts: return "u";
        default: return "";  // sheva and everything else
    }
}

bool isVowelPoint(uint32_t codePoint) {
    switch (codePoint) {
        case kPatah: case kQamats: case kTsere: case kSegol: case kHolam: case kHiriq: case kQubuts: case kSheva:
            return true;
        default:
            return false;
    }
}

size_t vowelLengthAt(const std::string& ipa, size_t pos) {
    if (pos >= ipa.size()) return 0;
    switch (ipa[pos]) {
        case 'a': case 'e': case 'i': case 'o': case 'u': return 1;
        default: break;
    }
    // ɑ ɔ ə ɛ æ ʌ ʲ
    static const char* const kTwoByte[] = {"\xC9\x91", "\xC9\x94", "\xC9\x99", "\xC9\x9B",
                                           "\xC3\xA6", "\xCA\x8C", "\xCA\xB2"};
    for (const char* symbol : kTwoByte)
        if (startsWithAt(ipa, pos, symbol)) return 2;
    return 0;
}

bool isVowelAt(const std::string& ipa, size_t pos) { return vowelLengthAt(ipa, pos) > 0; }

bool isStressMarkAt(const std::string& ipa, size_t pos) {
    return startsWithAt(ipa, pos, "\xCB\x88") || startsWithAt(ipa, pos, "\xCB\x8C");
}

std::string applyWrittenPoints(const std::string& ipa, const std::string& written) {
    const std::vector<LetterUnit> units = letterUnits(written);
    const std::vector<CodePoint> cps = codePoints(written);
    std::string out = ipa;
    alignUnits(out, units);
    finalYod(out, written, units);
    finalHet(out, cps);
    initialStop(out, cps);
    finalShuruk(out, cps);
    while (out.size() >= 2 && isStressMarkAt(out, out.size() - 2)) out.erase(out.size() - 2);
    return out;
}

}  // namespace marknet
