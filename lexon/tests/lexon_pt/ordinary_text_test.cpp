// Numbers, clock times and measurements as Brazilian newspapers write them,
// through lexon_NormalizeUTF8 in "pt_br" and "pt_br_ipa": each must be read
// with its value, no part of it lost, doubled or left in digits or signs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_folder.h"
#include "lexon.h"

namespace {

class PortugueseOrdinaryText : public testing::Test {
protected:
  static void SetUpTestSuite() {
    resources_ = new lexon_fixtures::FixtureFolder({"pt_br"});
    lexon_Finalize();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    const std::string dataPath = resources_->string();
    options.dataPath = dataPath.c_str();
    lexon_InitializeEx(&options);
    lexon_EnableLanguage("pt_br");
    lexon_EnableLanguage("pt_br_ipa");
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

lexon_fixtures::FixtureFolder* PortugueseOrdinaryText::resources_ = nullptr;

// The words of a normalised text, without the commas and points after them.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
    if (!word.empty()) words.push_back(word);
  }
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

TEST_F(PortugueseOrdinaryText, NumbersDatesAndTimesAreReadWithTheirValue) {
  struct Case {
    const char* text;
    const char* reading;  // these words, in a row
  };
  const Case cases[] = {
      {"10.000 pessoas", "dez mil pessoas"},
      {"1.234.567 pessoas", "um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete pessoas"},
      {"Às 16h.", "Às dezesseis horas"},
      {"às 9h30", "às nove horas e trinta minutos"},
      {"às 9:30", "às nove horas e trinta minutos"},
      {"às 10:30", "às dez horas e trinta minutos"},
      {"Faz 25 °C.", "Faz vinte e cinco graus Celsius"},
      {"2,5 kg", "dois vírgula cinco quilogramas"},
  };
  for (const char* language : {"pt_br", "pt_br_ipa"}) {
    for (const Case& c : cases) {
      const std::string out = normalized(c.text, language);
      const std::vector<std::string> words = wordsOf(out);
      const std::string context = std::string(language) + " \"" + c.text + "\" -> \"" + out + "\"";
      EXPECT_NE((" " + joined(words) + " ").find(std::string(" ") + c.reading + " "), std::string::npos) << context;
      // Repeated only where the reading repeats a word ("neun neun" of ,99)
      EXPECT_EQ(doubled(words), doubled(wordsOf(c.reading))) << context;
      EXPECT_EQ(out.find_first_of("0123456789%"), std::string::npos) << context;
      EXPECT_EQ(out.find("€"), std::string::npos) << context;
      for (const char* sign : {"h", "C", "°"}) EXPECT_EQ(std::count(words.begin(), words.end(), sign), 0) << context;
    }
  }
}

}  // namespace
