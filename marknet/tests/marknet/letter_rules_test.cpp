/*
 * Checks how pointed Hebrew is turned into IPA one letter at a time. Text is first split into
 * records of a letter and its marks; each record is then converted with its two neighbours in
 * view, and the stress mark is moved to stand before the vowel. A conversion also reports how many
 * following letters it has used up, because some pairs of letters are read together. The tables of
 * single sounds are tested by themselves at the end.
 */
#include "LetterRules.h"
#include "PointedToIpa.h"
#include "hebrew_letters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace marknet;
using namespace hebrew;

namespace {

// Builds the record with the splitter itself, so that rows can be written as pointed text. The
// text must hold exactly one letter; with none, at() throws instead of reading past the end.
LetterRecord record(const std::string& letterWithMarks) {
    auto records = splitLetterRecords(letterWithMarks);
    EXPECT_EQ(records.size(), 1u) << letterWithMarks;
    return records.at(0);
}

// Rows compare the joined sound, so they do not fix how it is cut into pieces.
std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += p;
    return out;
}

}  // namespace

TEST(LetterRules, SplitsLettersWithTheirMarks) {
    const auto records =
        splitLetterRecords(SHIN + SHIN_DOT + QAMATS + STRESS + "|" + LAMED + PRONOUNCED_SHEVA +
                           SILENT + "'" + "\"" + "A");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].letter, SHIN);
    // marks keeps what follows the letter, in its order. points leaves out the stress mark, the
    // bar, the pronounced sheva and the silent mark, and keeps the dot, the vowel and the quotes.
    EXPECT_EQ(records[0].marks, SHIN_DOT + QAMATS + STRESS + "|");
    EXPECT_EQ(records[0].points, SHIN_DOT + QAMATS);
    EXPECT_EQ(records[1].marks, PRONOUNCED_SHEVA + SILENT + "'" + "\"");
    EXPECT_EQ(records[1].points, "'\"");
    EXPECT_EQ(records[2].letter, "A");
    // Characters that are neither letters nor marks start nothing and are dropped.
    EXPECT_EQ(splitLetterRecords("1" + BET + "-" + QAMATS).size(), 1u);
    // The dash cuts the qamats off from the bet, so it is lost and not added to the letter before
    // the dash.
    EXPECT_EQ(splitLetterRecords("1" + BET + "-" + QAMATS)[0].marks, "");
}

