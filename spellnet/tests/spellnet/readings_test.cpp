// French normaliser readings: telephone numbers, dates, times, ranges,
// fractions, amounts, digit groups, number tokens, punctuation and roman
// numerals. Each pass is checked on its own.
#include <gtest/gtest.h>

#include <string>

#include "FrenchPasses.h"
#include "RegexServices.h"

using namespace spellnet;

namespace {

// One text and the exact result wanted from a pass. Where both strings are equal, the case checks
// that the pass leaves the text alone.
struct Case {
    std::string input;
    std::string expected;
};

// Pass is a template parameter so that a plain function and a lambda fit alike, which lets a test
// wrap a pass with a flag or a cleanup step.
template <typename Pass>
void expectAll(Pass pass, const char* name, std::initializer_list<Case> cases)
{
    // EXPECT_EQ does not stop the loop, so one failing case still lets the others run. The name
    // and input are printed because the cases of a table share this source line.
    for (const Case& c : cases)
        EXPECT_EQ(pass(c.input), c.expected) << name << ": " << c.input;
}

// Runs of spaces that a later step of the normaliser collapses.
std::string collapsed(const std::string& text)
{
    return collapseWhitespace(text);
}

}  // namespace

TEST(FrenchReadings, TelephoneNumbers)
{
    // A number is recognised by its separators: ten digits in a row stay as they are, and so does
    // a doubled hyphen. A letter or digit just before the number also blocks the reading, as in
    // A514 and 9514. Digits are spoken one by one, including those of an extension, whose markers
    // (poste, ext., #) all come out as "poste".
    expectAll(readPhoneNumbers, "readPhoneNumbers",
              {
                  {"(514) 555-1234", "5 1 4 5 5 5 1 2 3 4"},
                  {"514.555.1234", "5 1 4 5 5 5 1 2 3 4"},
                  {"+1 514 555 1234", "plus 1 5 1 4 5 5 5 1 2 3 4"},
                  {"1-800-555-1234", "1 8 0 0 5 5 5 1 2 3 4"},
                  {"5145551234", "5145551234"},
                  {"514--555-1234", "514--555-1234"},
                  {"(514) 555-1234 poste 12", "5 1 4 5 5 5 1 2 3 4 poste 1 2"},
                  {"514-555-1234 EXT. 22", "5 1 4 5 5 5 1 2 3 4 poste 2 2"},
                  {"514-555-1234 ext. 7", "5 1 4 5 5 5 1 2 3 4 poste 7"},
                  {"514-555-1234 #7", "5 1 4 5 5 5 1 2 3 4 poste 7"},
                  {"A514-555-1234", "A514-555-1234"},
                  {"9514-555-1234", "9514-555-1234"},
                  {"appelez 514 555 1234.", "appelez 5 1 4 5 5 5 1 2 3 4."},
              });
}

TEST(FrenchReadings, Dates)
{
    // A date is read only if it exists in the calendar: 1900 divides by 100 but not by 400, so it
    // has no 29 February, while 2000 does. Day and month without a year need a lead-in such as
    // "le" or "au", since a bare 15/03 could be something else. Day 1 becomes "premier", and a
    // two-digit year is read as written, so 24 gives "vingt-quatre".
    expectAll(readDates, "readDates",
              {
                  {"2024-03-15", "quinze mars deux mille vingt-quatre"},
                  {"15/03/2024", "quinze mars deux mille vingt-quatre"},
                  {"15 / 3 / 24", "quinze mars vingt-quatre"},
                  {"le 15/03", "le quinze mars"},
                  {"Jusqu'au 2/7", "Jusqu'au deux juillet"},
                  {"LE 1/5", "LE premier mai"},
                  {"15/03", "15/03"},
                  {"2024-13-01", "2024-13-01"},
                  {"14/07/1789", "quatorze juillet mille sept cent quatre-vingt-neuf"},
                  {"07/14/2024", "07/14/2024"},
                  {"29/02/2024", "vingt-neuf février deux mille vingt-quatre"},
                  {"29/02/2023", "29/02/2023"},
                  {"29/02/1900", "29/02/1900"},
                  {"29/02/2000", "vingt-neuf février deux mille"},
                  {"31/04/2024", "31/04/2024"},
                  {"0/5/2024", "0/5/2024"},
                  {"le 29/02", "le 29/02"},
                  // Rule 1's words are not digits for rule 2.
                  {"2024-03-15/04/2020", "quinze mars deux mille vingt-quatre/04/2020"},
              });
    // A year of -1 means that no year was given, and the reading ends after the month.
    EXPECT_EQ(readDate(1, 5, -1), "premier mai");
    EXPECT_EQ(readDate(15, 3, 2024), "quinze mars deux mille vingt-quatre");
    // Month 13 gives an empty string, not a partial reading.
    EXPECT_EQ(readDate(1, 13, 2024), "");
}

