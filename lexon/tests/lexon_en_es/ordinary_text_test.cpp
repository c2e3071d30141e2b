// Times, dates, units and numbers as ordinary English and Spanish text writes
// them, read through the exported functions in every name of each language:
// the words that must be there are, the ones said twice or a unit or value
// misread as are not, and no digit is left over.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace {

struct Case {
  std::string text;
  std::vector<std::string> present;  // whole words, in this order, next to each other
  std::vector<std::string> absent;   // whole words or phrases that must not appear
};

// Padded with spaces, so that " word " finds whole words only.
std::string padded(const std::string& text) { return " " + text + " "; }

class OrdinaryText : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new lexon_fixtures::ScratchDir();
    lexon_fixtures::en_es::writeAll(dir_->path());
  }
  static void TearDownTestSuite() { delete dir_; }

  void SetUp() override {
    folder_ = dir_->path().string();
    lexon_InitOptions options{};
    options.dataPath = folder_.c_str();
    lexon_InitializeEx(&options);
  }
  void TearDown() override { lexon_Finalize(); }

  static void expectRead(const std::vector<const char*>& names, const std::vector<Case>& cases) {
    for (const char* name : names) lexon_EnableLanguage(name);
    for (const char* name : names) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name) + ": " + c.text);
        int err = -1;
        char* normalized = lexon_NormalizeUTF8(c.text.c_str(), name, &err);
        ASSERT_NE(normalized, nullptr);
        EXPECT_EQ(err, 0);
        const std::string out = normalized;
        lexon_Free(normalized);
        SCOPED_TRACE("read as: " + out);
        for (const std::string& phrase : c.present) EXPECT_NE(padded(out).find(padded(phrase)), std::string::npos) << phrase;
        for (const std::string& word : c.absent) EXPECT_EQ(padded(out).find(padded(word)), std::string::npos) << word;
        for (char ch : out) EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(ch))) << "digit left over";
        // The letter-to-sound stage reads the same text.
        err = -1;
        char* phonemes = lexon_PhoneticizeUTF8(c.text.c_str(), name, &err);
        ASSERT_NE(phonemes, nullptr);
        EXPECT_EQ(err, 0);
        lexon_Free(phonemes);
      }
    }
  }

  static lexon_fixtures::ScratchDir* dir_;
  std::string folder_;
};

lexon_fixtures::ScratchDir* OrdinaryText::dir_ = nullptr;

TEST_F(OrdinaryText, SpanishTimesDatesUnitsAndSumsReadOnceWithTheirWords) {
  expectRead({"es_us", "es_us_ipa"},
             {
                 // The article written before a time or a date is the reading's own.
                 {"Nos vemos a las 10:30.", {"Nos vemos a las diez y treinta"}, {"las las"}},
                 {"Es la 1:15.", {"Es la una y quince"}, {"la la"}},
                 {"Desde las 9:00 hasta las 10:30.",
                  {"Desde las nueve y cero hasta las diez y treinta"},
                  {"las las"}},
                 {"Son 10:30", {"Son las diez y treinta"}, {}},
                 {"Llegó el 25/12/2023.", {"Llegó el veinticinco de diciembre de"}, {"el el"}},
                 {"del 5/dic.", {"del cinco de diciembre"}, {"el"}},
                 {"al 5/dic.", {"al cinco de diciembre"}, {"el"}},
                 // The prefix keeps its stress mark only where the word takes it.
                 {"Compré 5 kg de papas.", {"Compré cinco kilogramos de papas"}, {"kilógramos"}},
                 {"5 mg", {"cinco miligramos"}, {"milígramos"}},
                 {"5 ml", {"cinco mililitros"}, {"milílitros"}},
                 {"5 kW", {"cinco kilovatios"}, {"kilóvatios"}},
                 {"5 km", {"cinco kilómetros"}, {}},
                 {"5 mm", {"cinco milímetros"}, {}},
                 // A sign after a space, as one straight after the amount.
                 {"Cuesta 15 €.", {"Cuesta quince euros"}, {}},
                 {"Cuesta 15€.", {"Cuesta quince euros"}, {}},
             });
}

TEST_F(OrdinaryText, EnglishDatesDecadesAndFractionsKeepTheirValue) {
  expectRead({"en_us", "en_us_ipa", "en_uk", "en_uk_ipa"},
             {
                 // A day with an ordinal ending after a month is a date.
                 {"On Dec. 25th, 2023.", {"On December twenty fifth"}, {"Dec"}},
                 {"Jan. 5th", {"January fifth"}, {"Jan", "fifth fifth"}},
                 // A number ending in 0 with an "s" straight after it is a decade.
                 {"In the 1990s.", {"In the nineteen nineties"}, {"seconds", "s", "one thousand"}},
                 {"The 80s were fun.", {"The eighties were fun"}, {"seconds", "s", "eighty"}},
                 {"Wait 30 s.", {"Wait thirty seconds"}, {}},
                 // A simple fraction keeps its value.
                 {"Mix 3/4 cup flour.", {"Mix three quarters cup flour"}, {"Mix cup"}},
                 {"about 1/2 cup", {"about one half cup"}, {"about cup"}},
                 {"add 2/3 cup", {"add two thirds cup"}, {"add cup"}},
             });
}

}  // namespace