// Neighbours can change a sound completely. A patah under a final het, he or ayin is read before
// the consonant, so het gives "ax" at the end but "xa" inside. A vav with holam is the vowel "o",
// but after a letter that has its own sheva it is "vo". A silent letter loses consonant and vowel
// and keeps only its stress.
TEST(LetterRules, ConvertsOneLetterInContext) {
    struct Case {
        std::string what;
        std::string letter;                 // the letter with its marks
        // Empty means the edge of the word: a bare vav gives nothing between two lameds but "v"
        // when no letter follows.
        std::optional<std::string> previous, next;
        std::string ipa;
        // The number of following letters that the result already covers. Two bare vavs give "vu"
        // and 1; a first vav with hiriq gives "vi" and 0, so the second still has to be converted
        // in its own turn.
        int consumed;
    } cases[] = {
        {"stressed shin with qamats", SHIN + SHIN_DOT + QAMATS + STRESS, {}, {}, "ʃˈa", 0},
        {"bet with dagesh", BET + DAGESH, {}, LAMED, "b", 0},
        {"bet without", BET, {}, LAMED, "v", 0},
        {"kaf with dagesh", KAF + DAGESH, {}, LAMED, "k", 0},
        {"pe with dagesh", PE + DAGESH, {}, LAMED, "p", 0},
        {"final kaf with dagesh", FINAL_KAF + DAGESH, LAMED, {}, "x", 0},
        {"gimel with apostrophe", GIMEL + "'", {}, LAMED, "dʒ", 0},
        {"zayin with apostrophe", ZAYIN + "'", {}, LAMED, "ʒ", 0},
        {"tsadi with apostrophe", TSADI + "'", {}, LAMED, "tʃ", 0},
        {"tav with apostrophe and patah", TAV + "'" + PATAH, {}, LAMED, "ta", 0},
        {"sin with patah before bare shin", SHIN + SIN_DOT + PATAH, {}, SHIN, "sa", 1},
        {"sin with patah before lamed", SHIN + SIN_DOT + PATAH, {}, LAMED, "sa", 0},
        {"sin with hiriq before bare shin", SHIN + SIN_DOT + HIRIQ, {}, SHIN, "si", 0},
        {"bare shin after sin", SHIN, SHIN + SIN_DOT + PATAH, {}, "s", 0},
        {"final het with patah", HET + PATAH, LAMED, {}, "ax", 0},
        {"final he with patah", HE + PATAH, LAMED, {}, "ah", 0},
        {"final ayin with patah", AYIN + PATAH, LAMED, {}, "a", 0},
        {"het with patah inside", HET + PATAH, LAMED, LAMED, "xa", 0},
        {"qamats before hataf qamats", HET + QAMATS, {}, LAMED + HATAF_QAMATS, "xo", 0},
        {"vav with holam", VAV + HOLAM, LAMED, LAMED, "o", 0},
        {"vav with dagesh", VAV + DAGESH, LAMED, LAMED, "u", 0},
        {"bare vav inside", VAV, LAMED, LAMED, "", 0},
        {"bare vav at the end", VAV, LAMED, {}, "v", 0},
        {"first vav with sheva", VAV + SHEVA, {}, LAMED, "ve", 0},
        {"vav with patah", VAV + PATAH, LAMED, LAMED, "va", 0},
        {"vav with holam after sheva", VAV + HOLAM, LAMED + SHEVA, LAMED, "vo", 0},
        {"two bare vavs", VAV, LAMED, VAV, "vu", 1},
        {"double vav with holam", VAV, LAMED, VAV + HOLAM, "vo", 1},
        {"double vav, first with hiriq", VAV + HIRIQ, LAMED, VAV + QAMATS, "vi", 0},
        {"double vav, sheva then bare", VAV + SHEVA, LAMED, VAV, "v", 0},
        {"double vav, holam in the first", VAV + HOLAM + HIRIQ, LAMED, VAV + QUBUTS, "vo", 1},
        {"double vav, undecided: table consonant and vowel", VAV + QUBUTS, LAMED, VAV + PATAH, "vu", 0},
        {"silent letter", MEM + QAMATS + SILENT, LAMED, LAMED, "", 0},
        {"silent bet with dagesh", BET + DAGESH + SILENT, LAMED, LAMED, "", 0},
        {"silent letter with stress", MEM + QAMATS + SILENT + STRESS, LAMED, LAMED, "ˈ", 0},
        {"bare alef inside", ALEF, LAMED, LAMED, "", 0},
        {"bare alef before vav", ALEF, LAMED, VAV, "ʔ", 0},
        {"bare alef at the end", ALEF, LAMED, {}, "ʔ", 0},
        {"bare alef first", ALEF, {}, LAMED, "ʔ", 0},
        {"bare yod inside", YOD, LAMED, LAMED, "", 0},
        {"bare yod after alef with tsere", YOD, ALEF + TSERE, LAMED, "j", 0},
        {"bare yod before pointed vav", YOD, LAMED, VAV + QAMATS, "j", 0},
        {"bare yod before vav with sheva", YOD, LAMED, VAV + SHEVA, "", 0},
        {"bare yod at the end", YOD, LAMED, {}, "j", 0},
        {"pronounced sheva", LAMED + PRONOUNCED_SHEVA, {}, LAMED, "le", 0},
        {"stress without vowel follows the consonant", SAMEKH + STRESS, {}, LAMED, "sˈ", 0},
        {"resh stays ASCII", RESH + QUBUTS, {}, LAMED, "ru", 0},
        {"upper-case Latin letter", "A", {}, {}, "", 0},
    };
    for (const auto& c : cases) {
        const LetterRecord current = record(c.letter);
        // These own the neighbours' records while convertLetter holds pointers to them; a null
        // pointer tells it that there is no neighbour.
        std::optional<LetterRecord> previous, next;
        if (c.previous) previous = record(*c.previous);
        if (c.next) next = record(*c.next);
        const LetterPieces result = convertLetter(current, previous ? &*previous : nullptr,
                                                  next ? &*next : nullptr);
        EXPECT_EQ(joined(result.pieces), c.ipa) << c.what;
        EXPECT_EQ(result.consumed, c.consumed) << c.what;
    }
}

