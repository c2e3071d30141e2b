// Phonemes of parsed fragments: pass-through, dictionary readings, the
// part-of-speech choice, points, clitic prefixes, letter-to-sound and
// numbers, over the fixture resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HebrewPhonemes.h"
#include "HebrewTables.h"
#include "he_test_support.h"

using namespace lexon::he_il;
using namespace he_il_fixture;
using he_test::joined;
using he_test::words;

namespace {

const he_test::FixtureAnalyser& fixture() {
  static const he_test::FixtureAnalyser analyser;
  return analyser;
}

std::string phonemes(const std::vector<std::u16string>& tokens) { return joined(fixture().phonemes(tokens)); }
std::string F(unsigned n) { return joined(words(numberReading(n, false))); }
std::string M(unsigned n) { return joined(words(numberReading(n, true))); }

// Prefix rows by their number in the table (from 1).
std::u16string prefix(int row) { return tables::kCliticPrefixes[row - 1].from; }

const std::u16string kHe = u"\u05D4";     // he
const std::u16string kVav = u"\u05D5";    // vav
const std::u16string kBet = u"\u05D1";    // bet
const std::u16string kGimel = u"\u05D2";  // gimel
const std::u16string kDalet = u"\u05D3";  // dalet
const std::u16string kAlef = u"\u05D0";   // alef

}  // namespace

TEST(HebrewTables, HoldTheLettersOfTheDesign) {
  // A few rows checked by code point.
  EXPECT_EQ(std::u16string(tables::kCliticPrefixes[0].from), u"\u05D4");
  EXPECT_EQ(std::u16string(tables::kCliticPrefixes[0].to), u"ha#");
  EXPECT_EQ(std::u16string(tables::kCliticPrefixes[23].from), u"\u05D5\u05DB\u05E9");
  EXPECT_EQ(std::u16string(tables::kCliticPrefixes[23].to), u"vek#Se#");
  EXPECT_EQ(std::u16string(tables::kCliticPrefixes[24].to), u"ve#Se#le#");
  EXPECT_EQ(std::u16string(tables::kLetterTransliteration[2].from), u"\u05D2'");
  EXPECT_EQ(std::u16string(tables::kLetterTransliteration[2].to), u"J");
  EXPECT_EQ(std::u16string(tables::kLetterTransliteration[29].from), u"\u05E9");
  EXPECT_EQ(std::u16string(tables::kLetterTransliteration[29].to), u"e");
  EXPECT_EQ(std::u16string(tables::kReverseTransliteration[19].to), u"\u05E6'");
  EXPECT_EQ(std::u16string(tables::kFinalForms[4].to), u"\u05E5");
  EXPECT_EQ(std::u16string(tables::kIpaTable[2].to), u"\u0294");
  EXPECT_EQ(std::u16string(tables::kIpaTable[9].to), u"d\u0292");
  EXPECT_EQ(std::u16string(tables::kMonthReadings[2]), u"'le.merM");
  EXPECT_EQ(tables::kPointVowels[0x05B9 - 0x05B1], u'o');
  EXPECT_EQ(tables::kPointVowels[0x05B8 - 0x05B1], u' ');
}

TEST(HebrewPhonemisation, WordPassCases) {
  struct Case {
    std::vector<std::u16string> tokens;
    std::string expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{u""}, ""},  // one empty item
      {{u","}, ","},
      {{u"..."}, "..."},
      {{u"\""}, "\""},
      {{u" "}, " "},
      {{u"a,"}, ".a"},  // a letter makes it a word
      {{kShalom}, kShalomReading},
      {{kShalom, u",", kOlam}, std::string(kShalomReading) + "|,|" + kOlamReading},
      {{kToda}, "to.da|ra.ba"},
      {{u"test"}, ".test"},
      // Several readings: the tagger's choice, else the first reading.
      {{kSefer}, kSeferNoun},
      {{kHu, kSefer}, std::string(kHuReading) + "|" + kSeferVerb},
      {{kKelev}, kKelevVerb},
      // Points: the reading that agrees with them; an absent key gives nothing.
      {{u"\u05E1\u05B5\u05E4\u05B6\u05E8"}, kSeferNoun},
      {{u"\u05E1\u05B8\u05E4\u05B7\u05E8"}, kSeferVerb},
      {{u"\u05E1\u05B8\u05E4\u05B7\u05E8", kHu}, std::string(kSeferVerb) + "|" + kHuReading},
      {{u"te\u05B5st"}, ""},                 // "test" is a key, its letters alone are not
      {{kGimel + u"\u05B7" + kDalet}, "gd"},  // absent key: letter-to-sound
      // Clitic prefixes: "#." collapses; NN before NNT; else the first reading.
      {{kHe + kBayit}, "ha.ba#yit"},
      {{prefix(3) + kShalom}, "be#Sa.lom"},
      {{kHe + kKelev}, std::string("ha#") + kKelevVerb},
      {{kVav + kShalom}, "ve#Sa.lom"},
      {{prefix(24) + kShalom}, "vek#Se#Sa.lom"},  // "ו" was tried first and led nowhere
      {{prefix(25) + kShalom}, "ve#Se#le#Sa.lom"},
      // Letter-to-sound: Latin words one item from "#" or "."; Hebrew words
      // through their Latin letters.
      {{u"data"}, "#da.ta"},
      {{u"jay"}, ".Jay"},
      {{kAlef + kBet + kAlef}, "a.ba"},
      {{kAlef + u"\"" + kBet + kAlef}, "a.ba"},
      {{u"a" + kBet}, ".a"},  // mean 793: Latin, and the bet's bytes have no letter
      // Digits wait for the number pass.
      {{u"2023"}, F(2023)},
      {{u"12/05/2023"}, M(12) + "|le.may|" + F(2023)},
      {{kBet + u"-10"}, "ma.kaf|" + F(10)},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& t : c.tokens) name += StringUtils::wstring_to_stringUTF8(t) + " ";
    EXPECT_EQ(phonemes(c.tokens), c.expected) << name;
  }
  EXPECT_EQ(fixture().phonemes({u""}).size(), 1u);
  EXPECT_TRUE(fixture().phonemes({}).empty());
}

