// French number words: cardinals, ordinals, decimals and roman numerals.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "NumberReading.h"

using namespace spellnet;

// Each test here walks a table of inputs and compares whole strings or values, so a changed
// hyphen, plural s or blank fails. The cardinals sit where French spelling turns: 80 and 200 take
// an s that 81 and 201 lose, and "mille" neither takes "un" before it (1001000 is "un million
// mille") nor lets the s stand (80000).
TEST(FrenchNumbers, Cardinals)
{
    struct Case {
        uint64_t value;
        const char* words;
    };
    const Case cases[] = {
        {0, "zéro"}, {1, "un"}, {16, "seize"}, {17, "dix-sept"}, {21, "vingt et un"}, {22, "vingt-deux"},
        {61, "soixante et un"}, {70, "soixante-dix"}, {71, "soixante et onze"}, {72, "soixante-douze"},
        {77, "soixante-dix-sept"}, {80, "quatre-vingts"}, {81, "quatre-vingt-un"}, {90, "quatre-vingt-dix"},
        {91, "quatre-vingt-onze"}, {99, "quatre-vingt-dix-neuf"}, {100, "cent"}, {101, "cent un"},
        {180, "cent quatre-vingts"}, {200, "deux cents"}, {201, "deux cent un"}, {1000, "mille"},
        {1001, "mille un"}, {2000, "deux mille"}, {21000, "vingt et un mille"}, {80000, "quatre-vingt mille"},
        {200000, "deux cent mille"}, {1000000, "un million"}, {2000000, "deux millions"},
        {1001000, "un million mille"}, {80000000, "quatre-vingt millions"}, {1000000000ull, "un milliard"},
        {1000000000000ull, "un billion"}, {1000000000000000ull, "un billiard"},
        {1000000000000000000ull, "un trillion"},
        {std::numeric_limits<uint64_t>::max(),
         "dix-huit trillions quatre cent quarante-six billiards sept cent quarante-quatre billions "
         "soixante-treize milliards sept cent neuf millions cinq cent cinquante et un mille six cent quinze"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardinalWords(c.value), c.words) << c.value;
}

// The third argument is a kind given as text; one that isn't recognised, such as "Ordinal", reads
// as a cardinal instead of failing.
TEST(FrenchNumbers, ReadNumberKindsAndOrdinals)
{
    EXPECT_EQ(readNumber(-5, "cardinal"), "moins cinq");
    EXPECT_EQ(readNumber(5, "Ordinal"), "cinq");  // the kind is case-sensitive
    // The magnitude, 9223372036854775808, is one more than int64_t can hold, so negating the value
    // in the signed type would overflow.
    EXPECT_EQ(readNumber(std::numeric_limits<int64_t>::min(), "cardinal"),
              "moins neuf trillions deux cent vingt-trois billiards trois cent soixante-douze billions "
              "trente-six milliards huit cent cinquante-quatre millions sept cent soixante-quinze mille "
              "huit cent huit");
    struct Case {
        int64_t value;
        const char* words;
    };
    // Only 1 has its own word; 21 ends in "unième". Joining the ending may change the stem:
    // "quatre" drops its e, "cinq" gains a u and "neuf" turns its f into v.
    const Case ordinals[] = {
        {1, "premier"}, {2, "deuxième"}, {4, "quatrième"}, {5, "cinquième"}, {9, "neuvième"},
        {11, "onzième"}, {21, "vingt et unième"}, {100, "centième"}, {1000, "millième"},
        // The end-of-number plural does not stay before the ending.
        {80, "quatre-vingtième"}, {200, "deux centième"},
    };
    for (const Case& c : ordinals)
        EXPECT_EQ(readNumber(c.value, "ordinal"), c.words) << c.value;
}

TEST(FrenchNumbers, Decimals)
{
    struct Case {
        const char* text;
        const char* words;
    };
    // A fraction of zeros is dropped. One of up to three digits with no leading zero is read as a
    // number (14 is "quatorze"); a leading zero or a fourth digit makes it digit by digit,
    // trailing zeros included.
    const Case cases[] = {
        {"3,00", "trois"}, {"-0,5", "moins zéro virgule cinq"}, {",5", "zéro virgule cinq"},
        {"12.345", "douze virgule trois cent quarante-cinq"}, {"1,2345", "un virgule deux trois quatre cinq"},
        {"3,05", "trois virgule zéro cinq"}, {"3,1400", "trois virgule un quatre zéro zéro"},
        {"3,14", "trois virgule quatorze"}, {"2,5", "deux virgule cinq"}, {"0,125", "zéro virgule cent vingt-cinq"},
        {"42", "quarante-deux"},
        // Beyond the signed 64-bit range: digit by digit, never an exception.
        {"99999999999999999999,5", "neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf "
                                   "neuf neuf neuf neuf neuf virgule cinq"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readDecimal(c.text), c.words) << c.text;
}

TEST(FrenchNumbers, RomanNumerals)
{
    struct Case {
        const char* text;
        int64_t value;
    };
    // A numeral smaller than its right neighbour is subtracted, otherwise added, with no check of
    // the spelling: IIC is 1 - 1 + 100 = 100. Case and outer blanks don't matter; -1 stands for
    // blank text, foreign letters or a value above 3999.
    const Case cases[] = {{"XIV", 14}, {"mcmxc", 1990}, {" IV ", 4}, {"MMMM", -1}, {"IIC", 100}, {"VX", 5},
                          {"ABC", -1}, {"", -1}, {"   ", -1}, {"IIII", 4}, {"IM", 999}, {"MMMCMXCIX", 3999}};
    for (const Case& c : cases)
        EXPECT_EQ(romanToInt(c.text), c.value) << '"' << c.text << '"';
}