// The mark goes right before the first vowel, even in the middle of a piece: "va" becomes "vˈa".
// Several stress marks come out as one. Without a vowel there is no place to move it to, and the
// pieces come back as they were.
TEST(LetterRules, StressMovesBeforeTheFirstVowel) {
    struct Case {
        std::vector<std::string> pieces, expected;
    } cases[] = {
        {{"ʃ", "a", "ˈ"}, {"ʃ", "ˈa"}},
        {{"ˈ", "x", "o"}, {"x", "ˈo"}},
        {{"ts", "ˈ"}, {"ts", "ˈ"}},        // no vowel: unchanged
        {{"va", "ˈ", "ˈ"}, {"vˈa"}},       // inserted before the vowel byte, once
        {{"m", "i"}, {"m", "i"}},           // no stress: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(placeStressBeforeVowel(c.pieces), c.expected);
}

// Several points share a vowel, as U+05B1, U+05B5 and U+05B6 all give "e". The dagesh, the shin
// and sin dots and the plain sheva have no sound of their own and give an empty string.
TEST(LetterRules, MarkTable) {
    struct Case {
        uint32_t mark;
        std::string ipa;
    } cases[] = {
        {0x05AB, "ˈ"}, {0x05B1, "e"}, {0x05B5, "e"}, {0x05B6, "e"}, {0x05BD, "e"},
        {0x05B2, "a"}, {0x05B7, "a"}, {0x05B8, "a"}, {0x05B3, "o"}, {0x05B9, "o"},
        {0x05BA, "o"}, {0x05C7, "o"}, {0x05B4, "i"}, {0x05BB, "u"}, {0x05B0, ""},
        {0x05BC, ""},  {0x05C1, ""},  {0x05C2, ""},  {0x05AF, ""},  {'\'', ""},
        {'"', ""},     {'|', ""},
    };
    // The mark is printed in hex, so a failure shows the code point as the rows write it.
    for (const auto& c : cases) EXPECT_EQ(markTable(c.mark), c.ipa) << std::hex << c.mark;
}

// An empty dagesh or geresh sound means that the mark changes nothing: final kaf with dagesh is
// still "x". The geresh entry of tav already holds its vowel, and tav with apostrophe and patah is
// read "ta", with one "a".
TEST(LetterRules, ConsonantTables) {
    struct Case {
        std::string letter, consonant, dagesh, geresh;
    } cases[] = {
        {ALEF, "ʔ", "", ""},   {BET, "v", "b", ""},     {GIMEL, "g", "", "dʒ"},
        {HE, "h", "", ""},     {VAV, "v", "", ""},      {ZAYIN, "z", "", "ʒ"},
        {HET, "x", "", ""},    {YOD, "j", "", ""},      {FINAL_KAF, "x", "", ""},
        {KAF, "x", "k", ""},   {PE, "f", "p", ""},      {TSADI, "ts", "", "tʃ"},
        {"\u05E5", "ts", "", "tʃ"}, {"\u05E3", "f", "", ""}, {AYIN, "ʔ", "", ""},
        {QOF, "k", "", ""},    {RESH, "r", "", ""},     {SHIN, "ʃ", "", ""},
        {TAV, "t", "", "ta"},  {"\u05DF", "n", "", ""}, {"a", "", "", ""},
    };
    for (const auto& c : cases) {
        // The tables answer from the letter alone: a bet without marks still gives "b" as its
        // dagesh sound, so it is for the caller to check that the mark is there.
        const LetterRecord r{c.letter, {}, {}};
        EXPECT_EQ(consonantTable(r), c.consonant) << c.letter;
        EXPECT_EQ(dageshTable(r), c.dagesh) << c.letter;
        EXPECT_EQ(gereshTable(r), c.geresh) << c.letter;
    }
}
