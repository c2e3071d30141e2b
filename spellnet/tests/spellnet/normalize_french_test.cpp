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

std::string repeated(const std::string& piece, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Runs of digit groups about 10,000 characters long, which the amount rules
// once matched group by group until the matcher gave up (failing the whole
// text): each is read, and no digit is left.
TEST(NormalizeFrench, LongRunsOfDigitGroupsAreReadToTheLastDigit)
{
    const std::string cases[] = {
        "1" + repeated(".000", 2500),     "Total : " + repeated("1.250,99", 1250) + " €",
        "1,5" + repeated(",500", 2500),   repeated("100 ", 2500) + "x",
        "$" + repeated("123 ", 2500),     "CA$1" + repeated(",000", 2500),
        repeated("1.000", 2000) + " USD", "-1" + repeated(" 000", 2500) + " $ CAD",
    };
    for (const std::string& text : cases) {
        std::string normalised;
        ASSERT_NO_THROW(normalised = normalizeFrench(text)) << text.substr(0, 24);
        EXPECT_EQ(normalised.find_first_of("0123456789"), std::string::npos) << text.substr(0, 24);
    }
}

// An amount holds at most a hundred groups of three digits: up to that it is
// read as one number with its currency, beyond it the run is no amount.
TEST(NormalizeFrench, AnAmountHoldsAtMostAHundredDigitGroups)
{
    const std::string hundred = normalizeFrench("1" + repeated(" 000", 100) + " €");
    EXPECT_NE(hundred.find("un zéro zéro"), std::string::npos);  // beyond 64 bits: digit by digit
    EXPECT_NE(hundred.find(" euros _"), std::string::npos);
    EXPECT_EQ(normalizeFrench("12 345 678 €"), "_ douze millions trois cent quarante-cinq mille six cent soixante-dix-huit euros _");
    EXPECT_EQ(normalizeFrench("1" + repeated(".000", 101) + " €").find("euros"), std::string::npos);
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
