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
#include <cstddef>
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

// A number as Spanish text writes it: digits with comma thousands groups and
// a decimal point ("1,250.5"), or digits with a decimal comma and one or two
// decimals ("12,5", "28,79", "1.234,56"; never before a further ",digit", so
// "1,2,3" stays a list). Used inside the patterns of the passes that read numbers.
extern const char kNumberPattern[];
// The words of a number that pattern matched: a decimal comma reads
// "coma" where a decimal point reads "punto" ("doce coma cinco").
std::string readNumber(const std::string& number);
// A fraction in words: "un medio", "tres cuartos", "dos tercios".
std::string fractionWords(int numerator, int denominator);

// A "-" or "+" (or U+2212, U+00B1) at the start of a word directly before a digit:
// the sign word ("menos", "más"; "±" is "más menos"). A "-" after a number
// and one white-space character is a range's dash ("5 -10"), left as written.
extern const RegexWrapper traps_sign;
std::string norm_sign(const Match& match);
// A fraction written as one character ("½", "¾"), with an optional whole
// number before it, straight or after one white-space character ("1½", "3 ¾").
extern const RegexWrapper traps_fraction_char;
std::string norm_fraction_char(const Match& match);
// A number with a decimal comma standing as a word ("0,5").
extern const RegexWrapper traps_decimal_comma;
std::string norm_decimal_comma(const Match& match);
// A decade written "los 90s", "los '90s", "años 80's": the "s" dropped, so
// the number reads alone ("los noventa"), not as seconds.
extern const RegexWrapper traps_decade;
std::string norm_decade(const Match& match);
// An apostrophe before a two-digit year or decade ("'90"): dropped, so the
// number starts a word and is read.
extern const RegexWrapper traps_year_apostrophe;

// Two numbers joined by a slash ("15/6", "3/4", "24/7"), with an optional
// "el", "del" or "al" before them: a date after such a word, else a simple
// fraction, else the two numbers apart.
extern const RegexWrapper traps_slash_pair;
std::string norm_slash_pair(const Match& match);

// A quotation mark, "¿" or "¡" before a number, or a quotation mark or "…"
// after one: dropped, or set apart by a space where it becomes a pause ("“5”").
extern const RegexWrapper traps_quote_by_number;
std::string norm_quote_by_number(const Match& match);
// A date written year first ("2014-10-28"), read by norm_numeric_date.
extern const RegexWrapper traps_iso_date;
// The sign of "número" before a number ("n.º 12", "Nº 5").
extern const RegexWrapper traps_number_sign;
std::string norm_number_sign(const Match& match);
// A country's capitals written before a currency sign and an amount
// ("US$100", "MX$ 50"): set apart, so the amount is read with its sign.
extern const RegexWrapper traps_currency_country;
// Three numbers or more joined by points that no other pass reads as one
// number or a date ("6.20.1", "162.25.30.157"): each number, "punto" between.
extern const RegexWrapper traps_dotted_numbers;
std::string norm_dotted_numbers(const Match& match);

// Where a match of the passes above can begin (every such position is
// accepted; see normalizer_shared::passAt).
bool startsSign(const std::u32string& text, size_t pos);
bool startsFractionChar(const std::u32string& text, size_t pos);
bool startsSlashPair(const std::u32string& text, size_t pos);
bool startsDecade(const std::u32string& text, size_t pos);
bool startsYearApostrophe(const std::u32string& text, size_t pos);
bool startsQuoteByNumber(const std::u32string& text, size_t pos);
bool startsIsoDate(const std::u32string& text, size_t pos);
bool startsCurrencyCountry(const std::u32string& text, size_t pos);
bool startsNumberSign(const std::u32string& text, size_t pos);

// Unit prefixes, powers, and unit symbols to plural and singular words.
extern const std::map<std::string, std::string> traps_unit_coefficients;
extern const std::map<std::string, std::string> traps_exp;
extern const std::map<std::string, std::string> traps_units;
extern const std::map<std::string, std::string> traps_units_singular;

}  // namespace normalizer
}  // namespace lexon::es
