/*
 * Turns one pointed letter into IPA pieces by running ordered rules over it and its neighbours.
 * convertLetter is the hub: it first settles letters with a special reading, then picks a
 * consonant from the tables or from convertVav, then reads the vowels from the marks, and finally
 * moves the stress and drops pieces with foreign symbols. Two flags, consonantDone and vowelsDone,
 * tell later steps what is already settled. The lookup tables are built on first use and stay
 * constant, so calls share no changing state.
 */
#include "LetterRules.h"

#include "HebrewTables.h"
#include "TextOperations.h"

#include <unordered_map>

namespace marknet {

namespace {

constexpr uint32_t kAlef = 0x05D0;
constexpr uint32_t kBet = 0x05D1;
constexpr uint32_t kHe = 0x05D4;
constexpr uint32_t kVav = 0x05D5;
constexpr uint32_t kHet = 0x05D7;
constexpr uint32_t kYod = 0x05D9;
constexpr uint32_t kKaf = 0x05DB;
constexpr uint32_t kAyin = 0x05E2;
constexpr uint32_t kPe = 0x05E4;
constexpr uint32_t kShin = 0x05E9;
constexpr uint32_t kTav = 0x05EA;

const char* const kStressMark = "\xCB\x88";  // U+02C8

using LetterTable = std::unordered_map<uint32_t, std::string>;

// Only the first code point of a key counts, and emplace keeps the earlier pair when two keys
// share it.
LetterTable tableOf(const tables::WordPair* pairs, size_t count) {
    LetterTable table;
    for (size_t k = 0; k < count; ++k) table.emplace(codePointAt(pairs[k].key, 0), pairs[k].value);
    return table;
}

std::string lookUp(const LetterTable& table, const LetterRecord& record) {
    auto it = table.find(letterOf(record));
    return it == table.end() ? std::string() : it->second;
}

bool holdsAny(const std::string& text, std::initializer_list<uint32_t> codePoints) {
    for (uint32_t cp : codePoints)
        if (holdsCodePoint(text, cp)) return true;
    return false;
}

// Pieces made only of a-z and the symbols ʔ ʃ ʒ ˈ survive.
bool isAllowedPiece(const std::string& piece) {
    if (piece.empty()) return false;
    size_t pos = 0;
    while (pos < piece.size()) {
        const uint32_t cp = decodeUtf8At(piece, pos);
        const bool allowed = (cp >= 'a' && cp <= 'z') || cp == 0x0294 || cp == 0x0283 ||
                             cp == 0x0292 || cp == 0x02C8;
        // One foreign symbol discards the whole piece, not just that symbol.
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

bool holdsCodePoint(const std::string& text, uint32_t codePoint) {
    size_t pos = 0;
    while (pos < text.size())
        if (decodeUtf8At(text, pos) == codePoint) return true;
    return false;
}

uint32_t letterOf(const LetterRecord& record) {
    return codePointAt(record.letter, 0);
}

std::string consonantTable(const LetterRecord& record) {
    static const LetterTable table =
        tableOf(tables::kConsonants, std::size(tables::kConsonants));
    return lookUp(table, record);
}

// Empty for other letters, so convertLetter then falls through to the vav rules or the plain
// table, dagesh or not.
std::string dageshTable(const LetterRecord& record) {
    switch (letterOf(record)) {
        case kBet: return "b";
        case kKaf: return "k";
        case kPe: return "p";
        default: return {};
    }
}

std::string gereshTable(const LetterRecord& record) {
    static const LetterTable table =
        tableOf(tables::kGereshConsonants, std::size(tables::kGereshConsonants));
    return lookUp(table, record);
}

// Plain sheva is absent and so gives no vowel, while U+05BD gives "e". Dagesh and the shin and sin
// dots also yield nothing, which lets convertLetter feed in the marks unfiltered.
std::string markTable(uint32_t codePoint) {
    using namespace mark;
    switch (codePoint) {
        case kStress: return kStressMark;
        case kHatafSegol:
        case kTsere:
        case kSegol:
        case kPronouncedSheva: return "e";
        case kHatafPatah:
        case kPatah:
        case kQamats: return "a";
        case kHatafQamats:
        case kHolam:
        case kHolamForVav:
        case kQamatsQatan: return "o";
        case kHiriq: return "i";
        case kQubuts: return "u";
        default: return {};
    }
}

// The first test that hits wins, so reordering them changes readings. A decided result also closes
// the vowels, because its piece already holds any vowel and markTable would add it again.
VavReading convertVav(const LetterRecord& record, const LetterRecord* previous,
                      const LetterRecord* next) {
    using namespace mark;
    const std::string& points = record.points;
    VavReading r;
    auto decided = [&r](const char* piece, int consumed = 0) {
        if (*piece) r.pieces.emplace_back(piece);
        r.consonantDone = r.vowelsDone = true;
        r.consumed = consumed;
        return r;
    };
    // After a sheva, holam belongs to a sounded vav; the plain holam test further down would give
    // only "o".
    if (previous && holdsCodePoint(previous->points, kSheva) && holdsCodePoint(points, kHolam))
        return decided("vo");
    if (next && letterOf(*next) == kVav) {
        if (holdsCodePoint(points + next->points, kHolam)) return decided("vo", 1);
        // Equal points include two vavs with none at all: both cases give "vu" for the pair.
        if (points == next->points) return decided("vu", 1);
        if (holdsCodePoint(points, kHiriq)) return decided("vi");
        if (holdsCodePoint(points, kSheva) && next->points.empty()) return decided("v");
        if (holdsAny(points, {kPatah, kQamats})) return decided("va");
        if (holdsAny(points, {kTsere, kSegol})) return decided("ve");
        return r;  // undecided: table consonant and the marks' vowels
    }
    // Checked before dagesh, so a vav with dagesh and patah reads "va" and not "u".
    if (holdsAny(points, {kPatah, kQamats})) return decided("va");
    if (holdsAny(points, {kTsere, kSegol})) return decided("ve");
    if (holdsCodePoint(points, kHolam)) return decided("o");
    if (holdsAny(points, {kQubuts, kDagesh})) return decided("u");
    // Only a word's first letter gets the "e"; a later vav with sheva alone drops to the final
    // "v".
    if (holdsCodePoint(points, kSheva) && !previous) return decided("ve");
    if (holdsCodePoint(points, kHiriq)) return decided("vi");
    if (points.empty() && next) return decided("");  // silent vav inside a word
    return decided("v");
}

// Finds the first piece with a vowel, puts the stress mark right before that vowel and removes the
// stand-alone mark: "b", "a", "ˈ" becomes "b", "ˈa", and "va", "ˈ" becomes "vˈa". With no stress
// or no vowel the pieces come back as they were.
std::vector<std::string> placeStressBeforeVowel(std::vector<std::string> pieces) {
    bool hasStress = false;
    for (const auto& piece : pieces)
        if (piece.find(kStressMark) != std::string::npos) hasStress = true;
    size_t vowelPiece = pieces.size();
    size_t vowelByte = 0;
    for (size_t k = 0; k < pieces.size() && vowelPiece == pieces.size(); ++k) {
        const size_t at = pieces[k].find_first_of("aeiou");
        if (at != std::string::npos) {
            vowelPiece = k;
            vowelByte = at;
        }
    }
    if (!hasStress || vowelPiece == pieces.size()) return pieces;
    pieces[vowelPiece].insert(vowelByte, kStressMark);
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (auto& piece : pieces)
        if (piece != kStressMark) out.push_back(std::move(piece));
    return out;
}

// A null previous or next means the letter stands at that end of the word. The caller has to skip
// as many following records as consumed says, or a used-up letter would be read twice.
LetterPieces convertLetter(const LetterRecord& record, const LetterRecord* previous,
                           const LetterRecord* next) {
    using namespace mark;
    const uint32_t letter = letterOf(record);
    const std::string& marks = record.marks;
    const std::string& points = record.points;
    const bool silent = holdsCodePoint(marks, kSilent);
    bool consonantDone = false;
    bool vowelsDone = false;
    int consumed = 0;
    std::vector<std::string> consonant;
    std::vector<std::string> vowels;

    // 1. Letters with a reading of their own.
    if (silent) {
        consonantDone = vowelsDone = true;
    } else if (letter == kAlef && points.empty() && previous) {
        // An unpointed alef inside a word loses its consonant, except before vav; as the last
        // letter it keeps the table reading too.
        if (next && letterOf(*next) != kVav) consonantDone = true;
    } else if (letter == kYod && points.empty() && previous && next) {
        const bool afterAlefTsere =
            letterOf(*previous) == kAlef && holdsCodePoint(previous->points, kTsere);
        // The yod stays a consonant after alef with tsere, and before a vav that has points but no
        // sheva among them.
        if (!afterAlefTsere && (letterOf(*next) != kVav || next->points.empty() ||
                                holdsCodePoint(next->points, kSheva)))
            consonantDone = true;
    } else if (letter == kShin && holdsCodePoint(points, kSinDot)) {
        if (next && letterOf(*next) == kShin && next->points.empty() &&
            holdsAny(points, {kPatah, kQamats})) {
            // The second, unpointed shin merges into this one, so one "s" and the vowel cover both
            // records.
            consonant.emplace_back("sa");
            consumed = 1;
            consonantDone = vowelsDone = true;
        } else {
            consonant.emplace_back("s");
            consonantDone = true;
        }
    } else if (letter == kShin && points.empty() && previous &&
               holdsCodePoint(previous->points, kSinDot)) {
        consonant.emplace_back("s");
        consonantDone = true;
    } else if (!next && holdsCodePoint(points, kPatah) &&
               (letter == kHet || letter == kHe || letter == kAyin)) {
        // A final guttural with patah: the vowel comes first.
        consonant.emplace_back(letter == kHet ? "ax" : letter == kHe ? "ah" : "a");
        // Closing the vowels keeps the patah from being read a second time after "ax".
        consonantDone = vowelsDone = true;
    }

    // 2. The consonant.
    bool dageshApplied = false;
    if (holdsCodePoint(marks, '\'')) {
        const std::string geresh = gereshTable(record);
        // Without a geresh reading the letter goes on to the plain table below; the dagesh and vav
        // branches are skipped either way.
        if (!geresh.empty()) {
            consonant.push_back(geresh);
            consonantDone = true;
            if (letter == kTav) vowelsDone = true;  // its reading carries the vowel
        }
    } else if (!silent && holdsCodePoint(points, kDagesh) && !dageshTable(record).empty()) {
        consonant.push_back(dageshTable(record));
        // Stops the table consonant from being added after this one, since consonantDone is still
        // false here.
        dageshApplied = true;
    } else if (letter == kVav && !silent) {
        VavReading vav = convertVav(record, previous, next);
        for (auto& piece : vav.pieces) consonant.push_back(std::move(piece));
        consonantDone = vav.consonantDone;
        vowelsDone = vav.vowelsDone;
        consumed = vav.consumed;
    }
    if (!dageshApplied && !consonantDone) {
        const std::string base = consonantTable(record);
        if (!base.empty()) consonant.push_back(base);
    }

    // 3. Qamats before hataf qamats is the short o.
    if (holdsCodePoint(points, kQamats) && next && holdsCodePoint(next->points, kHatafQamats)) {
        consonant.emplace_back("o");
        // Otherwise markTable would add the usual "a" for the same qamats.
        vowelsDone = true;
    }

    // 4. Vowels and stress.
    if (vowelsDone) {
        // The marks are not walked in this case, so the stress has to be picked up separately.
        if (holdsCodePoint(marks, kStress)) vowels.emplace_back(kStressMark);
    } else {
        size_t pos = 0;
        while (pos < marks.size()) {
            // Reads marks and not points, because only marks still hold the stress and U+05BD.
            std::string vowel = markTable(decodeUtf8At(marks, pos));
            if (!vowel.empty()) vowels.push_back(std::move(vowel));
        }
    }

    for (auto& vowel : vowels) consonant.push_back(std::move(vowel));
    LetterPieces result;
    for (auto& piece : placeStressBeforeVowel(std::move(consonant)))
        if (isAllowedPiece(piece)) result.pieces.push_back(std::move(piece));
    result.consumed = consumed;
    return result;
}

}  // namespace marknet
