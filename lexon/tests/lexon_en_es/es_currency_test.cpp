// Spanish sums of money: amounts with a currency sign and amounts with a
// currency code, each handler on its own pattern, and their place in the
// pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/es/es_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;

namespace nz = lexon::es::normalizer;

TEST(EsCurrency, SignsBeforeOrAfterTheAmount) {
  expectPass(nz::traps_currency, nz::norm_currency,
             {
                 {"$5", "cinco dólares"},
                 {"$1", "uno dólares"},
                 {"5€", "cinco euros"},
                 {"£20", "veinte libras"},
                 {"50¢", "cincuenta centavos"},
                 {"₽4", "cuatro rublos"},
                 {"$5M", "cinco millón dólares"},
                 {"$2K", "dos mil dólares"},
                 {"€2.5B", "dos punto cinco billón euros"},
                 // No word for "T": the letter adds nothing.
                 {"$5T", "cinco dólares"},
                 {"$3 mil", "tres mil dólares"},
                 {"$3 millón", "tres millón dólares"},
                 // The scale words are taken whole, plural ones too.
                 {"$3 mil millones", "tres mil millones dólares"},
                 {"$92 millones", "noventa y dos millones dólares"},
                 {"€2 billones", "dos billones euros"},
                 {"$5k", "$5k"},
                 // One white-space character may follow a sign written first.
                 {"$ 5", "cinco dólares"},
                 {"€\u00a012,5", "doce coma cinco euros"},
                 {"$  5", "$  5"},
             });
}

TEST(EsCurrency, CurrencyCodesAfterTheAmount) {
  expectPass(nz::traps_currency_long, nz::norm_currency_long,
             {
                 {"100 USD", "cien Dólares estadounidenses"},
                 {"1,000 EUR", "mil euros"},
                 {"3GBP", "tres libras"},
                 {"6 RUB", "seis rublos"},
                 {"100 usd", "100 usd"},
             });
}

TEST(EsCurrency, PipelineReadsAmounts) {
  const std::vector<Case> cases = {
      {"Cuesta $5 hoy", "Cuesta cinco dólares hoy"},
      {"1999 USD", "mil novecientos noventa y nueve Dólares estadounidenses"},
      {"$1234567890", "uno dos tres cuatro cinco seis siete ocho nueve cero dólares"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

}  // namespace
