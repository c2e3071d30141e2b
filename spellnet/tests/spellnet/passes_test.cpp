// French normaliser passes: character clean-up, abbreviations, acronyms and
// letter names, web addresses, units and the small callbacks.
#include <gtest/gtest.h>

#include <string>

#include "FrenchPasses.h"

using namespace spellnet;

namespace {

// The tables here feed one pass at a time, so an expected string shows that pass's raw output,
// stray blanks included, and not the finished normalisation. Passes that share the
// string-to-string signature go through one helper; the callbacks that take a regex match get one
// built by hand.
struct Case {
    std::string input;
    std::string expected;
};

// The pass comes as a plain function pointer, and its name is given separately so that a failure
// tells which table it came from.
void expectAll(std::string (*pass)(const std::string&), const char* name, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(pass(c.input), c.expected) << name << ": " << c.input;
}

}  // namespace

TEST(FrenchPasses, NormalizeCharacters)
{
    // Accents are written as UTF-8 bytes because the comparison is bytewise: e plus U+0301 must
    // come out as the single character U+00E9. A literal is split after an escape when the next
    // letter, like the c of "cinq", would be taken as another hex digit.
    expectAll(normalizeCharacters, "normalizeCharacters",
              {
                  {"caf" "e\xCC\x81", "caf\xC3\xA9"},
                  {" un\tdeux\ntrois\xC2\xA0quatre\xE2\x80\xAF" "cinq  ", "un deux trois quatre cinq"},
                  {"\xC5\x93uvre \xC5\x92 \xC3\xA6 \xC3\x86", "oeuvre OE ae AE"},
                  {"", ""},
              });
}

TEST(FrenchPasses, FilterCharacters)
{
    // The result is framed by "_" even for empty input, and a mark at the end merges with the
    // closing one. A hyphen survives only between letters; standing alone it becomes a boundary,
    // and at a word's edge it goes.
    expectAll(filterCharacters, "filterCharacters",
              {
                  {"bonjour, monde!", "_ bonjour _ monde _"},
                  {"aujourd'hui peut-\xC3\xAAtre", "_ aujourd'hui peut-\xC3\xAAtre _"},
                  {"a - b", "_ a _ b _"},
                  {"prix 5 \xE2\x82\xAC \xC3\xA9t\xC3\xA9", "_ prix 5 \xE2\x82\xAC \xC3\xA9t\xC3\xA9 _"},
                  {"?!;:", "_  _"},
                  {"", "_  _"},
                  {"-a b-", "_ a b _"},
                  {"x (y) z", "_ x _ y _ z _"},
              });
}

TEST(FrenchPasses, ExpandAbbreviations)
{
    // Matching is case-sensitive and starts at a word's edge, so "aM." stays. "M." needs its point
    // while "Mme" must not have one, and "qq ch" and "qq'un" have to win over the bare "qq". The
    // blank after "et cetera" is part of the replacement.
    expectAll(expandAbbreviations, "expandAbbreviations",
              {
                  {"M. Dupont", "Monsieur Dupont"},
                  {"Mme. Roy", "Mme. Roy"},
                  {"Mme Roy", "Madame Roy"},
                  {"St-J\xC3\xA9r\xC3\xB4me", "Saint-J\xC3\xA9r\xC3\xB4me"},
                  {"Stade", "Stade"},
                  {"qq ch et qq'un et qq", "quelque chose et quelqu'un et quelque"},
                  {"mme MME", "mme MME"},
                  {"aM. x", "aM. x"},
                  {"pommes etc.", "pommes et cetera "},
                  {"Ste-Anne et Dr. House", "Sainte-Anne et Docteur House"},
                  {"J.-C.", "J\xC3\xA9sus Christ "},
              });
}

