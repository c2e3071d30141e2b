// English numbers in ordinary sentences, read through the exported functions
// in every English name: signs, fractions written as one character, decades
// with an apostrophe, pairs of numbers with a slash, times with seconds and
// lists of numbers keep every number and its value, and no digit is left.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "../OrdinaryText.h"
#include "english_session.h"
#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace {

using english_session::kEnglishNames;

using lexon_ordinary_text::holdsInARow;
using lexon_ordinary_text::wordsOf;

struct Case {
  const char* text;
  const char* reading;  // words that stand in a row in the output
  const char* absent;   // a word that must not be among the output's words ("" for none)
};

class EnglishNumbersInText : public english_session::Session {
protected:
  // Each case's reading holds its words in a row in every English name,
  // without the absent word and with no digit left.
  template <size_t N>
  static void expectReadings(const Case (&cases)[N]) {
    for (const char* name : kEnglishNames) {
      for (const Case& c : cases) {
        const std::string out = normalized(c.text, name);
        SCOPED_TRACE(std::string(name) + ": " + c.text + " -> " + out);
        const std::vector<std::string> words = wordsOf(out);
        EXPECT_TRUE(holdsInARow(words, c.reading)) << c.reading;
        if (*c.absent) {
          for (const std::string& word : words) EXPECT_NE(word, c.absent);
        }
        for (char ch : out) EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(ch))) << "digit left over";
      }
    }
  }
};

TEST_F(EnglishNumbersInText, EveryNumberKeepsItsWordsAndValue) {
  const Case cases[] = {
      // Two numbers with a slash are read apart; the date and fraction passes keep theirs.
      {"We are open 24/7 now.", "We are open twenty four seven now", ""},
      {"a 50/50 chance", "a fifty fifty chance", ""},
      {"on 9/11", "on nine eleven", ""},
      {"6/15", "six fifteen", ""},
      {"Mix 1/16 cup.", "Mix one sixteen cup", ""},
      {"a 16:9 screen.", "a sixteen nine screen", ""},
      {"1/2/05", "January second five", ""},
      {"Mix 3/4 cup.", "Mix three quarters cup", ""},
      {"At 9:30 sharp.", "At nine thirty sharp", ""},
      // A decade with an apostrophe reads as the plain decade does.
      {"I loved the '90s music.", "loved the nineties music", "s"},
      {"I loved the 90s music.", "loved the nineties music", "s"},
      {"In the 1990's.", "In the nineteen nineties", "s"},
      {"In the 80's.", "In the eighties", "s"},
      {"In the '00s.", "In the two thousands", "s"},
      // A sign before a number is said; a dash between two numbers is a range.
      {"It was -5 °C there.", "It was minus five degrees celsius there", ""},
      {"It was \u221230 there.", "It was minus thirty there", ""},
      {"We are +5 now.", "We are plus five now", ""},
      {"It fell -3.5% today.", "It fell minus three point five percent today", ""},
      {"pages 10-20", "pages ten twenty", "minus"},
      {"+1 (212) 555-0100", "plus one two one two five five five zero one zero zero", "minus"},
      // A fraction written as one character, alone or after a whole number.
      {"Add \u00bd cup.", "Add one half cup", ""},
      {"Add 1\u00bd cups.", "Add one and one half cups", ""},
      {"Add 2 \u00be cups.", "Add two and three quarters cups", ""},
      {"\u00bc", "one quarter", ""},
      {"\u00be", "three quarters", ""},
      {"a\u2153b", "a one third b", ""},
      // Seconds after the minutes.
      {"The time was 10:30:45 today.", "The time was ten thirty and forty five seconds today", ""},
      {"At 9:00:01 AM.", "At nine and one second", ""},
      {"At 10:30:00.", "At ten thirty", "seconds"},
      // Numbers after a comma are numbers of their own.
      {"pages 12,13", "pages twelve thirteen", ""},
      {"1,2,3", "one two three", ""},
      {"It was 1,234 then.", "It was one thousand two hundred and thirty four then", ""},
      // A decimal without its leading zero.
      {"It rose .5 today.", "It rose point five today", ""},
      {"a .25 share.", "a point two five share", ""},
      // A number straight after an opening quotation mark.
      {"He said \"5 more\" twice.", "He said five more twice", ""},
      {"a \u201c$20\u201d bill", "a twenty dollars bill", ""},
      {"the \"'90s\" look", "the nineties look", ""},
      // The Parts' own readings stay.
      {"$5.50", "five point five dollars", ""},
      {"It was 5 °C.", "It was five degrees celsius", "minus"},
  };
  expectReadings(cases);
}

