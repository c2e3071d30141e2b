// Numbers, dates, times, money and percentages as German newspapers write
// them, through lexon_NormalizeUTF8 in "de" and "de_ipa": each must be read
// with its value, no part of it lost, doubled or left in digits or signs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_folder.h"
#include "lexon.h"

namespace {

class GermanOrdinaryText : public testing::Test {
protected:
  static void SetUpTestSuite() {
    resources_ = new lexon_fixtures::FixtureFolder({"de"});
    lexon_Finalize();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    const std::string dataPath = resources_->string();
    options.dataPath = dataPath.c_str();
    lexon_InitializeEx(&options);
    lexon_EnableLanguage("de");
    lexon_EnableLanguage("de_ipa");
  }
  static void TearDownTestSuite() {
    lexon_Finalize();
    delete resources_;
    resources_ = nullptr;
  }

  static std::string normalized(const char* text, const char* language) {
    int err = -1;
    char* out = lexon_NormalizeUTF8(text, language, &err);
    std::string result = out ? out : "<null>";
    lexon_Free(out);
    EXPECT_EQ(err, LEXON_OK) << language << " " << text;
    return result;
  }

  static lexon_fixtures::FixtureFolder* resources_;
};

lexon_fixtures::FixtureFolder* GermanOrdinaryText::resources_ = nullptr;

// The words of a normalised text; the pause commas are no words.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    if (word != ",") words.push_back(word);
  return words;
}

// How many words stand right after the same word.
size_t doubled(const std::vector<std::string>& words) {
  size_t count = 0;
  for (size_t i = 1; i < words.size(); ++i) count += words[i] == words[i - 1] ? 1 : 0;
  return count;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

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
      const std::vector<std::string> words = wordsOf(out);
      const std::string context = std::string(language) + " \"" + c.text + "\" -> \"" + out + "\"";
      EXPECT_NE((" " + joined(words) + " ").find(std::string(" ") + c.reading + " "), std::string::npos) << context;
      // Repeated only where the reading repeats a word ("neun neun" of ,99)
      EXPECT_EQ(doubled(words), doubled(wordsOf(c.reading))) << context;
      if (*c.once) {
        EXPECT_EQ(std::count(words.begin(), words.end(), std::string(c.once)), 1) << context;
      }
      EXPECT_EQ(out.find_first_of("0123456789%/:"), std::string::npos) << context;
      EXPECT_EQ(out.find("€"), std::string::npos) << context;
    }
  }
}

}  // namespace
