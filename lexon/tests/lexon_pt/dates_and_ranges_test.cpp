// Dates and ranges of ordinary Brazilian text through lexon_NormalizeUTF8, in
// "pt_br" and "pt_br_ipa": a dash after a number and a space joins a range
// (no minus), a one-digit day keeps its month, and a date written with points,
// hyphens or year first reads as the same date written with slashes.
#include <string>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using namespace lexon_ordinary_text;

class PortugueseDatesAndRanges : public Session {
protected:
  static void SetUpTestSuite() { start("pt_br", {"pt_br", "pt_br_ipa"}); }
};

const char* const kNames[] = {"pt_br", "pt_br_ipa"};

TEST_F(PortugueseDatesAndRanges, ReadWithEveryValueInPlace) {
  struct Case {
    const char* text;
    const char* reading;  // these words, in a row
  };
  const Case cases[] = {
      // A dash after a number and a space is a range's, as in "10-20" and "10 - 20".
      {"Crianças de 5 -10 anos.", "Crianças de cinco dez anos"},
      {"Crianças de 5 - 10 anos.", "Crianças de cinco dez anos"},
      {"Crianças de 5\u00A0-10 anos.", "Crianças de cinco dez anos"},
      {"De 10-20 dias.", "De dez até vinte dias"},
      // A sign where a number begins stays a sign.
      {"Fazia -5 graus.", "Fazia menos cinco graus"},
      {"Entre a e -5.", "Entre a e menos cinco"},
      // A one-digit day and a two-digit month: the month is kept.
      {"Chegou em 7/10/1958 cedo.", "Chegou em sete de outubro de mil, novecentos e cinquenta e oito cedo"},
      {"Foi em 04/12/2011.", "Foi em quatro de dezembro de dois mil e onze"},
      {"Foi em 8/10/2020.", "Foi em oito de outubro de dois mil e vinte"},
      {"Foi em 18/10/2020.", "Foi em dezoito de outubro de dois mil e vinte"},
      {"Foi em 03/12/80.", "Foi em terceiro de dezembro de oitenta"},
      {"Ficou 7/10 hoje.", "Ficou sete e dez hoje"},
      // Dates with points, hyphens, or the year first.
      {"Acho que em 28.02.2004 está certo.", "Acho que em vinte e oito de fevereiro de dois mil e quatro está certo"},
      {"Foi em 28-02-2004.", "Foi em vinte e oito de fevereiro de dois mil e quatro"},
      {"Foi em 2004-02-28.", "Foi em vinte e oito de fevereiro de dois mil e quatro"},
      {"Foi em 1.2.2004.", "Foi em primeiro de fevereiro de dois mil e quatro"},
  };
  for (const char* language : kNames) {
    for (const Case& c : cases) {
      const std::string out = normalized(c.text, language);
      const std::string context = readingContext(language, c.text, out);
      expectReadsInARow(out, c.reading, context);
      EXPECT_EQ(out.find_first_of("0123456789"), std::string::npos) << context;
    }
  }
}

TEST_F(PortugueseDatesAndRanges, NumbersThatCannotBeDatesNameNoMonth) {
  const char* const months[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                                "agosto", "setembro", "outubro", "novembro", "dezembro"};
  for (const char* language : kNames) {
    for (const char* text : {"Foi em 32.01.2004.", "Foi em 12.13.2004.", "A versão 1.2.3 saiu.", "Ligue 3456-7890 hoje.",
                             "O IP 10.1.12.2004 caiu.", "Foi 1.2.2004,5 hoje.", "O CEP 01310-100 é dele."}) {
      const std::string out = normalized(text, language);
      for (const char* month : months) EXPECT_EQ(out.find(month), std::string::npos) << readingContext(language, text, out);
    }
  }
}

TEST_F(PortugueseDatesAndRanges, DashAfterANumberAndSpaceIsNoMinus) {
  for (const char* language : kNames) {
    for (const char* text : {"Crianças de 5 -10 anos.", "Foram 31 -375 votos.", "De 1.000 -2.000 pessoas."}) {
      const std::string out = normalized(text, language);
      EXPECT_EQ(out.find("menos"), std::string::npos) << readingContext(language, text, out);
    }
  }
}

}  // namespace
