/*
 * Pins the conversion of pointed Hebrew text to IPA, first through pointedToIpa and then step by
 * step. Letters are split into records carrying their marks, stress is placed or moved among those
 * records, and word endings are tidied. Override markup is replaced by its IPA, and a filter
 * limits the characters that may reach the output.
 */
#include "PointedToIpa.h"
#include "hebrew_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace marknet;
using namespace hebrew;

TEST(PointedToIpa, ConvertsPointedWords) {
    // This spelling carries a stress mark and the next one does not, yet both must give the same
    // IPA, since default stress falls on the vav with holam.
    const std::string shalom = SHIN + SHIN_DOT + QAMATS + LAMED + VAV + HOLAM + STRESS + FINAL_MEM;
    const std::string shalomUnstressed = SHIN + SHIN_DOT + QAMATS + LAMED + VAV + HOLAM + FINAL_MEM;
    // The stress mark belongs to the het, and its sign is written between consonant and vowel,
    // giving "χˈa". The final he has no points and is dropped.
    const std::string mishpacha =
        MEM + HIRIQ + SHIN + SHIN_DOT + SHEVA + PE + DAGESH + QAMATS + HET + QAMATS + STRESS + HE;
    struct Case {
        std::string what, text, ipa;
    } cases[] = {
        {"shalom", shalom, "ʃalˈom"},
        {"shalom, default stress on the vav with holam", shalomUnstressed, "ʃalˈom"},
        {"mishpacha", mishpacha, "miʃpaχˈa"},
        {"bare word: stress on the first letter", SAMEKH + PE + RESH, "sˈfʁ"},
        {"final bare he loses its h", MEM + QAMATS + HE, "mˈa"},
        {"hiriq and final bare yod end in i", DALET + HIRIQ + YOD, "dˈi"},
        {"final glottal stop removed", QOF + QAMATS + RESH + QAMATS + ALEF, "kaʁˈa"},
        {"silent letter passes its stress on",
         LAMED + QAMATS + ALEF + SILENT + STRESS + MEM + QAMATS, "lamˈa"},
        {"stress on a silent last letter stays", LAMED + QAMATS + ALEF + SILENT + STRESS,
         "laˈ"},
        {"apostrophe reading", GIMEL + "'" + QAMATS, "dʒˈa"},
        {"quote and vertical line produce nothing", TSADI + PATAH + "\"" + "|" + LAMED,
         "tsˈal"},
        {"pronounced sheva reads e", SHIN + SHIN_DOT + PRONOUNCED_SHEVA + LAMED + QAMATS + STRESS,
         "ʃelˈa"},
        {"final het with patah", RESH + QUBUTS + HET + PATAH, "ʁuˈaχ"},
        {"two words", shalom + " " + shalom + "?", "ʃalˈom ʃalˈom?"},
        {"maqaf ends a word and is dropped", shalom + MAQAF + shalom, "ʃalˈomʃalˈom"},
        {"hyphen between words becomes a space", shalom + "-" + shalom, "ʃalˈom ʃalˈom"},
        {"malformed byte ends a run", shalom + "\x90" + shalom, "ʃalˈomʃalˈom"},
        {"digits and punctuation stay", "12, " + shalom + "!", "12, ʃalˈom!"},
    };
    for (const auto& c : cases) EXPECT_EQ(pointedToIpa(c.text), c.ipa) << c.what;
}