// Written forms whose number was lost or misread: a mark straight after a
// number closes it and no sign follows it; a dash after a number and a space
// is a range's; groups of three digits after a space keep the number whole;
// ellipses and every kind of quotation mark around a number; a country before
// a dollar sign; scale letters of either case; words joined to digits at the
// sentence's end.
TEST_F(EnglishNumbersInText, MarksAroundNumbersKeepTheirValue) {
  const Case cases[] = {
      {"The pipe is 5\"-6\" wide.", "The pipe is five six wide", "minus"},
      {"Boards of 2\"-4\"", "Boards of two four", "minus"},
      {"Children of ages 5 -10 may come.", "Children of ages five ten may come", "minus"},
      {"Children of ages 5 - 10 may come.", "Children of ages five ten may come", "minus"},
      {"It fell to -10 today.", "It fell to minus ten today", ""},
      {"She wrote 159 345 people.", "She wrote one hundred and fifty nine thousand three hundred and forty five people",
       ""},
      {"She wrote 159\u00a0345 people.",
       "She wrote one hundred and fifty nine thousand three hundred and forty five people", ""},
      {"She wrote 159\u202f345 people.",
       "She wrote one hundred and fifty nine thousand three hundred and forty five people", ""},
      {"We need 1 234 567 copies.",
       "We need one million two hundred and thirty four thousand five hundred and sixty seven copies", ""},
      // Not a grouped number: a list of hundreds, a first group after a year.
      {"Rooms 100 200 300 400 500 600 700 800 are free.", "Rooms one hundred two hundred three hundred", "thousand"},
      {"In 1999 345 people came.", "In nineteen ninety nine three hundred and forty five people came", "thousand"},
      {"We saw 358\u2026 there.", "We saw three hundred and fifty eight there", ""},
      {"\u00ab358\u00bb", "three hundred and fifty eight", ""},
      {"\u201e358\u201c", "three hundred and fifty eight", ""},
      {"'358'", "three hundred and fifty eight", ""},
      {"In the 90's\u2026", "In the nineties", ""},
      {"It cost 5\u00a2\u2026", "It cost five cents", ""},
      {"He is 5'10\" tall.", "He is five ten", ""},
      {"They said US$92 and left.", "ninety two dollars and left", ""},
      {"It was $5m.", "It was five million dollars", "m"},
      {"$35bn", "thirty five billion dollars", "bn"},
      {"$5k", "five thousand dollars", "k"},
      {"The box was 3x9.", "The box was three x nine", ""},
      {"Meet me at 10am.", "Meet me at ten am", ""},
      {"It went 48mph.", "It went forty eight mph", ""},
      {"Meet me at 5pm.", "Meet me at five pm", "picometers"},
      {"Meet me at 5 pm today.", "Meet me at five pm today", "picometers"},
      {"She flew the \u00abA380\u00bb.", "three hundred and eighty", ""},
      {"It was \"MP3\" audio.", "three audio", ""},
  };
  expectReadings(cases);
}

// Digits that no number pattern takes are read as numbers, never dropped; a
// date's first field begins a number, so a day-first date is no wrong date.
TEST_F(EnglishNumbersInText, DigitsNoPatternTakesAreReadNotDropped) {
  const Case cases[] = {
      {"Version v6.1 is out.", "Version v six point one is out", ""},
      {"The host 192.168.1.20 answers.",
       "The host one hundred and ninety two one hundred and sixty eight one twenty answers", ""},
      {"It was 13.04.2024 then.", "It was thirteen four two thousand and twenty four then", "March"},
      {"He said 68.4.210.195 and left.", "sixty eight four two hundred and ten one hundred and ninety five", "August"},
      {"A 40.8GB disk.", "forty point eight GB disk", ""},
      {"See v.2 now.", "See v two now", ""},
      {"Call 112/25/2020.", "one hundred and twelve twenty five two thousand and twenty", "December"},
      // A date that begins a number still reads as one.
      {"It was 1.4.2004 then.", "It was January fourth two thousand and four then", ""},
  };
  expectReadings(cases);
}

