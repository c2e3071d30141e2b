// Spanish units of measure: prefixes, products of units, powers and "por"
// units, on the unit pattern, and the unit pass's place in the pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/es/es_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;

namespace nz = lexon::es::normalizer;

TEST(EsUnits, NumberPrefixAndUnit) {
  expectPass(nz::traps_SI, nz::norm_SI,
             {
                 {"5 km", "cinco kilómetros"},
                 {"5km", "cinco kilómetros"},
                 // The prefix's stress mark stays only before "metro" words,
                 // the ones stressed on the prefix.
                 {"1 kg", "uno kilogramos"},
                 {"1,500 m", "mil quinientos metros"},
                 {"2.5 mm", "dos punto cinco milímetros"},
                 {"25°C", "veinticinco grados centígrados"},
                 {"10 K", "diez grados Kelvin"},
                 {"5 ms", "cinco milisegundos"},
                 {"5 mg", "cinco miligramos"},
                 {"5 ml", "cinco mililitros"},
                 {"5 kW", "cinco kilovatios"},
                 {"5 hm", "cinco hectómetros"},
                 {"5 μm", "cinco micrómetros"},
                 {"5 mi", "cinco millas"},
                 {"5 min", "cinco minutos"},
                 {"12 in.", "doce pulgadas"},
                 {"30 pps", "treinta libras por pulgada cuadrada"},
                 {"5 kgx", "5 kgx"},
                 {"5 Gb", "5 Gb"},
             });
}

TEST(EsUnits, PowersProductsAndPerUnits) {
  expectPass(nz::traps_SI, nz::norm_SI,
             {
                 {"5 m²", "cinco metros al cuadrado"},
                 {"5 cm^3", "cinco centímetros cubos"},
                 {"9.8 m/s²", "nueve punto ocho metros por segundo al cuadrado"},
                 {"3 kW·h", "tres kilovatio horas"},
                 {"3 kW * h", "tres kilovatio horas"},
                 {"5 N·m", "cinco newton metros"},
                 {"5 Nm", "cinco metros de Newton"},
                 // A per-unit without a power takes the plural word.
                 {"100 km/h", "cien kilómetros por horas"},
                 {"5 m/ms", "cinco metros por milisegundos"},
                 {"5 g/cm³", "cinco gramos por centímetro cubos"},
             });
}

TEST(EsUnits, PipelineReadsUnitsBeforeNumbers) {
  const std::vector<Case> cases = {
      {"Corrió 5 km.", "Corrió cinco kilómetros , "},
      {"2020 m", "dos mil veinte metros"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

}  // namespace