// Complete markup yields just its IPA, while incomplete markup is filtered as plain text:
// "[ab](/xy" loses its brackets and slash and leaves "abxy". Capitals, the dash, the percent sign
// and a cut UTF-8 sequence are dropped. The literal with the dash is in two pieces because C is a
// hex digit and would otherwise be taken into the escape before it.
TEST(PointedToIpa, OverridesAndOutputAlphabet) {
    struct Case {
        std::string what, text, ipa;
    } cases[] = {
        {"markup", "[ab](/xy/) cd", "xy cd"},
        {"markup with a Hebrew written part",
         "[" + SHIN + SHIN_DOT + QAMATS + LAMED + "](/ʃalom/) ok", "ʃalom ok"},
        {"bracket without markup", "[ab", "ab"},
        {"bracket with no closing part", "[ab](/xy", "abxy"},
        {"hyphen, question mark", "a-b?", "a b?"},
        {"dropped characters", "ab\xE2\x80\x94" "C%12", "ab12"},
        {"Latin text passes", "hello, world.", "hello, world."},
        {"IPA symbols stay", "ʔʃʒˈχʁɡ", "ʔʃʒˈχʁɡ"},
        {"length mark and secondary stress dropped", "aːˌb", "ab"},
        {"leftover Hebrew point dropped", "a" + QAMATS, "a"},
        {"cut sequence at the end", "a\xD7", "a"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pointedToIpa(c.text), c.ipa) << c.what;
}

TEST(PointedToIpa, WordLevelSteps) {
    // Endings are trimmed word by word, so "ah ij" loses a letter from both words. In "maˈhh" both
    // h's go, together with the stress sign left with no vowel after it.
    EXPECT_EQ(finishWordEndings("kaʔ"), "ka");
    EXPECT_EQ(finishWordEndings("mah"), "ma");
    EXPECT_EQ(finishWordEndings("maˈhh"), "ma");
    EXPECT_EQ(finishWordEndings("dij"), "di");
    EXPECT_EQ(finishWordEndings("ah ij"), "a i");
    EXPECT_EQ(finishWordEndings(""), "");
    EXPECT_EQ(mapIpaLetters("xrg"), "χʁɡ");
    EXPECT_EQ(resolveOverrides("[a](/b/)[c](/d/)"), "bd");
    EXPECT_EQ(resolveOverrides("[]"), "[]");
    EXPECT_EQ(filterIpaOutput("A-b"), " b");

    // Of the three letters only the middle one has a vowel, so the default stress goes there,
    // appended after the qamats.
    std::vector<LetterRecord> records = splitLetterRecords(SAMEKH + PE + QAMATS + RESH);
    placeDefaultStress(records);
    EXPECT_EQ(records[1].marks, QAMATS + STRESS);
    EXPECT_TRUE(hasVowelPoint(records[1]));
    // Sheva and dagesh do not count as vowels, so a letter with only these does not qualify; the
    // qamats qatan in the next check does.
    EXPECT_FALSE(hasVowelPoint(splitLetterRecords(BET + SHEVA + DAGESH)[0]));
    EXPECT_TRUE(hasVowelPoint(splitLetterRecords(BET + "\u05C7")[0]));

    // The stress passes over both silent alefs to the bet, the first letter that is sounded. The
    // silent marks stay where they are.
    records = splitLetterRecords(ALEF + SILENT + STRESS + ALEF + SILENT + BET);
    shiftStressFromSilent(records);
    EXPECT_EQ(records[0].marks, SILENT);
    EXPECT_EQ(records[1].marks, SILENT);
    EXPECT_EQ(records[2].marks, STRESS);
}

// Two shapes of long input: many short words, then one word of 25,600 letters without a break,
// which puts the whole length on the steps that work within a word. For the second, only a
// non-empty result is required.
TEST(PointedToIpa, LongTextRunsThrough) {
    const std::string shalom = SHIN + SHIN_DOT + QAMATS + LAMED + VAV + HOLAM + FINAL_MEM;
    std::string text;
    while (text.size() < 100 * 1024) text += shalom + ", ";
    const std::string ipa = pointedToIpa(text);
    EXPECT_EQ(ipa.rfind("ʃalˈom, ", 0), 0u);
    std::string longWord;
    while (longWord.size() < 100 * 1024) longWord += LAMED + QAMATS;
    EXPECT_FALSE(pointedToIpa(longWord).empty());
}
