// English units of measure: prefixes, products of units, powers and "per"
// units, on the unit pattern, and the unit pass's place in the pipeline.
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

// Checks how a number followed by a unit is put into words, first on the unit pattern alone and
// then inside the whole English pipeline. The first two tests pair nz::traps_SI with nz::norm_SI
// through expectPass, so the expected text is what that one pass yields. The last test calls
// lexon::en::normalize with a TestEngine and shows what the neighbouring passes do to the same
// kind of text. A row whose two sides are equal, such as "5 kgx", marks text the pass must leave
// alone.
TEST(EnUnits, NumberPrefixAndUnit) {
  expectPass(nz::traps_SI, nz::norm_SI,
             {
                 {"5 km", "five kilometers"},
                 {"5km", "five kilometers"},
                 // The last unit word is always plural.
                 {"1 kg", "one kilograms"},
                 {"2.5 mm", "two point five millimeters"},
                 {"25°C", "twenty five degrees celsius"},
                 {"10 K", "ten degrees kelvin"},
                 {"5 ms", "five milliseconds"},
                 {"5 m", "five meters"},
                 {"5 mi", "five miles"},
                 {"5 h", "five hours"},
                 {"5 min", "five minutes"},
                 {"12 in.", "twelve inches"},
                 {"30 pps", "thirty pounds per square inch"},
                 {"3 μs", "three microseconds"},
                 {"1,500 m", "one thousand, five hundred meters"},
                 {"40 dB", "forty decibels"},
                 {"5 lbf", "five pounds force"},
                 {"5 kgx", "5 kgx"},
                 {"5 Gb", "5 Gb"},
                 {"x5 km", "x5 km"},
                 // Two to four digits ending in 0 with an "s" straight after
                 // them name a decade, read as a year in the plural.
                 {"1990s", "nineteen nineties"},
                 {"80s", "eighties"},
                 {"1900s", "nineteen hundreds"},
                 {"2010s", "twenty tens"},
                 {"2100s", "twenty one hundreds"},
                 {"80 s", "eighty seconds"},
                 {"85s", "eighty five seconds"},
                 {"0s", "zero seconds"},
                 {"10000s", "ten thousand seconds"},
                 {"1,990s", "one thousand, nine hundred and ninety seconds"},
                 {"1990ms", "one thousand, nine hundred and ninety milliseconds"},
                 {"80s²", "eighty seconds squared"},
             });
}

// The power word follows its own unit, and a unit under "per" that carries a power stays singular:
// "9.8 m/s²" ends in "second squared", while "3 m / s" ends in "seconds". In a product only the
// last unit is plural, as in "three kilowatt hours".
TEST(EnUnits, PowersProductsAndPerUnits) {
  expectPass(nz::traps_SI, nz::norm_SI,
             {
                 {"5 m²", "five meters squared"},
                 {"5 cm^3", "five centimeters cubed"},
                 {"5 m³", "five meters cubed"},
                 {"9.8 m/s²", "nine point eight meters per second squared"},
                 {"3 kW·h", "three kilowatt hours"},
                 {"3 kW * h", "three kilowatt hours"},
                 {"5 N·m", "five newton meters"},
                 {"5 Nm", "five newton meters"},
                 // A per-unit without a power takes the plural word.
                 {"100 km/h", "one hundred kilometers per hours"},
                 {"3 m / s", "three meters per seconds"},
                 {"2 kg/m^3", "two kilograms per meter cubed"},
                 {"5 mg/ml", "five milligrams per milliliters"},
             });
}

// The order of passes shows in "2020 m": the unit pass has to take the number while it is still
// digits, giving "two thousand and twenty", before the year pass can read 2020 as a year.
TEST(EnUnits, PipelineReadsUnitsBeforeYearsAndNumbers) {
  TestEngine engine;
  const std::vector<Case> cases = {
      {"2020 m", "two thousand and twenty meters"},
      {"It is 25°C today", "It is twenty five degrees celsius today"},
      {"ran 5 km.", "ran five kilometers , "},
  };
  // The input is printed on failure because every row shares this one check.
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
}

}  // namespace