TEST(HebrewPhonemisation, TagsFollowTokenPositionsAndPlaceholdersAreOurOwn) {
  // A token with a space shifts the tags of the words after it: the tagger
  // sees "hwa" one place earlier than the word list says.
  EXPECT_EQ(phonemes({kHu, kSefer}), std::string(kHuReading) + "|" + kSeferVerb);
  EXPECT_EQ(phonemes({u"x y", kHu, kSefer}).substr(0, 1), "#");
  EXPECT_NE(phonemes({u"x y", kHu, kSefer}).find(kSeferNoun), std::string::npos);
  // An input token that looks like a placeholder is read as a number, never
  // replaced by a dictionary reading.
  const std::string out = phonemes({kSefer, u"replace_me0"});
  EXPECT_EQ(out.find(kSeferNoun), out.rfind(kSeferNoun));
}

TEST(HebrewNikud, TransliterationCandidatesAndDiacritics) {
  const std::u16string shinLamedVavFinalMem = u"\u05E9\u05DC\u05D5\u05DD";
  EXPECT_EQ(transliterate2(shinLamedVavFinalMem), u"elwm");
  EXPECT_EQ(transliterate2(u"\u05D2'\u05D6'"), u"JZ");
  EXPECT_EQ(transliterate2(u"shlm"), u"\u05E1\u05D4\u05DC\u05DD");
  EXPECT_EQ(transliterate2(u"Z"), u"Z");
  EXPECT_EQ(transliterate2(u""), u"");

  std::vector<std::u16string> candidates;
  transliterate_nikud(u"\u05D9", candidates);
  EXPECT_EQ(candidates, (std::vector<std::u16string>{u"y", u"i", u""}));
  candidates.clear();
  transliterate_nikud(u"x", candidates);
  EXPECT_TRUE(candidates.empty());
  transliterate_nikud(u"\uFB2C", candidates);
  EXPECT_EQ(candidates, (std::vector<std::u16string>{u"S"}));

  const MainDict& dict = *fixture().analyser().MainDictionary();
  struct Case {
    std::u16string word;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"\u05E1\u05B5\u05E4\u05B6\u05E8", u"se.fer"},
      {u"\u05E1\u05B8\u05E4\u05B7\u05E8", u"sa.far"},
      {u"\u05E1\u05E4\u05E8", u"se.fer"},               // no mark: the first reading
      {u"\u05E1\u05B4\u05E4\u05B4\u05E8", u"se.fer"},   // no hit: the first reading
      {u"\u05B7\u05E1\u05E4\u05E8", u"se.fer"},         // a leading point has no letter
      {u"\u05D2\u05B7\u05D3", u""},                     // letters not a key
      // bet, dagesh, patah: one group read "ba" or "va", which only the
      // second reading holds; patah before dagesh reads no vowel.
      {u"\u05D1\u05BC\u05B7\u05D9\u05EA", u".ba#yit"},
      {u"\u05D1\u05B7\u05BC\u05D9\u05EA", u"bet"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(handle_diacritics(dict, c.word), c.expected) << StringUtils::wstring_to_stringUTF8(c.word);
}

TEST(HebrewDictionaryView, IteratesEntriesAndReadsPastTheEndAsEmpty) {
  const MainDict& dict = *fixture().analyser().MainDictionary();
  const auto* node = dict.Lookup(kSefer);
  ASSERT_NE(node, nullptr);
  std::vector<std::u16string> seen;
  for (auto it = dict.begin(node); it != dict.end(node); ++it) {
    const MainDict::const_value v = *it;
    seen.push_back(v.pos + u":" + v.phonemes);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"NN:se.fer", u"VB:sa.far"}));
  const MainDict::const_value past = *dict.end(node);
  EXPECT_EQ(past.status, 0);
  EXPECT_TRUE(past.pos.empty());
  EXPECT_TRUE(past.phonemes.empty());
  EXPECT_EQ(dict.Lookup(u""), nullptr);
}
