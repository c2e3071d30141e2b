#pragma once
// Spanish text normaliser: rewrites UTF-8 text so that only words remain for
// the letter-to-sound stage (letters, accented Latin-1 letters included, white
// space, ".", ",", "'" and the capitals markers "&%" ... "%&"). Line breaks
// and accents are kept.
//
//   std::string out = lexon::es::normalize(nullptr, "El Sr. García pagó el 50%");
//
// Patterns are compiled once when the library is loaded and only read
// afterwards. Errors: ill-formed UTF-8 raises std::out_of_range.
#include <map>
#include <string>
#include <vector>

#include "re.h"

namespace lexon::es {

class EsEngine;

// The engine is not read.
std::string normalize(const EsEngine* engine, const std::string& text);

// Handler of the bad-character pass: text is the whole text being searched.
std::u32string _purge_bad_chars(const std::u32string& text, const Match& match);

extern const RegexWrapper bad_chars_pattern;

namespace normalizer {

// Without leading and trailing ASCII white space.
std::string strip(const std::string& text);

#include "engines/en/normalizer_names.inc"
// norm_date returns a date whose day is missing ("/enero") as written.

// Unit prefixes, powers, and unit symbols to plural and singular words.
extern const std::map<std::string, std::string> traps_unit_coefficients;
extern const std::map<std::string, std::string> traps_exp;
extern const std::map<std::string, std::string> traps_units;
extern const std::map<std::string, std::string> traps_units_singular;

}  // namespace normalizer
}  // namespace lexon::es