TEST(FrenchReadings, Times)
{
    // Hours run from 0 to 23 and minutes from 0 to 59; 24:00, 25h and 23:60 stay untouched. Zero
    // minutes are not spoken, so 14h00 reads like 14h. The h must be lower case. The result is
    // collapsed first, so the cases compare words and not the spacing left around them.
    expectAll([](const std::string& t) { return collapsed(readTimes(t)); }, "readTimes",
              {
                  {"14h30", "quatorze heures trente"},
                  {"1h", "une heure"},
                  {"9:05", "neuf heures cinq"},
                  {"14h00", "quatorze heures"},
                  {"14 h", "quatorze heures"},
                  {"0h15", "zéro heures quinze"},
                  {"21h", "vingt et un heures"},
                  {"25h", "25h"},
                  {"24:00", "24:00"},
                  {"23:60", "23:60"},
                  {"14H30", "14H30"},
              });
}

TEST(FrenchReadings, RangesBecomeXaY)
{
    // The dash pass works on what the hyphen pass returns, so a case may be handled by either one;
    // the table checks their joint result.
    auto ranges = [](const std::string& t) { return collapsed(readDashRanges(readHyphenRanges(t))); };
    // A currency prefix on the first bound alone is repeated on the second: US$5-10 becomes US$5 à
    // US$10. A prefix already on both bounds is not doubled. Three numbers joined by hyphens are
    // no range, which keeps 2024-03-15 whole for the date reading.
    expectAll(ranges, "ranges",
              {
                  {"10-20", "10 à 20"},
                  {"10 - 20", "10 à 20"},
                  {"10–20", "10 à 20"},
                  {"10€-20€", "10€ à 20€"},
                  {"10€ - 20€", "10€ à 20€"},
                  {"€10-€20", "€10 à €20"},
                  {"$10-20", "$10 à $20"},
                  {"US$5-10", "US$5 à US$10"},
                  {"CA$10-20", "CA$10 à CA$20"},
                  {"2024-03-15", "2024-03-15"},
              });
    // A space between an amount and its sign after it: no range rule applies.
    EXPECT_EQ(readHyphenRanges("10 € - 20 €"), "10 € - 20 €");
    // The en dash follows the same rule as the hyphen above. Such text keeps its dash, and the
    // amounts pass turns it into "10 euros – 20 euros".
    EXPECT_EQ(readDashRanges("10 € – 20 €"), "10 € – 20 €");
}