// The mid-sentence reading of a word joined to digits is also its reading at
// the sentence's end.
TEST_F(EnglishNumbersInText, WordsJoinedToDigitsReadAlikeAtTheEnd) {
  const char* const forms[] = {"3x9", "10am", "48mph", "MP3", "A380", "4K", "G7", "5pm"};
  const char* const ends[] = {".", "!", "?", ",", ";", ":", "\"", "\u2026"};
  for (const char* name : kEnglishNames) {
    for (const char* form : forms) {
      const std::vector<std::string> mid = wordsOf(normalized(std::string("It was ") + form + " today", name));
      const std::vector<std::string> expected(mid.begin(), mid.end() - 1);  // without "today"
      for (const char* end : ends) {
        const std::string text = std::string("It was ") + form + end;
        const std::string out = normalized(text, name);
        SCOPED_TRACE(std::string(name) + ": " + text + " -> " + out);
        EXPECT_EQ(wordsOf(out), expected);
      }
    }
  }
}

// A grouped number far past the patterns' bound on groups (38,000 groups of
// thousands) is read, every digit in its place, with or without the signs
// around it.
TEST_F(EnglishNumbersInText, GroupedNumberPastTheBoundKeepsEveryDigit) {
  constexpr size_t kGroups = 38000;
  std::string groups;
  for (size_t i = 0; i < kGroups; ++i) groups += ",000";
  const std::string texts[] = {"1" + groups, "$1" + groups + ".5%", "#1" + groups + "%", "1" + groups + ".5"};
#if defined(__SANITIZE_ADDRESS__)
  // The checked tree reads the two texts that differ most; the normal tree
  // reads all four.
  const std::string checked[] = {texts[0], texts[1]};
  for (const std::string& text : checked) {
#else
  for (const std::string& text : texts) {
#endif
    const std::string out = normalized(text, "en_us");
    SCOPED_TRACE(text.substr(0, 12) + "...");
    size_t zeros = 0, ones = 0;
    for (const std::string& word : wordsOf(out)) {
      zeros += word == "zero" ? 1 : 0;
      ones += word == "one" ? 1 : 0;
    }
    EXPECT_EQ(zeros, 3 * kGroups);
    EXPECT_EQ(ones, 1u);
    for (char ch : out) ASSERT_FALSE(std::isdigit(static_cast<unsigned char>(ch))) << "digit left over";
  }
}

// Long runs of numbers and separators are read without failing.
TEST_F(EnglishNumbersInText, LongRunsOfDigitsAndSeparatorsReadWithoutError) {
  const std::string units[] = {"1.000", "1,000", "1 ",   "1:",    "1/",   "1-",   "1,5",  "1.250,99",
                               "100 ",  "1\u00bd ", "'90s ", "-5 ", "+5 ", "12:30:45 ", "24/7 ", ".5 "};
  size_t turn = 0;
  for (const std::string& unit : units) {
    std::string text;
    while (text.size() < 10000) text += unit;
    ++turn;
    for (const char* name : kEnglishNames) {
#if defined(__SANITIZE_ADDRESS__)
      // The checked tree reads each run in one name, the names in turn.
      if (name != kEnglishNames[turn % std::size(kEnglishNames)]) continue;
#endif
      int err = -1;
      char* out = lexon_PhoneticizeUTF8(text.c_str(), name, &err);
      EXPECT_EQ(err, LEXON_OK) << name << ": runs of " << unit;
      EXPECT_NE(out, nullptr);
      lexon_Free(out);
    }
  }
}

}  // namespace
