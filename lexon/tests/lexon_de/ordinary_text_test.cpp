// Numbers, dates, times, money and percentages as German newspapers write
// them, through lexon_NormalizeUTF8 in "de" and "de_ipa": each must be read
// with its value, no part of it lost, doubled or left in digits or signs.
#include <algorithm>
#include <string>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using namespace lexon_ordinary_text;

class GermanOrdinaryText : public Session {
protected:
  static void SetUpTestSuite() { start("de", {"de", "de_ipa"}); }
};

TEST_F(GermanOrdinaryText, NumbersDatesAndTimesAreReadWithTheirValue) {
  struct Case {
    const char* text;
    const char* reading;      // these words, in a row
    const char* once = "";    // a word the output holds exactly once
  };
  const Case cases[] = {
      {"10.000 Menschen kamen.", "zehntausend Menschen kamen"},
      {"1.234.567 Einwohner", "eine Million zweihundertvierunddreißigtausendfünfhundertsiebenundsechzig Einwohner"},
      {"Der Preis ist 1.250,99 Euro.", "ist eintausendzweihundertfünfzig Komma neun neun Euro"},
      {"Er kam am 24.12.2023.", "am vierundzwanzigsten Dezember zweitausenddreiundzwanzig"},
      {"Der 1.2.2020 war kalt.", "Der erste Februar zweitausendzwanzig war"},
      {"Um 20.15 Uhr.", "Um zwanzig Uhr fünfzehn", "Uhr"},
      {"Um 10:30 Uhr.", "Um zehn Uhr dreißig", "Uhr"},
      {"Um 12:00 Uhr.", "Um zwölf Uhr", "Uhr"},
      {"Um 14:30 Uhr.", "Um zwei Uhr dreißig", "Uhr"},
      {"Es kostet 5,50 €.", "kostet fünf Komma fünf euros"},
      {"Es kostet 5,50€.", "kostet fünf Komma fünf euros"},
      {"Es kostet 15 €.", "kostet fünfzehn euros"},
      {"Das sind 50 %.", "sind fünfzig Prozent"},
      {"Das sind 50%.", "sind fünfzig Prozent"},
      {"Es steht 3:1.", "steht drei zu eins"},
      {"Nimm 1/2 Tasse.", "Nimm ein halb Tasse"},
      {"Nimm 3/4 Tasse.", "Nimm drei Viertel Tasse"},
      {"Nimm 3/10 Tasse.", "Nimm drei Zehntel Tasse"},
      {"Nimm 5/12 Tasse.", "Nimm fünf zwölf Tasse"},  // no fraction word: the two numbers
  };
  for (const char* language : {"de", "de_ipa"}) {
    for (const Case& c : cases) {
      const std::string out = normalized(c.text, language);
      const std::string context = readingContext(language, c.text, out);
      const std::vector<std::string> words = expectReadsInARow(out, c.reading, context);
      if (*c.once) {
        EXPECT_EQ(std::count(words.begin(), words.end(), std::string(c.once)), 1) << context;
      }
      EXPECT_EQ(out.find_first_of("0123456789%/:"), std::string::npos) << context;
      EXPECT_EQ(out.find("€"), std::string::npos) << context;
    }
  }
}

}  // namespace
