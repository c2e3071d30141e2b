#pragma once
// German text normalisation: one fixed sequence of regular-expression passes
// that writes numbers, years, clock times, dates, money amounts and
// measurements out as German words, turns dashes and punctuation into pause
// commas, marks tokens in capitals with "&%" ... "%&" and removes every
// character the letter-to-sound step cannot read.
//
//   std::string out = lexon::de::normalize(nullptr, "Am 3. Mai um 13:05");
//
// The patterns and word tables are built once when the library loads and are
// only read afterwards, so calls keep no state. Errors are not caught here:
// invalid UTF-8 raises std::range_error, and errors of the number converter
// pass to the caller.
#include <map>
#include <string>
#include <vector>

#include "SuperStringU32.h"
#include "lexicon.h"
#include "re.h"

namespace lexon {

// German number words; to is "cardinal", "ordinal" or "year".
std::string number_wordsDE(int n, const std::string& to);
// Digit texts of 10 characters or more are read digit by digit.
std::string number_wordsDE_int(const std::string& digits, const std::string& to);
std::string number_wordsDE_double(const std::string& number, const std::string& to);

namespace de {

class DeEngine;

// The written-out form of UTF-8 text (the engine is not read).
std::string normalize(const DeEngine* engine, const std::string& text);

// Replacement of one run of unreadable characters: the capital-word markers
// survive only where they still bracket a run of capitals A-Z. Each call reads
// the whole text once; normalize judges all runs of a text from one reading.
std::u32string _purge_bad_chars(const std::u32string& text, const Match& run);

extern const RegexWrapper bad_chars_pattern;

namespace normalizer {

using WordTable = std::map<std::u32string, std::u32string>;

extern const RegexWrapper traps_brackets;
extern const RegexWrapper traps_dashes;
extern const RegexWrapper traps_hyphens;
extern const RegexWrapper traps_extra_whitespaces;
extern const RegexWrapper traps_num_commas;
extern const RegexWrapper traps_all_caps;
extern const RegexWrapper traps_ordinal;
extern const RegexWrapper traps_cardinal_float;
extern const RegexWrapper traps_cardinal_int;
extern const RegexWrapper traps_punctuation;
extern const RegexWrapper traps_years;
extern const RegexWrapper traps_hours;
extern const RegexWrapper traps_currency_long;
extern const RegexWrapper traps_currency;
extern const RegexWrapper traps_SI;
extern const RegexWrapper traps_date;
extern const RegexWrapper traps_numeric_date;
extern const RegexWrapper traps_hours_dotted;
extern const RegexWrapper traps_ratio;
extern const RegexWrapper traps_fraction;
extern const RegexWrapper traps_cardinal_grouped;
extern const RegexWrapper traps_num_grouped_comma;
extern const RegexWrapper traps_currency_after;
extern const RegexWrapper traps_percent;
extern const RegexWrapper traps_dotted_date;
extern const RegexWrapper traps_day_month;
extern const RegexWrapper traps_sign;
extern const RegexWrapper traps_vulgar_fraction;
extern const RegexWrapper traps_decade;
extern const RegexWrapper traps_digits_left;
extern const RegexWrapper traps_spaced_groups;
extern const RegexWrapper traps_currency_before;
extern const RegexWrapper traps_scale_abbr;
extern const RegexWrapper traps_iso_date;

extern const WordTable traps_currency_symbols;
extern const WordTable traps_currency_abbr;
extern const WordTable traps_unit_coefficients;
extern const WordTable traps_exp;
extern const WordTable traps_units;
extern const WordTable traps_units_singular;

extern const std::vector<std::u32string> traps_months;
extern const WordTable traps_months_abbr;
extern const CaseInsensitiveDict<SuperStringU32> contractions;
extern const std::vector<std::string> traps_articles;
extern const CaseInsensitiveDict<SuperStringU32> traps_article_cases;
inline constexpr const char* pattern_de_INDIRECT = "dative";

// Readers: each returns the text that replaces its match.
std::u32string norm_years(const Match& m);
std::u32string norm_hours(const Match& m);
std::u32string norm_currency_long(const Match& m);
std::u32string norm_currency(const Match& m);
std::u32string norm_SI(const Match& m);
// The text is the whole text of the pass; the match's positions count in it.
SuperStringU32 norm_date(const Match& m, const SuperStringU32& text);
// What the article search of the date readers has looked at so far in one
// text: a pass that reads its dates from left to right hands the same memo to
// each, and every date then searches only the words since the one before.
struct ArticleMemo {
  size_t searchedTo = 0;  // pieces ending before this position were searched
  SuperStringU32 article;  // the nearest article found in them, or ""
};
SuperStringU32 norm_date(const Match& m, const SuperStringU32& text, ArticleMemo& memo);
std::string norm_numeric_date(const Match& m);
// As above, but a date written with points whose year has not two or four
// digits, or runs on into more digits, is returned as written. The text is
// the whole text of the pass.
std::string norm_numeric_date(const Match& m, const std::u32string& text);

// Contracted prepositions split into preposition and article ("am" -> "an", "dem").
std::vector<SuperStringU32> expand_contractions(const std::vector<SuperStringU32>& words);
// The nearest word before position that is one of the candidates (case-insensitive), or "".
SuperStringU32 find_closest(const std::vector<SuperStringU32>& words, int position,
                            const std::vector<std::string>& candidates);

// Digits written with a comma: a decimal comma or thousands separators.
std::u32string norm_num_commas(const Match& m);
// "1.250,99": the points group thousands, the comma is the decimal mark.
std::u32string norm_num_grouped_comma(const Match& m);
// "10.000": the cardinal words of the number without its points.
std::u32string norm_cardinal_grouped(const Match& m);
// "20.15 Uhr": the hour keeps its value ("zwanzig Uhr fünfzehn").
std::u32string norm_hours_dotted(const Match& m);
// "3:1": the two numbers joined by "zu".
std::u32string norm_ratio(const Match& m);
// "1/2", "3/4": a fraction word for denominators 2 to 10, else the two numbers.
std::u32string norm_fraction(const Match& m);
// "5,50 €" and "50 %": the number's words, then the currency word or "Prozent".
std::u32string norm_currency_after(const Match& m);
std::u32string norm_percent(const Match& m);
// "24.12.2023": day, month name, year; the day is inflected for the nearest
// article before it as norm_date does. The text is the whole text of the pass.
SuperStringU32 norm_dotted_date(const Match& m, const SuperStringU32& text);
SuperStringU32 norm_dotted_date(const Match& m, const SuperStringU32& text, ArticleMemo& memo);
// "24.12.": day and month, the day inflected as norm_date inflects it, where
// German writing makes it a date: after a preposition or article of dates
// ("am", "vom", "bis", "zum", "ab", "seit", "den", "der", ...) or a weekday.
// Elsewhere ("Python 3.8.", "1.1. Einleitung") it is returned as written.
SuperStringU32 norm_day_month(const Match& m, const SuperStringU32& text, ArticleMemo& memo);
// "-5", "+5", "−5": the sign's word before the number.
std::u32string norm_sign(const Match& m);
// "½": the fraction as the slash form writes it, apart from its neighbours;
// a character that is no fraction is returned as it is.
std::u32string norm_vulgar_fraction(const Match& m);
// "€ 5", "US-$ 5": the sign joined to the amount ("€5", "US$5").
std::u32string norm_currency_before(const Match& m);
// "2023-12-24": the date as German writes it ("24.12.2023"), for the
// dotted-date pass to read.
std::u32string norm_iso_date(const Match& m);
// "3 Mio.": the number as written and the scale word ("3 Millionen").
std::u32string norm_scale_abbr(const Match& m);
// "10 000": the groups joined by points ("10.000"), as the number passes read
// numbers grouped in thousands.
std::u32string norm_spaced_groups(const Match& m);
// "90er": the number's words with the ending ("neunziger").
std::u32string norm_decade(const Match& m);
// A run of digits left over: its cardinal words, apart from its neighbours.
std::u32string norm_digits_left(const Match& m);

}  // namespace normalizer
}  // namespace de
}  // namespace lexon
