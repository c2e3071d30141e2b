#pragma once
// English text normaliser: rewrites UTF-8 text so that only words remain for
// the letter-to-sound stage (letters, white space, ".", ",", "'" and the
// capitals markers "&%" ... "%&").
//
//   std::string out = lexon::en::normalize(engine, "Dr. Smith paid 50% on 21st May");
//
// Every pass is a whole-text regular-expression substitution; the patterns are
// compiled once when the library is loaded and only read afterwards, so
// normalize may run on several threads at once. Errors: ill-formed UTF-8
// raises std::range_error; nothing is caught here.
#include <map>
#include <string>
#include <vector>

#include "SuperStringU32.h"
#include "re.h"

namespace lexon::en {

class EnEngine;

std::string normalize(const EnEngine* engine, const std::string& text);

std::string run_multiline_regex(const std::string& pattern, const std::function<std::string(const Match&)>& handler,
                                const std::string& text);
std::string replace_special_cases(const EnEngine* engine, const std::string& text);
// Handler of the bad-character pass: text is the whole text being searched.
std::u32string _purge_bad_chars(const std::u32string& text, const Match& match);

extern const RegexWrapper bad_chars_pattern;

namespace normalizer {

std::string strip_diacritics(std::string text);

// Handlers of the English passes only.
std::string norm_phones(const Match& match);
std::string norm_ordinal(const Match& match);
std::string norm_years(const Match& match);
std::string norm_cardinal_float(const Match& match);
std::string norm_cardinal_int(const Match& match);
// "3/4" -> "three quarters": a numerator and a denominator up to ten.
std::string norm_fraction(const Match& match);
// "-5" -> "minus 5", "+5" -> "plus 5" (the number is read by the later passes).
std::string norm_number_sign(const Match& match);
// "½" -> "one half", "1½" -> "one and one half".
std::string norm_fraction_character(const Match& match);
// "'90s" -> "nineties", "1990's" -> "nineteen nineties".
std::string norm_decade_apostrophe(const Match& match);
// ".25" -> "point two five".
std::string norm_point_decimal(const Match& match);
// "24/7" -> "twenty-four seven", "16:9" -> "sixteen nine".
std::string norm_number_pair(const Match& match);
// A decade's words: two to four digits ending in 0 read as a year, the last
// word in the plural ("1990" -> "nineteen nineties", "80" -> "eighties");
// empty for any other text.
std::string decade_words(const std::string& digits);

// The phone pattern as three lines, joined by run_multiline_regex.
extern const std::string traps_phones;
extern const RegexWrapper traps_years;
extern const RegexWrapper traps_fraction;
extern const RegexWrapper traps_quote_before_number;
extern const RegexWrapper traps_number_sign;
extern const RegexWrapper traps_fraction_character;
extern const RegexWrapper traps_decade_apostrophe;
extern const RegexWrapper traps_number_pair;
extern const RegexWrapper traps_point_decimal;
// A date whose day carries an ordinal ending; read with norm_date.
extern const RegexWrapper traps_date_ordinal_day;

#include "engines/en/normalizer_names.inc"

// Unit prefixes, powers, and unit symbols to plural and singular words.
extern const std::map<SuperStringU32, SuperStringU32> traps_unit_coefficients;
extern const std::map<SuperStringU32, SuperStringU32> traps_exp;
extern const std::map<SuperStringU32, SuperStringU32> traps_units;
extern const std::map<SuperStringU32, SuperStringU32> traps_units_singular;

}  // namespace normalizer
}  // namespace lexon::en
