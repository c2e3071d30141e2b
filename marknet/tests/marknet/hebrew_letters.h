// Hebrew letters and points by code point, for building pointed test words.
#pragma once

#include <string>

namespace hebrew {
// Strings rather than characters, as each letter takes two bytes in UTF-8, and so that + joins
// them. Not the whole alphabet: tests write the others, such as U+05E5, by code point.
inline const std::string ALEF = "\u05D0", BET = "\u05D1", GIMEL = "\u05D2", DALET = "\u05D3",
                         HE = "\u05D4", VAV = "\u05D5", ZAYIN = "\u05D6", HET = "\u05D7",
                         YOD = "\u05D9", FINAL_KAF = "\u05DA", KAF = "\u05DB",
                         LAMED = "\u05DC", FINAL_MEM = "\u05DD", MEM = "\u05DE",
                         SAMEKH = "\u05E1", AYIN = "\u05E2", PE = "\u05E4", TSADI = "\u05E6",
                         QOF = "\u05E7", RESH = "\u05E8", SHIN = "\u05E9", TAV = "\u05EA";
// Marks are appended after their letter, as in SHIN + SHIN_DOT + QAMATS. MAQAF is the exception:
// it is a dash between words.
inline const std::string SHEVA = "\u05B0", HATAF_QAMATS = "\u05B3", HIRIQ = "\u05B4",
                         TSERE = "\u05B5", SEGOL = "\u05B6", PATAH = "\u05B7",
                         QAMATS = "\u05B8", HOLAM = "\u05B9", QUBUTS = "\u05BB",
                         DAGESH = "\u05BC", PRONOUNCED_SHEVA = "\u05BD", SHIN_DOT = "\u05C1",
                         SIN_DOT = "\u05C2", STRESS = "\u05AB", SILENT = "\u05AF",
                         MAQAF = "\u05BE";
}  // namespace hebrew
