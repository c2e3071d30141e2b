#pragma once
// Spanish text normaliser: rewrites UTF-8 text so that only words remain for
// the letter-to-sound stage (letters, accented Latin-1 letters included, white
// space, ".", ",", "'" and the capitals markers "&%" ... "%&"). Line breaks
// and accents are kept.
//
//   std::string out = lexon::es::normalize(nullptr, "El Sr. García pagó el 50%");
//
// Patterns are compiled once when the library is loaded and only read
// afterwards. Errors: ill-formed UTF-8 raises std::range_error.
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

std::string norm_email(const Match& match);
std::string norm_bidirectional_symbols(const Match& match);
std::string norm_misc_symbols(const Match& match);
std::string norm_words_nums(const Match& match);
std::string norm_word_abrv(const Match& match);
std::string norm_numeric_date(const Match& match);
// A date whose day is missing ("/enero") is returned as written.
std::string norm_date(const Match& match);
std::string norm_hours(const Match& match);
std::string norm_currency(const Match& match);
std::string norm_currency_long(const Match& match);
std::string norm_SI(const Match& match);

extern const RegexWrapper traps_brackets;
extern const RegexWrapper traps_dashes;
extern const RegexWrapper traps_hyphens;
extern const RegexWrapper traps_apostrophe;
extern const RegexWrapper traps_extra_whitespaces;
extern const RegexWrapper traps_punctuation;
extern const RegexWrapper traps_all_caps;
extern const RegexWrapper traps_multi_pause;
extern const RegexWrapper traps_email;
extern const RegexWrapper traps_bidirectional_symbols;
extern const RegexWrapper traps_misc;
extern const RegexWrapper traps_words_nums;
extern const RegexWrapper traps_words_nums_split_points;
extern const RegexWrapper traps_words_abrv_list;
extern const RegexWrapper traps_ordinal;
extern const RegexWrapper traps_cardinal_int;
extern const RegexWrapper traps_cardinal_float;
// Case-insensitive: hours and dates with a month name.
extern const RegexWrapper traps_hours;
extern const RegexWrapper traps_date;
extern const RegexWrapper traps_numeric_date;
extern const RegexWrapper traps_currency;
extern const RegexWrapper traps_currency_long;
extern const RegexWrapper traps_SI;

// Month names, January first; abbreviations (lower case, no period) to names.
extern const std::vector<std::string> traps_months;
extern const std::map<std::string, std::string> traps_months_abbr;
// Currency signs, currency codes and quantity letters to words.
extern const std::map<std::string, std::string> traps_currency_symbols;
extern const std::map<std::string, std::string> traps_currency_abbr;
extern const std::map<std::string, std::string> traps_currency_quant;
// Unit prefixes, powers, and unit symbols to plural and singular words.
extern const std::map<std::string, std::string> traps_unit_coefficients;
extern const std::map<std::string, std::string> traps_exp;
extern const std::map<std::string, std::string> traps_units;
extern const std::map<std::string, std::string> traps_units_singular;

}  // namespace normalizer
}  // namespace lexon::es