TEST(FrenchReadings, Fractions)
{
    // With true, a fraction is read as numerator "sur" denominator. Chains such as 12/5/2024 stay
    // whole, so a date is not cut into a fraction and a rest. Not every pair counts: 5/13 is read,
    // but 3/7, 2/2 and 0/0 stay. No space is added before a fraction sign, hence "1un" for 1½.
    expectAll([](const std::string& t) { return readFractions(t, true); }, "ratio",
              {
                  {"½", "un sur deux"},
                  {"1½", "1un sur deux"},
                  {"⅞ et 7/8", "sept sur huit et sept sur huit"},
                  {"1⁄2", "un sur deux"},
                  {"12/5/2024", "12/5/2024"},
                  {"1/2/3", "1/2/3"},
                  {"1234/5", "1234/5"},
                  {"3/7", "3/7"},
                  {"5/13", "cinq sur treize"},
                  {"40/70", "quarante sur soixante-dix"},
                  {"2/2", "2/2"},
                  {"0/0", "0/0"},
                  {"3 / 4", "trois sur quatre"},
              });
    // With false, the denominator becomes a word of its own, "demi" or "quart", or else an
    // ordinal, and it agrees in number with the numerator.
    expectAll([](const std::string& t) { return readFractions(t, false); }, "words",
              {
                  {"1/2", "un demi"},
                  {"3/4", "trois quarts"},
                  {"5/16", "cinq seizièmes"},
                  {"¼", "un quart"},
                  {"2/5", "deux cinquièmes"},
              });
    // The denominator comes first and the numerator second, so this is the word for 3/4.
    EXPECT_EQ(denominatorWord(4, 3), "quarts");
    EXPECT_EQ(denominatorWord(8, 1), "huitième");
    EXPECT_EQ(denominatorWord(8, 3), "huitièmes");
    // A numerator of 0 takes the plural form, as 2 and 3 do; 1 takes the singular.
    EXPECT_EQ(denominatorWord(2, 0), "demis");
    // "tiers" already ends in s and gets no second one.
    EXPECT_EQ(denominatorWord(3, 2), "tiers");
}

TEST(FrenchReadings, AmountsAndSymbols)
{
    // Amounts keep their digits and lose only the grouping: US$ 1,250.75 drops the comma and keeps
    // .75. A code after the number decides which dollar is meant, so "$15 USD" is American and "20
    // $ CAD" Canadian. An unknown code such as XYZ leaves the text alone. The currency word is
    // plural even after 1. Spaces are collapsed and trimmed even when there is no amount.
    expectAll(readAmountsAndSymbols, "readAmountsAndSymbols",
              {
                  {"R&D", "R et D"},
                  {"50%", "50 pour cent"},
                  {"a+b=c", "a plus b égal c"},
                  {"x*y #1", "x étoile y dièse 1"},
                  {"site point CA", "site point c a"},
                  {"pointca", "pointca"},
                  {"US$ 1,250.75", "1250.75 dollars américains"},
                  {"CA$12.50", "12.50 dollars canadiens"},
                  {"-5 $ CAD", "-5 dollars canadiens"},
                  {"20 $ CAD", "20 dollars canadiens"},
                  {"€10", "10 euros"},
                  {"10€.", "10 euros."},
                  {"12 EUR", "12 euros"},
                  {"12 XYZ", "12 XYZ"},
                  {"1 $", "1 dollars"},
                  {"12,50 $", "12,50 dollars"},
                  {"$15 USD", "15 dollars américains"},
                  {"1 000 CHF", "1000 francs suisses"},
                  // Read as groups of three from the last digits of the run.
                  {"1234 567 USD", "1234567 dollars américains"},
                  {"12345 EUR", "12345 euros"},
                  {"75¢", "75 centimes"},
                  {"£5", "5 livres"},
                  {"10 € – 20 €", "10 euros – 20 euros"},
                  {"  rien   ici  ", "rien ici"},
              });
    // The list below names Strip at each element because a range-for over a braced list cannot
    // deduce a type from bare inner braces.
    struct Strip {
        const char* amount;
        const char* expected;
    };
    // A lone comma is grouping when exactly three digits follow: 12,345 loses it, while 3,50 and
    // 1,2345 keep theirs. When two kinds of separator occur, the last one is the decimal mark, so
    // 1 234,56 loses only its space.
    for (const Strip& s : {Strip{"1 234,56", "1234,56"}, Strip{"1,234.56", "1234.56"}, Strip{"1.234.567", "1234567"},
                           Strip{"12,345", "12345"}, Strip{"3,50", "3,50"}, Strip{"1,2345", "1,2345"},
                           Strip{"1\xC2\xA0" "234", "1234"}})
        EXPECT_EQ(stripDigitGrouping(s.amount), s.expected) << s.amount;
}

TEST(FrenchReadings, DigitGroups)
{
    // A group must have exactly three digits, so "12 3456" is not joined. Plain, no-break and
    // narrow no-break spaces all separate groups. The literals are split after an escape because a
    // hexadecimal escape would otherwise swallow the digits that follow it.
    expectAll(joinDigitGroups, "joinDigitGroups",
              {
                  {"1 000 000", "1000000"},
                  {"1\xC2\xA0" "000\xC2\xA0" "000", "1000000"},
                  {"12 345,67", "12345,67"},
                  {"2 123 pommes", "2123 pommes"},
                  {"12 3456", "12 3456"},
                  {"1\xE2\x80\xAF" "000", "1000"},
              });
}

