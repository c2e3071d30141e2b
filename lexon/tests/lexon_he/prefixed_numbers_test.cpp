// A one-letter prefix written before a number, with a hyphen or without one,
// through liblexon's C interface in both Hebrew names (the rule-based engine
// serves "he_il_ipa" too when the resources hold no neural phonetizer): the
// prefix is read as the prefix, never spelled out as its letter's name, and
// the number keeps its whole reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSentence.h"
#include "he_il_fixture.h"
#include "lexon.h"
#include "lexon_fixtures.h"

namespace {

std::string phoneticize(const std::string& text, const char* language) {
  int err = -1;
  char* out = lexon_PhoneticizeUTF8(text.c_str(), language, &err);
  EXPECT_EQ(err, LEXON_OK) << language << " " << text;
  const std::string result = out ? out : "<null>";
  lexon_Free(out);
  return result;
}

class HebrewPrefixedNumbers : public testing::Test {
protected:
  void SetUp() override {
    he_il_fixture::write(dir_.path());
    lexon_Finalize();
    lexon_InitOptions options{};
    path_ = dir_.path().string();
    options.dataPath = path_.c_str();
    lexon_InitializeEx(&options);
    testing::internal::CaptureStderr();  // the engines' loading lines
    lexon_EnableLanguage("he_il");
    lexon_EnableLanguage("he_il_ipa");
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override { lexon_Finalize(); }

private:
  lexon_fixtures::ScratchDir dir_;
  std::string path_;
};

TEST_F(HebrewPrefixedNumbers, ThePrefixIsReadAsThePrefixAndTheNumberWhole) {
  struct Case {
    std::string text;
    std::string number;     // read as when it stands alone
    std::string prefix;     // in the internal alphabet
    std::string prefixIpa;
  };
  const std::string nolad = "\u05E0\u05D5\u05DC\u05D3";  // "was born"
  const Case cases[] = {
      {"\u05D1-2023 " + nolad + ".", "2023", "be", "be"},
      {"\u05D1" "2023", "2023", "be", "be"},
      {"\u05D1-10:30", "10:30", "be", "be"},
      {"\u05D4-5", "5", "ha", "ha"},
      {"\u05D5-12", "12", "ve", "ve"},
      {"\u05DB-20", "20", "ke", "ke"},
      {"\u05DC" "1990", "1990", "le", "le"},
      {"\u05DE-3", "3", "me", "me"},
      {"\u05E9-8", "8", "Se", "\u0283e"},
  };
  for (const char* language : {"he_il", "he_il_ipa"}) {
    const bool ipa = std::string(language) == "he_il_ipa";
    for (const Case& c : cases) {
      const std::string got = phoneticize(c.text, language);
      const std::string number = phoneticize(c.number, language);
      ASSERT_FALSE(number.empty()) << language << " " << c.number;
      const std::string expected = (ipa ? c.prefixIpa : c.prefix) + " " + number;
      EXPECT_EQ(got.substr(0, expected.size()), expected) << language << " " << c.text << " -> " << got;
      EXPECT_TRUE(got.size() == expected.size() || got[expected.size()] == ' ')
          << language << " " << c.text << " -> " << got;
      EXPECT_EQ(got.find_first_of("0123456789"), std::string::npos) << language << " " << c.text << " -> " << got;
    }
  }
}

// Only a prefix letter before a number is kept: a lone letter anywhere else
// is still spelled out by its name, and a number alone reads as before.
TEST_F(HebrewPrefixedNumbers, ALoneLetterWithoutANumberIsStillNamed) {
  const std::string bet = "\u05D1", shalom = he_il_fixture::kShalomReading;
  const std::string named = phoneticize("\u05E9\u05DC\u05D5\u05DD " + bet + " \u05E9\u05DC\u05D5\u05DD", "he_il");
  EXPECT_EQ(named, shalom + " " + he_il_fixture::kBayitConstruct + " " + shalom);
  // A bet before a word, not a number, is the letter's name as before.
  EXPECT_EQ(phoneticize(bet + "-\u05E9\u05DC\u05D5\u05DD", "he_il"),
            std::string(he_il_fixture::kBayitConstruct) + " " + shalom);
}

// The normaliser keeps the prefix letter as a token of its own before the
// number; only the prefix letters are kept, and only before a digit.
TEST(HebrewPrefixNormaliser, KeepsAPrefixLetterBeforeANumber) {
  using Tokens = std::vector<std::u16string>;
  struct Case {
    std::u16string input;
    Tokens expected;
  };
  const Case cases[] = {
      {u"\u05D1-2023", {u"\u05D1", u"2023"}},
      {u"\u05D1" u"2023", {u"\u05D1", u"2023"}},
      {u"\u05E9-10:30", {u"\u05E9", u"10:30"}},
      {u"\u05D2-5", {u"גימל", u"5"}},                       // gimel is no prefix: named
      {u"\u05D1 \u05D2\u05D3", {u"\u05D1\u05B5\u05D9\u05EA", u"\u05D2\u05D3"}},  // no number: named
  };
  for (const Case& c : cases) {
    lexon::he_il::CSentenceFragment fragment(c.input, u'H');
    lexon::he_il::parser4(fragment);
    Tokens got;
    for (const auto& token : fragment.Tokens()) got.push_back(token.Text());
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
