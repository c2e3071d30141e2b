// Times and measures as ordinary French text writes them: the hour mark and
// the unit are lone letters, read with their number and never named as
// letters. Both French names share this normaliser (Quebec French differs
// only after the model).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NormalizeFrench.h"

using spellnet::normalizeFrench;

namespace {

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

size_t occurrences(const std::vector<std::string>& list, const std::string& word)
{
    size_t n = 0;
    for (const std::string& w : list)
        n += w == word ? 1 : 0;
    return n;
}

std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (const std::string& w : list)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

TEST(FrenchOrdinaryText, HourMarksAndUnitsAreReadWithTheirNumber)
{
    struct Case {
        std::string input;
        std::vector<std::string> reading;  // these words, in this order, in the result
        std::string unitWord;              // said once
        std::string letterName;            // the letter's name, never said
    };
    const Case cases[] = {
        {"Rendez-vous à 8 h.", {"huit", "heures"}, "heures", "ach"},
        {"À 14 h 30.", {"quatorze", "heures", "trente"}, "heures", "ach"},
        {"Il court 100 m.", {"cent", "mètres"}, "mètres", "èm"},
        {"Ajoutez 5 g de sel.", {"cinq", "grammes", "de", "sel"}, "grammes", "gé"},
        {"Le 5 M", {"cinq", "mètres"}, "mètres", "èm"},  // units are read in any case
    };
    for (const Case& c : cases) {
        const std::string normalised = normalizeFrench(c.input);
        const std::vector<std::string> got = words(normalised);
        EXPECT_NE((" " + joined(got) + " ").find(" " + joined(c.reading) + " "), std::string::npos)
            << c.input << " -> " << normalised;
        EXPECT_EQ(occurrences(got, c.unitWord), 1u) << c.input << " -> " << normalised;
        EXPECT_EQ(occurrences(got, c.letterName), 0u) << c.input << " -> " << normalised;
        EXPECT_EQ(normalised.find_first_of("0123456789"), std::string::npos) << c.input << " -> " << normalised;
    }
}

// Units and times are read before lone letters are named; a lone letter that
// neither reads still gets its name, and the letters an acronym is spelled
// into are never taken for a unit.
TEST(FrenchOrdinaryText, LettersThatAreNoUnitNorHourKeepTheirNames)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"25 h", "_ vingt-cinq ach _"},             // no hour of the clock
        {"100 h", "_ cent ach _"},                  // three digits are no hour
        {"14 H", "_ quatorze ach _"},               // only a lower-case h marks the hour
        {"3 GMF", "_ trois gé èm èf _"},            // an acronym's letters, not grams
        {"Rangée 5 B", "_ rangée cinq bé _"},       // no unit of that letter
        // a web address after a number: its spelled "h t t p" is no hour mark
        {"Tapez 5 https://www.exemple.fr",
         "_ tapez cinq ach té té pé ès deux points slash slash double vé double vé double vé point exemple point fr _"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeFrench(c.input), c.expected) << c.input;
}

// Numbers that once stayed digits or lost their sign: digits inside a word of
// more parts than a number token, a whole day in hours, and the minus sign
// U+2212 before a number. Where the sign or the hour mark is no such thing,
// it stays as it was.
TEST(FrenchOrdinaryText, MixedWordsWholeDaysAndTheMinusSignKeepTheirNumbers)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"J'ai une 4x4.", "_ j'ai une quatre x quatre _"},
        {"A4B5 et 1a2b3", "_ a quatre b cinq et un a deux b trois _"},
        {"B52s et 3D", "_ b cinquante-deux s et trois d _"},  // number tokens as before
        {"Ouvert 24 h sur 24.", "_ ouvert vingt-quatre heures sur vingt-quatre _"},
        {"Ouvert 24h/24", "_ ouvert vingt-quatre heures _ vingt-quatre _"},
        {"24:00", "_ vingt-quatre _ zéro _"},  // no clock time
        {"Il fait −5 °C.", "_ il fait moins cinq degrés celsius _"},
        {"−3,5 €", "_ moins trois virgule cinq euros _"},
        {"10 − 5", "_ dix − cinq _"},  // between two numbers: not a sign
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeFrench(c.input), c.expected) << c.input;
}

// A number grouped by "." or "," that no decimal can be is read as the same
// number written plainly; one group alone stays the decimal the rules read,
// and runs of marks and digits that are no such number stay as they were.
TEST(FrenchOrdinaryText, NumbersGroupedByPointsOrCommasKeepTheirValue)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"1.000.000 habitants", "_ un million habitants _"},
        {"1,000,000 habitants", "_ un million habitants _"},
        {"1.234,56", "_ mille deux cent trente-quatre virgule cinquante-six _"},
        {"1,234.56", "_ mille deux cent trente-quatre virgule cinquante-six _"},
        {"-12.345.678,9", "_ moins douze millions trois cent quarante-cinq mille six cent soixante-dix-huit virgule neuf _"},
        {"1.000 et 1,000", "_ un et un _"},                               // a decimal, as before
        {"version 1.2.3", "_ version un point deux point trois _"},       // no groups of three: part by part
        {"a1.000.000", "_ a un _ zéro _"},                                // glued to a letter
        {"14.07.2024", "_ quatorze juillet deux mille vingt-quatre _"},  // a date
        {"192.168.100.200", "_ cent quatre-vingt-douze point cent soixante-huit point cent point deux cents _"},
        {"1.000.000.000", "_ un milliard _"},                             // a part with a leading zero: no address
        {"100,200,300", "_ cent _ deux cents _ trois cents _"},           // a list: no group of 000
        {"3,500,000", "_ trois millions cinq cent mille _"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeFrench(c.input), c.expected) << c.input;
}
