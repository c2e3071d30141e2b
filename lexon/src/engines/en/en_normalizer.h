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

// Handlers: each returns the UTF-8 replacement of one match of its pattern.
std::string norm_phones(const Match& match);
std::string norm_email(const Match& match);
std::string norm_bidirectional_symbols(const Match& match);
std::string norm_misc_symbols(const Match& match);
std::string norm_ordinal(const Match& match);
std::string norm_words_nums(const Match& match);
std::string norm_years(const Match& match);
std::string norm_cardinal_float(const Match& match);
std::string norm_cardinal_int(const Match& match);
std::string norm_word_abrv(const Match& match);
std::string norm_numeric_date(const Match& match);
std::string norm_date(const Match& match);
std::string norm_hours(const Match& match);
std::string norm_currency(const Match& match);
std::string norm_currency_long(const Match& match);
std::string norm_SI(const Match& match);

// The phone pattern as three lines, joined by run_multiline_regex.
extern const std::string traps_phones;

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
extern const RegexWrapper traps_years;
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
extern const std::map<SuperStringU32, SuperStringU32> traps_unit_coefficients;
extern const std::map<SuperStringU32, SuperStringU32> traps_exp;
extern const std::map<SuperStringU32, SuperStringU32> traps_units;
extern const std::map<SuperStringU32, SuperStringU32> traps_units_singular;

}  // namespace normalizer
}  // namespace lexon::en
