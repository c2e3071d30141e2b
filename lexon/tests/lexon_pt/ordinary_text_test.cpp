// Numbers, clock times and measurements as Brazilian newspapers write them,
// through lexon_NormalizeUTF8 in "pt_br" and "pt_br_ipa": each must be read
// with its value, no part of it lost, doubled or left in digits or signs.
#include <algorithm>
#include <string>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using namespace lexon_ordinary_text;

class PortugueseOrdinaryText : public Session {
protected:
  static void SetUpTestSuite() { start("pt_br", {"pt_br", "pt_br_ipa"}); }
};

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
      const std::string context = readingContext(language, c.text, out);
      const std::vector<std::string> words = expectReadsInARow(out, c.reading, context);
      EXPECT_EQ(out.find_first_of("0123456789%"), std::string::npos) << context;
      EXPECT_EQ(out.find("€"), std::string::npos) << context;
      for (const char* sign : {"h", "C", "°"}) EXPECT_EQ(std::count(words.begin(), words.end(), sign), 0) << context;
    }
  }
}

}  // namespace
