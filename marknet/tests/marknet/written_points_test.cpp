// The writer's points over the model's IPA of a pointed word: vowels, sheva,
// consonant readings, the word-edge rules.
#include <gtest/gtest.h>

#include <string>

#include "WrittenPoints.h"
#include "hebrew_letters.h"
#include "../../../foundation/tests/CpuTimeBudget.h"

using namespace hebrew;
using marknet::applyWrittenPoints;

namespace {

const std::string CHI = "\u03C7", SH = "\u0283", GLOTTAL = "\u0294", STRESS_IPA = "\u02C8",
                  SECONDARY = "\u02CC";

// ipa is the reading before the correction, written is the pointed word laid over it, and expected
// is the result. `what` names the row when it fails.
struct Case {
    const char* what;
    std::string ipa;
    std::string written;
    std::string expected;
};

TEST(WrittenPoints, WrittenVowelsWin) {
    // Each written letter is matched to its consonant in the IPA, and the vowel there gives way to
    // the written one. In "la" the l belongs to the lamed, so its tsere turns the a into e. Stress
    // marks are stepped over and kept. A letter without a counterpart, such as the alef before
    // "ma", must not stop the letters after it from being matched.
    const Case cases[] = {
        {"tsere over a", "la", LAMED + TSERE, "le"},
        {"hiriq over e", "le", LAMED + HIRIQ, "li"},
        {"vowel behind the stress mark", "l" + STRESS_IPA + "a", LAMED + TSERE, "l" + STRESS_IPA + "e"},
        {"missing vowel inserted", "lm", LAMED + QAMATS + MEM, "lam"},
        {"two-byte vowel replaced", "l\u0259m", LAMED + HOLAM + MEM, "lom"},
        {"letters the IPA lacks are skipped", "ma", ALEF + MEM + QUBUTS, "mu"},
        {"unpointed letters leave the model's vowels", "malon", MEM + LAMED + VAV + "\u05DF", "malon"},
    };
    for (const auto& c : cases) EXPECT_EQ(applyWrittenPoints(c.ipa, c.written), c.expected) << c.what;
}

TEST(WrittenPoints, ShevaRemovesTheModelsVowel) {
    // Only the vowel after the letter with the sheva goes: "lamad" becomes "lmad", and the second
    // a stays because the mem has no point of its own.
    const Case cases[] = {
        {"vowel after the consonant", "lamad", LAMED + SHEVA + MEM + DALET, "lmad"},
        {"vowel after the stress mark", "l" + STRESS_IPA + "amad", LAMED + SHEVA + MEM + DALET,
         "l" + STRESS_IPA + "mad"},
        {"nothing to remove", "lmad", LAMED + SHEVA + MEM + DALET, "lmad"},
    };
    for (const auto& c : cases) EXPECT_EQ(applyWrittenPoints(c.ipa, c.written), c.expected) << c.what;
}

TEST(WrittenPoints, ConsonantReadings) {
    // The order of the points matters. A dagesh counts only right after its letter, so a kaf with
    // the patah written first is read as one without dagesh, and "mka" gets the soft consonant.
    // The sin dot is found on either side of the vowel.
    const Case cases[] = {
        {"non-initial kaf without dagesh", "mak", MEM + PATAH + KAF, "ma" + CHI},
        {"non-initial kaf with dagesh stays", "mak", MEM + PATAH + KAF + DAGESH, "mak"},
        {"sin dot", SH + "am", SHIN + SIN_DOT + PATAH + MEM, "sam"},
        {"sin dot after the vowel", SH + "am", SHIN + PATAH + SIN_DOT + MEM, "sam"},
        // a shin dot right after the letter ends the unit: no vowel mark, no reading
        {"shin dot first", "sam", SHIN + SHIN_DOT + PATAH + MEM, "sam"},
        {"shin without a vowel mark keeps the model's reading", "sm", SHIN + MEM, "sm"},
        // the vowel written before the dagesh: a vowel and no dagesh
        {"vowel before dagesh", "mka", MEM + KAF + PATAH + DAGESH, "m" + CHI + "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(applyWrittenPoints(c.ipa, c.written), c.expected) << c.what;
}

TEST(WrittenPoints, WordEdgeRules) {
    const Case cases[] = {
        {"final het with patah: the vowel moves before it", "mo" + CHI + "a", MEM + HOLAM + HET + PATAH,
         "moa" + CHI},
        {"final het with qamats and no vowel gets a", "ro" + CHI, RESH + VAV + HET + QAMATS, "roa" + CHI},
        {"two final yods: final i becomes j", "bi", BET + YOD + YOD, "bj"},
        {"yod after patah gains j", "la", LAMED + PATAH + YOD, "laj"},
        {"yod after hiriq gains nothing", "li", LAMED + HIRIQ + YOD, "li"},
        {"already ending in j", "laj", LAMED + PATAH + YOD, "laj"},
        {"initial bet", "vajit", BET + PATAH + YOD + TAV, "bajit"},
        {"initial pe", "fe", PE + TSERE, "pe"},
        {"initial kaf", CHI + "alev", KAF + LAMED + BET, "kalev"},
        {"final shuruk after vo", "lavo", LAMED + VAV + DAGESH, "lau"},
        {"final shuruk after v", "lav", LAMED + VAV + DAGESH, "lau"},
        {"trailing stress marks go", "ab" + STRESS_IPA + SECONDARY, "", "ab"},
        {"a lone stress mark goes", STRESS_IPA, "", ""},
        // a final guttural with patah after an a keeps the IPA as it is
        {"final ayin after a", "la" + GLOTTAL, LAMED + AYIN + PATAH, "la" + GLOTTAL},
        {"final ayin after i", "li" + GLOTTAL, LAMED + AYIN + PATAH, "li" + GLOTTAL + "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(applyWrittenPoints(c.ipa, c.written), c.expected) << c.what;
}

TEST(WrittenPoints, MalformedInputStaysInBounds) {
    // Pairs each broken or very short word with each broken or very short IPA, among them half a
    // letter and half an IPA character, since the edge rules look at neighbouring bytes that may
    // not exist.
    for (const std::string& written : {std::string("\xD7"), LAMED + "\xFF" + PATAH, SHIN + SIN_DOT, HET + PATAH})
        for (const std::string& ipa : {std::string(), std::string("\xCF"), CHI, "l" + STRESS_IPA})
            EXPECT_NO_THROW(applyWrittenPoints(ipa, written));
    // With no consonant in the IPA to attach to, the rule for a final het must not add its a to an
    // empty text.
    EXPECT_EQ(applyWrittenPoints("", HET + PATAH), "");
}

// One long pointed word: its written vowels are put in, and letters the IPA
// lacks (the alefs) are passed over, in time linear in the word (each unit
// once searched and edited the whole rest, quadratic in the word).
TEST(WrittenPoints, LongWordInLinearTime) {
    constexpr size_t kSyllables = 20000;  // 120,000 characters
    // One syllable covers three cases: a bet whose sheva leaves it without a vowel, a resh that
    // takes the tsere, and an alef that has no sound in the IPA.
    const std::string ROOT = BET + SHEVA + DAGESH + RESH + TSERE + ALEF;
    // The first syllable has its own expected text because the hard sound at the start of a word
    // applies only there: in the second case it begins with b, and the following ones keep their
    // v.
    struct LongCase {
        const char* what;
        std::string ipaUnit, firstExpected, expectedUnit;
    } cases[] = {
        {"vowels replaced", "b\u0281a", "b\u0281e", "b\u0281e"},
        {"sheva removes the vowel; the initial stop", "v\u0259\u0281a", "b\u0281e", "v\u0281e"},
        {"vowels inserted", "b\u0281", "b\u0281e", "b\u0281e"},
    };
    for (const LongCase& c : cases) {
        std::string written, ipa, expected = c.firstExpected;
        for (size_t i = 0; i < kSyllables; ++i) {
            written += ROOT;
            ipa += c.ipaUnit;
            // The first syllable is already in expected, so only the later ones are added.
            if (i > 0) expected += c.expectedUnit;
        }
        std::string out;
        const double seconds = talvex_test::threadCpuSeconds([&] { out = applyWrittenPoints(ipa, written); });
        // Compared as a plain condition, so that a failure does not print two very long strings.
        EXPECT_TRUE(out == expected) << c.what;
        // The time limit is the real check for linear work, as a quadratic version would give the
        // same text.
        EXPECT_LT(seconds, 0.5 * talvex_test::kSanitizerSlowdown) << c.what;
    }
}

TEST(WrittenPoints, TableLookups) {
    // The pair holds the hard sound first and the soft one second. A letter with only one sound,
    // such as alef, gives two empty strings and no error.
    EXPECT_EQ(marknet::lookupDualConsonant(0x05E4), std::make_pair(std::string("p"), std::string("f")));
    EXPECT_EQ(marknet::lookupDualConsonant(0x05D0), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(marknet::lookupLetterConsonant(0x05E3), "p");  // final pe reads p
    EXPECT_EQ(marknet::lookupLetterConsonant(0x05E6), "ts");
    EXPECT_EQ(marknet::lookupLetterConsonant(0x05BC), "");
    // Sheva counts as a vowel point but the hataf vowels do not, so a word whose only point is a
    // hataf is not treated as pointed by the writer.
    EXPECT_TRUE(marknet::isVowelPoint(0x05B0));
    EXPECT_FALSE(marknet::isVowelPoint(0x05B1));  // hataf segol
    // The length is in bytes, and 0 means that no vowel starts there. The small raised j counts as
    // a vowel here and takes two bytes.
    EXPECT_EQ(marknet::vowelLengthAt("x\u02B2", 1), 2u);
    EXPECT_EQ(marknet::vowelLengthAt("\u0283", 0), 0u);
    EXPECT_TRUE(marknet::isStressMarkAt("a" + SECONDARY, 1));
}

}  // namespace
