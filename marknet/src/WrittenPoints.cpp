/*
 * Corrects a word's IPA so that it agrees with the vowel points in its written form. letterUnits
 * parses the written word into consonants with their marks, and alignUnits walks the IPA from left
 * to right, finding each consonant and setting the written vowel behind it. Four repairs at the
 * word's edges follow, working on the aligned result. Positions are byte offsets throughout, and
 * many IPA symbols take two bytes.
 */
#include "WrittenPoints.h"

#include <algorithm>
#include <map>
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

// Two bytes long, which the fixed offsets in finalHet and initialStop depend on.
const char* const kChi = "\xCF\x87";  // the reading of kaf without dagesh

// One Hebrew letter with the marks read after it.
struct LetterUnit {
    uint32_t letter = 0;
    // IPA readings to search for: two for a dual consonant, otherwise one, or none when the tables
    // lack the letter.
    std::vector<std::string> candidates;
    std::string writtenVowel;
    // Differs from vowelNotEmpty for sheva: a mark is present but its vowel is empty, which tells
    // alignUnits to delete the IPA vowel.
    bool hasVowelMark = false;
    bool vowelNotEmpty = false;
    // The reading that must replace the one found; empty keeps what the IPA has.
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

// The bound on pos is needed because compare throws when pos lies past the end. An empty piece
// never matches.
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
        // Marks are taken in one order: dagesh, sin dot, vowel point. A mark outside that order
        // ends the unit, and the outer loop then passes over it as a non-letter.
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
        // A kaf that opens the word is left out here; initialStop deals with it.
        if (c == kKaf && !dagesh && !units.empty()) unit.resolvedConsonant = kChi;
        if (c == kShin && unit.hasVowelMark) {
            // Scans again from the letter because the sin dot may stand behind the vowel point,
            // where the parse above did not reach it. Shin, patah, sin dot therefore selects the
            // second reading.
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

// The IPA being corrected: the corrected part before the walk's position,
// then the rest of the original IPA. Every change happens at or after the
// walk's position, which only moves forward, so each is an append instead of
// an edit in the middle of the string.
class IpaWalk {
public:
    // Keeps a reference, so the string passed in must outlive the walk and stay unchanged.
    explicit IpaWalk(const std::string& ipa) : ipa_(ipa) {}

    // The corrected text is done_ followed by ipa_ from rest_ on. With "kalev", keepTo(1) and
    // replace(1, "e") leave done_ = "ke" and rest_ = 2, which reads "kelev".
    size_t size() const { return done_.size() + ipa_.size() - rest_; }
    // The byte at p of the corrected IPA.
    char at(size_t p) const { return p < done_.size() ? done_[p] : ipa_[rest_ + p - done_.size()]; }
    // Position p (>= corrected()) in the original IPA.
    size_t original(size_t p) const { return rest_ + p - done_.size(); }
    // This and the next two look into the original IPA, so p must not lie before the end of done_.
    bool startsWith(size_t p, const std::string& piece) const { return startsWithAt(ipa_, original(p), piece); }
    bool stressMarkAt(size_t p) const { return isStressMarkAt(ipa_, original(p)); }
    size_t vowelLength(size_t p) const { return vowelLengthAt(ipa_, original(p)); }

    // The rest up to p kept as it is.
    void keepTo(size_t p) {
        const size_t to = original(p);
        done_.append(ipa_, rest_, to - rest_);
        rest_ = to;
    }
    // The next `length` bytes of the rest replaced by `text`.
    void replace(size_t length, const std::string& text) {
        // A length of 0 makes this a plain insertion.
        done_ += text;
        rest_ += length;
    }

    std::string finish() {
        done_.append(ipa_, rest_, std::string::npos);
        // Moves the result out, so this has to be the last call on the walk.
        return std::move(done_);
    }

private:
    const std::string& ipa_;
    size_t rest_ = 0;
    std::string done_;
};

// Where each consonant reading occurs next in the original IPA (its size:
// nowhere). The walk asks from positions that only grow, so a search starts
// behind the last occurrence found and every byte is searched once per reading.
class NextOccurrence {
public:
    explicit NextOccurrence(const std::string& ipa) : ipa_(ipa) {}

    size_t find(const std::string& reading, size_t from) {
        auto [it, added] = found_.try_emplace(reading);
        Found& known = it->second;
        // The stored hit holds as long as from lies between searchedFrom and at; anything else
        // needs a new search.
        if (added || from < known.searchedFrom || known.at < from) {
            known.searchedFrom = from;
            // npos is capped to the size, so a missing reading never looks smaller than from and
            // is not searched for again.
            known.at = std::min(ipa_.find(reading, from), ipa_.size());
        }
        return known.at;
    }

private:
    struct Found {
        size_t searchedFrom = 0;
        size_t at = 0;
    };
    const std::string& ipa_;
    std::map<std::string, Found> found_;
};

// Aligns each unit's consonant in the IPA and writes the written vowel after
// it. A reading is looked for at every character start at or after the
// walk's position; it begins with a lead byte, so no occurrence of it begins
// inside a character.
std::string alignUnits(const std::string& ipa, const std::vector<LetterUnit>& units) {
    IpaWalk walk(ipa);
    NextOccurrence next(ipa);
    size_t pos = 0;
    for (size_t u = 0; u < units.size(); ++u) {
        const LetterUnit& unit = units[u];
        // Searches run on original offsets, while pos counts in the corrected text; the difference
        // found - from carries over to both.
        const size_t from = walk.original(pos);
        size_t found = ipa.size();
        const std::string* match = nullptr;
        for (const std::string& candidate : unit.candidates) {
            if (candidate.empty()) continue;
            const size_t at = next.find(candidate, from);
            // The earliest occurrence wins. The strict comparison gives ties to the first
            // candidate and rejects a reading that was not found, since found starts at
            // ipa.size().
            if (at < found) {
                found = at;
                match = &candidate;
            }
        }
        if (!match) continue;  // not found: the unit is skipped, pos stays
        const size_t at = pos + (found - from);
        walk.keepTo(at);
        size_t after = at + match->size();
        if (!unit.resolvedConsonant.empty() && unit.resolvedConsonant != *match) {
            walk.replace(match->size(), unit.resolvedConsonant);
            after = at + unit.resolvedConsonant.size();
        } else {
            walk.keepTo(after);
        }
        // Without a vowel mark the IPA's own vowel stays, and the next search starts right behind
        // the consonant.
        if (!unit.hasVowelMark) {
            pos = after;
            continue;
        }
        size_t q = after;
        // A stress mark may stand between consonant and vowel and is kept. For "kˈatav" with "k"
        // matched and "i" written, q moves from 1 to 3, the "a" there is replaced, and pos becomes
        // 4 in "kˈitav".
        if (walk.stressMarkAt(q)) {
            q += 2;
            walk.keepTo(q);
        }
        if (const size_t vowel = walk.vowelLength(q)) {
            // For sheva the written vowel is empty, so this removes the IPA vowel.
            walk.replace(vowel, unit.writtenVowel);
        } else if (unit.vowelNotEmpty) {
            const bool guttural = unit.letter == kHet || unit.letter == kAyin;
            // A final het or ayin with patah is sounded with the "a" before it. If the IPA already
            // has that "a", as in "ruaχ", adding another would double it.
            const bool keep = guttural && u + 1 == units.size() && unit.writtenVowel == "a" && at > 0 &&
                              walk.at(at - 1) == 'a';
            if (!keep) walk.replace(0, unit.writtenVowel);
        }
        // When the vowel was not written, q plus its size can run past the end, hence the bound.
        pos = std::min(q + unit.writtenVowel.size(), walk.size());
    }
    return walk.finish();
}

void finalYod(std::string& ipa, const std::string& written, const std::vector<LetterUnit>& units) {
    std::vector<uint32_t> letters;
    for (const CodePoint& cp : codePoints(written))
        if (isHebrewLetter(cp.value)) letters.push_back(cp.value);
    if (letters.empty() || letters.back() != kYod) return;
    // A final yod becomes "j" after another yod or after a written vowel other than "i". After "i"
    // it merely lengthens the vowel and the IPA stays.
    const bool doubleYod = letters.size() >= 2 && letters[letters.size() - 2] == kYod;
    const bool vowelBefore = units.size() >= 2 && units[units.size() - 2].vowelNotEmpty &&
                             units[units.size() - 2].writtenVowel != "i";
    if (!doubleYod && !vowelBefore) return;
    if (ipa.empty()) return;
    // "banai" becomes "banaj", and "bana" gains a "j". An ending in "j" or a stress mark is left
    // alone.
    if (ipa.back() == 'i') {
        ipa.back() = 'j';
    } else if (ipa.back() != 'j' && !(ipa.size() >= 2 && isStressMarkAt(ipa, ipa.size() - 2))) {
        ipa += 'j';
    }
}

// Handles a word ending in het with patah or qamats, whose "a" is spoken before the consonant.
// From "ruχ", alignUnits makes "ruχa", and this turns it into "ruaχ".
void finalHet(std::string& ipa, const std::vector<CodePoint>& cps) {
    if (cps.size() < 2) return;
    const uint32_t last = cps.back().value;
    if ((last != kPatah && last != kQamats) || cps[cps.size() - 2].value != kHet) return;
    const size_t x = ipa.rfind(kChi);
    if (x == std::string::npos) return;
    const size_t behind = x + 2;
    if (isVowelAt(ipa, behind)) {
        const std::string vowel = ipa.substr(behind, vowelLengthAt(ipa, behind));
        // Erasing behind χ first leaves x valid for the insertion.
        ipa.erase(behind, vowel.size());
        ipa.insert(x, vowel);
    } else if (x > 0 && !isVowelAt(ipa, x - 1)) {
        ipa.insert(x, lookupPointVowel(last));
    }
}

// At the start of a word bet, pe and kaf are read as stops, so a leading "v", "f" or "χ" becomes
// "b", "p" or "k". An IPA that opens with a stress mark does not match and is not changed.
void initialStop(std::string& ipa, const std::vector<CodePoint>& cps) {
    if (cps.empty()) return;
    const uint32_t first = cps.front().value;
    if (first == kBet && startsWithAt(ipa, 0, "v")) ipa[0] = 'b';
    else if (first == kPe && startsWithAt(ipa, 0, "f")) ipa[0] = 'p';
    else if (first == kKaf && startsWithAt(ipa, 0, kChi)) ipa.replace(0, 2, "k");
}

// A final vav with dagesh is the vowel "u", not a consonant: both "katvo" and "katv" become
// "katu".
void finalShuruk(std::string& ipa, const std::vector<CodePoint>& cps) {
    if (cps.size() < 2 || cps.back().value != kDagesh || cps[cps.size() - 2].value != kVav) return;
    if (endsWith(ipa, "vo")) ipa.replace(ipa.size() - 2, 2, "u");
    else if (endsWith(ipa, "v")) ipa.back() = 'u';
}

}  // namespace

// An unknown letter gives two empty strings, and letterUnits then turns to the single-reading
// table.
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

// Includes sheva, although lookupPointVowel returns an empty string for it.
bool isVowelPoint(uint32_t codePoint) {
    switch (codePoint) {
        case kPatah: case kQamats: case kTsere: case kSegol: case kHolam: case kHiriq: case kQubuts: case kSheva:
            return true;
        default:
            return false;
    }
}

// Returns the symbol's length in bytes, 0 for no vowel, so callers can erase or replace it whole.
// The sign ʲ counts as a vowel here.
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

// Primary and secondary stress, two bytes each; callers step over them by 2.
bool isStressMarkAt(const std::string& ipa, size_t pos) {
    return startsWithAt(ipa, pos, "\xCB\x88") || startsWithAt(ipa, pos, "\xCB\x8C");
}

std::string applyWrittenPoints(const std::string& ipa, const std::string& written) {
    const std::vector<LetterUnit> units = letterUnits(written);
    const std::vector<CodePoint> cps = codePoints(written);
    // Has to run before the repairs, since finalHet moves a vowel that this step may have written.
    std::string out = alignUnits(ipa, units);
    finalYod(out, written, units);
    finalHet(out, cps);
    initialStop(out, cps);
    finalShuruk(out, cps);
    while (out.size() >= 2 && isStressMarkAt(out, out.size() - 2)) out.erase(out.size() - 2);
    // Stress marks at the end are gone by now; deleting a last vowel for sheva can leave one with
    // nothing to stress.
    return out;
}

}  // namespace marknet