TEST(FrenchReadings, OrdinalsDecimalsAndNumberTokens)
{
    // Besides ordinals, this pass reads the remaining numbers. Digits touching letters are set
    // apart by spaces, but an underscore gets none. A letter straight after a decimal stops it
    // being read as one: 3,14a becomes two integers around the comma. A fraction of zero is
    // dropped, so 2.0 reads "deux".
    expectAll(readOrdinals, "readOrdinals",
              {
                  {"1er 1re 2e 2E", "premier premier deuxième deuxième"},
                  {"3ème 3eme 4 e", "troisième troisième quatrième"},
                  {"1ère", "un ère"},
                  {"3,14 et -2.5", "trois virgule quatorze et moins deux virgule cinq"},
                  {"3,14a", "trois,quatorze a"},
                  {"A2B COVID19 3D", "A deux B COVID dix-neuf trois D"},
                  {"A_1", "A_un"},
                  {"42 -7", "quarante-deux moins sept"},
                  {"T2x B52s", "T deux x B cinquante-deux s"},
                  {"version 2.0", "version deux"},
                  {"80e", "quatre-vingtième"},
                  // Digit runs beyond 64 bits are read digit by digit, never saturated.
                  {"99999999999999999999", "neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf neuf "
                                           "neuf neuf neuf neuf neuf neuf"},
              });
}

TEST(FrenchReadings, Punctuation)
{
    // Marks between digits stay attached, which protects 3.5 and 10:30. Repeated ! or ? shrink to
    // one, but three dots stay together, and the single ellipsis character becomes three dots.
    // Square and curly brackets become round ones.
    expectAll(spacePunctuation, "spacePunctuation",
              {
                  {"«Bonjour»", "\" Bonjour \""},
                  {"l’école", "l'école"},
                  {"Wow!!!", "Wow !"},
                  {"fin.", "fin ."},
                  {"3.5 et 10:30", "3.5 et 10:30"},
                  {"Text ... suite", "Text ... suite"},
                  {"Text… suite", "Text... suite"},
                  {"a[b]{c}", "a ( b ) ( c )"},
                  {"oui—non", "oui — non"},
                  {"quoi??", "quoi ?"},
                  {"a,b", "a , b"},
              });
}

TEST(FrenchReadings, RomanNumerals)
{
    // A numeral without an ordinal ending is read only after a capitalised word or a word such as
    // "chapitre" or "vol."; this is why "henri IV" stays and "Il C" is read. The capital must be
    // an ASCII letter, so II after Élisabeth stays. A lone X with an ordinal ending is left, and
    // so is MMMM. "Ier" needs "siècle" after it, as the comma case shows.
    expectAll(readRomanNumerals, "readRomanNumerals",
              {
                  {"XXe siècle", "vingtième siècle"},
                  {"XIXe", "dix-neuvième"},
                  {"XXIème", "vingt et unième"},
                  {"Xe", "Xe"},
                  {"aXIXe", "aXIXe"},
                  {"Ier siècle", "premier siècle"},
                  {"Ière", "premier"},
                  {"Ier,", "Ier,"},
                  {"Henri IV", "Henri quatre"},
                  {"henri IV", "henri IV"},
                  {"Il C", "Il cent"},
                  {"Louis XIV", "Louis quatorze"},
                  {"Jean-Paul II", "Jean-Paul deux"},
                  {"chapitre IV et Tome XII", "chapitre quatre et Tome douze"},
                  {"vol. III", "vol. trois"},
                  {"EPISODE V", "EPISODE cinq"},
                  {"Chapitre MMMM", "Chapitre MMMM"},
                  {"lire \xC3\x89lisabeth II", "lire \xC3\x89lisabeth II"},
                  {"voir \xC3\xA9pisode IV", "voir \xC3\xA9pisode IV"},
              });
}
