// English sums of money: amounts with a currency sign and amounts with a
// currency code, each handler on its own pattern, and their place in the
// pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/en/EnEngine.h"
#include "engines/en/en_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;
using normalizer_cases::TestEngine;

namespace nz = lexon::en::normalizer;

// The sign must touch the amount: "$ 5" stays as it is, and so does "x$5", where a letter stands
// before the sign. A scale goes between number and currency, so "€2.5B" gives "two point five
// billion euros", and "$2K thousand" keeps both scales. The ten digits of "$1234567890" are read
// one at a time, with two blanks left before "dollars".
TEST(EnCurrency, SignsBeforeOrAfterTheAmount) {
  expectPass(nz::traps_currency, nz::norm_currency,
             {
                 {"$5", "five dollars"},
                 // Only plural names exist.
                 {"$1", "one dollars"},
                 {"5$", "five dollars"},
                 {"$3.50", "three point five dollars"},
                 {"$1,000,000", "one million dollars"},
                 {"50¢", "fifty cents"},
                 {"£20", "twenty pounds"},
                 {"¥100", "one hundred yen"},
                 {"₿2", "two bitcoins"},
                 {"₪3", "three shekels"},
                 {"₽4", "four rubles"},
                 {"$5M", "five million dollars"},
                 {"$5 million", "five million dollars"},
                 {"€2.5B", "two point five billion euros"},
                 {"$7T", "seven trillion dollars"},
                 {"$2K", "two thousand dollars"},
                 {"$2K thousand", "two thousand thousand dollars"},
                 // The small scale letters and abbreviations of the press.
                 {"$5k", "five thousand dollars"},
                 {"$5m", "five million dollars"},
                 {"\u20ac35bn", "thirty-five billion euros"},
                 {"$5mx", "$5mx"},
                 {"$ 5", "$ 5"},
                 {"x$5", "x$5"},
                 {"$5,", "five dollars,"},
                 {"$1234567890", "one two three four five six seven eight nine zero  dollars"},
             });
}

// The code is matched in capitals and as a whole word, with or without a blank before it: "100USD"
// is read, while "100 usd" and "100 USDX" are left alone. ILS and NIS share one name, and USD
// gives "US dollars" where the sign gives plain "dollars".
TEST(EnCurrency, CurrencyCodesAfterTheAmount) {
  expectPass(nz::traps_currency_long, nz::norm_currency_long,
             {
                 {"100 USD", "one hundred US dollars"},
                 {"100USD", "one hundred US dollars"},
                 {"2.5 EUR", "two point five euros"},
                 {"1,000 JPY", "one thousand yen"},
                 {"3 GBP", "three pounds"},
                 {"4 ILS", "four shekels"},
                 {"4 NIS", "four shekels"},
                 {"6 RUB", "six rubles"},
                 {"100 usd", "100 usd"},
                 {"100 USDX", "100 USDX"},
             });
}

// The full pipeline adds to what a handler gives alone: the capitals of "US dollars" get the marks
// &% and %&. In "1999 USD" the digits are already words when the code pass comes, so USD stays a
// marked capitals word. A sign without an amount vanishes and leaves both its blanks.
TEST(EnCurrency, PipelineReadsAmountsAfterTheYearPass) {
  TestEngine engine;
  const std::vector<Case> cases = {
      {"It cost $5 today", "It cost five dollars today"},
      {"$3 million", "three million dollars"},
      {"100 USD", "one hundred &%US%& dollars"},
      // A four-digit amount is read as a year before the code pass runs.
      {"1999 USD", "nineteen ninety nine &%USD%&"},
      {"a € b", "a  b"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
}

}  // namespace
