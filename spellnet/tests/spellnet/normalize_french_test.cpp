// The whole French normaliser: the passes in their order on real sentences.
#include <gtest/gtest.h>

#include <string>

#include "NormalizeFrench.h"
#include "../../../foundation/tests/CpuTimeBudget.h"

using spellnet::normalizeFrench;

TEST(NormalizeFrench, WholeSentences)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", "_  _"},
        {"Bonjour, monde!", "_ bonjour _ monde _"},
        {"M. Dupont a 21 ans.", "_ monsieur dupont a vingt et un ans _"},
        {"Le 14/07/1789 à 14h30.", "_ le quatorze juillet mille sept cent quatre-vingt-neuf à quatorze heures trente _"},
        {"Ça coûte 12,50 $.", "_ ça coûte douze virgule cinquante dollars _"},
        {"Appelez le 514-555-1234.", "_ appelez le cinq un quatre cinq cinq cinq un deux trois quatre _"},
        {"La RAMQ, 10-20 km.", "_ la èr a èm ku _ dix à vingt kilomètres _"},
        {"Louis XIV et le XIXe siècle", "_ louis quatorze et le dix-neuvième siècle _"},
        {"1 000 000 personnes", "_ un million personnes _"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeFrench(c.input), c.expected) << c.input;
}

// Runs without a blank that the address, name, range and amount expressions
// once tried at every byte (the matcher gave up on them, failing the whole text).
TEST(NormalizeFrench, LongRunsWithoutBlanksAreRead)
{
    struct Case {
        std::string piece;
        size_t count;
    };
    const Case cases[] = {{"U.S.A.", 10000}, {"1.", 20000}, {"Louis-", 10000}, {"a.b-", 10000},
                          {"5", 30000},      {"12$", 10000}, {"1 000 ", 10000}};
    for (const Case& c : cases) {
        std::string run;
        for (size_t i = 0; i < c.count; ++i)
            run += c.piece;
        std::string normalised;
        ASSERT_NO_THROW(normalised = spellnet::normalizeFrench(run)) << c.piece;
        EXPECT_FALSE(normalised.empty()) << c.piece;
    }
}

// A long run of digits still takes the amount and range readings around it.
TEST(NormalizeFrench, LongDigitRunsKeepTheirReadings)
{
    const std::string digits(30000, '7');
    struct Case {
        std::string input;
        std::string words;
    };
    const Case cases[] = {{digits + " USD", "dollars américains"}, {"5-" + digits, " à "}, {digits + " €", "euros"}};
    for (const Case& c : cases) {
        std::string normalised;
        ASSERT_NO_THROW(normalised = normalizeFrench(c.input)) << c.input.substr(c.input.size() - 8);
        EXPECT_NE(normalised.find(c.words), std::string::npos) << c.words;
    }
}

// Combining marks with no letter, or far too many on one letter: the normal
// forms took time quadratic in the run (seconds at this size, minutes at
// 200,000 marks).
TEST(NormalizeFrench, LongRunsOfMarksTakeLinearTime)
{
    auto times = [](const std::string& unit, size_t count) {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += unit;
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {{"Hebrew points", times("\u05B4\u05B0", 20000)},
                          {"Arabic vowel marks", times("\u0650\u064E", 20000)},
                          {"300 marks on each letter", times("e" + times("\u0301\u0323", 150), 130)}};
    for (const Case& c : cases) {
        double seconds = 0;
        ASSERT_NO_THROW(seconds = talvex_test::threadCpuSeconds([&] { normalizeFrench(c.text); })) << c.what;
        EXPECT_LT(seconds, 0.5 * talvex_test::kSanitizerSlowdown) << c.what;
    }
}