TEST(FrenchPasses, AcronymsThenLetterNames)
{
    // An acronym must be a whole word: a hyphen ends it, but a further letter, even an accented
    // one as in "éRAMQ", prevents the match.
    expectAll(spellAcronyms, "spellAcronyms",
              {
                  {"la RAMQ", "la R A M Q"},
                  {"RAMQ-Qu\xC3\xA9" "bec RAMQS XRAMQ", "R A M Q-Qu\xC3\xA9" "bec RAMQS XRAMQ"},
                  {"9-1-1 ou 911", "9 1 1 ou 9 1 1"},
                  {"FAQ faq Faq", "F A Q f a q Faq"},
                  {"\xC3\xA9RAMQ", "\xC3\xA9RAMQ"},
              });
    // Lower-case "a" and "y" are French words and stay, while capital "Y" becomes "i grec".
    // Letters next to an apostrophe, a hyphen or an accented letter aren't alone.
    expectAll(nameSingleLetters, "nameSingleLetters",
              {
                  {"R A M Q", "\xC3\xA8r a \xC3\xA8m ku"},
                  {"il y a", "il y a"},
                  {"A et Y et B", "a et i grec et b\xC3\xA9"},
                  {"l'\xC3\xA9" "cole c-\xC3\xA0-d", "l'\xC3\xA9" "cole c-\xC3\xA0-d"},
                  {"\xC3\xA9x x\xC3\xA9", "\xC3\xA9x x\xC3\xA9"},
                  {"w", "double v\xC3\xA9"},
              });
    // Spelling has to come first, since it makes the lone letters that the naming pass looks for.
    EXPECT_EQ(nameSingleLetters(spellAcronyms("RAMQ")), "\xC3\xA8r a \xC3\xA8m ku");
    Match twoLetters;
    twoLetters.start = 0;
    twoLetters.end = 2;
    // Groups are byte ranges into the subject text. This one spans two letters, which have no
    // name, so the callback must hand them back unchanged.
    twoLetters.groups = {{0, 2}};
    EXPECT_EQ(nameLetter(twoLetters, "ab"), "ab");
}

TEST(FrenchPasses, WebAddresses)
{
    // Symbols are read only inside something recognised as an address or handle, so "100% a=b&c"
    // and the dotless "x@y" stay. Closing punctuation is left outside the address, and a
    // lower-case scheme is spelled out where "HTTP" is kept.
    expectAll(readWebAddresses, "readWebAddresses",
              {
                  {"prenom.nom@domaine.fr", "prenom point nom arobase domaine point fr"},
                  // A one-letter local part is no e-mail address; the domain is still a web address.
                  {"a@b.fr", "a@b point fr"},
                  {"Voir https://www.exemple.fr.", "Voir h t t p s deux points slash slash double v double v "
                                                   "double v point exemple point fr."},
                  {"site.com/a/b,.", "site point com slash a slash b,."},
                  {"HTTP://X.COM", "HTTP deux points slash slash X point COM"},
                  {"@jean_d suit", "arobase jean tiret bas d suit"},
                  {"x@y", "x@y"},
                  {"100% a=b&c", "100% a=b&c"},
              });
    // Called directly, the helper replaces each symbol without asking whether the text is an
    // address.
    EXPECT_EQ(spellAddressSymbols("a-b_c/d:e=f&g+h#i?j"),
              "a tiret b tiret bas c slash d deux points e \xC3\xA9gal f et g plus h di\xC3\xA8se i point "
              "d'interrogation j");
}

TEST(FrenchPasses, Units)
{
    // A unit must end where its word ends, or "5 mots" would start with metres, and the longer
    // "KM/H" and "m²" must win over "km" and "m". The plural is used even after 1.
    expectAll(readUnits, "readUnits",
              {
                  {"5km", "5 kilom\xC3\xA8tres"},
                  {"100 KM/H", "100 kilom\xC3\xA8tres-heure"},
                  {"20\xC2\xB0" "C", "20 degr\xC3\xA9s Celsius"},
                  {"2,5 kg", "2,5 kilogrammes"},
                  {"3 m\xC2\xB2", "3 m\xC3\xA8tres carr\xC3\xA9s"},
                  {"1 g", "1 grammes"},
                  {"10 m.", "10 m\xC3\xA8tres."},
                  {"5 mots", "5 mots"},
                  {"5 M", "5 m\xC3\xA8tres"},
                  {"(3 cm)", "(3 centim\xC3\xA8tres)"},
              });
}

TEST(FrenchPasses, EscapeRegexAndMarkSpacing)
{
    // The slash is escaped too, but the hyphen isn't, so the result is meant for use outside a
    // character class.
    EXPECT_EQ(escapeRegex("km/h"), "km\\/h");
    EXPECT_EQ(escapeRegex("a-b"), "a-b");
    EXPECT_EQ(escapeRegex("$()*+./?[\\]^{|}"), "\\$\\(\\)\\*\\+\\.\\/\\?\\[\\\\\\]\\^\\{\\|\\}");
    // The match covers only the "!", and each callback returns just the replacement for it, which
    // is why "x" is absent from both results.
    Match m;
    m.start = 0;
    m.end = 1;
    m.groups = {{0, 1}};
    EXPECT_EQ(spaceAfterMark(m, "!x"), "! ");
    EXPECT_EQ(spaceBeforeMark(m, "!x"), " !");
}
