#pragma once
// Brazilian Portuguese text normalisation: every line of the text goes
// through a fixed chain of converters (money and percentages, unit symbols,
// fractions, dates, clock times, ordinals, ranges, plain and decimal numbers,
// acronyms) and a final sanitiser that keeps only characters the
// letter-to-sound step can read.
//
//   lexon::SuperStringU32 out = lexon::pt::TextProcessor::process_text(U"R$ 1,50 às 10:30", "pt_br");
//   // "um real e cinquenta centavos às dez horas e trinta minutos"
//
// Every converter takes one text (cut into lines at "\n" where it says so)
// and the language code handed on to lexon::number_words ("pt_br" in the
// engine, "pt" gives the European number words). Nothing is kept between
// calls; the compiled patterns are built on first use and only read after.
// A number too large for a signed 64-bit integer (an ordinal: for 32 bits)
// is read digit by digit. Other errors are not caught here unless a
// converter says so.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "SuperStringU32.h"
#include "re.h"

namespace lexon::pt {

class BasePtEngine;

// The text normalised with the engine's language code.
SuperStringU32 normalize(const BasePtEngine* engine, const SuperStringU32& text);

class TextProcessor {
public:
  // The chain of converters on every line; the lines joined again and the
  // whole result stripped at both ends.
  static SuperStringU32 process_text(const SuperStringU32& text, const std::string& lang);
};

// Signs before numbers: a "-" where a word begins (at the start, after
// white space or an opening bracket or quote: "-5", "(-5") or a U+2212 MINUS
// SIGN anywhere, directly before a digit, becomes the minus word, and the
// number is left to the converters after it. A "-" after anything else
// ("10-20", "COVID-19", "10%-20%") is no sign, nor is one after a number and
// white space ("5 -10", a range). Likewise a "+" where a word begins becomes
// "mais", a "±" anywhere "mais ou menos", and a "×" between two numbers
// "por".
namespace MinusSignConverter {

SuperStringU32 minus_main(const SuperStringU32& text, const std::string& lang);

}  // namespace MinusSignConverter

// Percentages, currency symbols and sums of money (reais and US dollars).
namespace MonetaryValueConverter {

class TextNormalizer {
public:
  // Symbol pattern (case-insensitive) -> canonical symbol, in key order.
  static const std::vector<std::tuple<std::string, std::string>> currency_symbols;
  // Symbol (group 1) and amount (group 2) of a sum, case-insensitive.
  static const char* const currency_formats;

  static SuperStringU32 normalize_text(SuperStringU32 text, const std::string& lang);
  static SuperStringU32 replace_percentages_with_words(SuperStringU32 text, const std::string& lang);
  static SuperStringU32 replace_currency_symbols(SuperStringU32 text, const std::string& lang);
  static SuperStringU32 replace_numerical_with_words(SuperStringU32 text, const std::string& lang);
  // The number read as FloatConverter::plain_number_words reads it, and "por cento".
  static SuperStringU32 format_percentage_words(SuperStringU32 number, const std::string& lang);
  static SuperStringU32 format_currency_words(const SuperStringU32& symbol, SuperStringU32 amount,
                                              const std::string& lang);
};

SuperStringU32 currency_main(SuperStringU32 text, const std::string& lang);

}  // namespace MonetaryValueConverter

// Unit symbols after numbers (areas, volumes, speeds, densities, km, g, kg, c).
namespace MetricSymbolConverter {

SuperStringU32 convert_metric_symbols(SuperStringU32 text, const std::string& lang);
SuperStringU32 metric_main(const SuperStringU32& text, const std::string& lang);

}  // namespace MetricSymbolConverter

// Fractions a/b with both terms from 1 to 9 (not the day and month of a
// date a/b/c), also written as one character ("½").
namespace FractionConverter {

SuperStringU32 fraction_main(const SuperStringU32& text, const std::string& lang);
SuperStringU32 convert_fractions_to_words(const SuperStringU32& text, const std::string& lang);
SuperStringU32 fraction_to_words(const Match& m, const std::string& lang);

}  // namespace FractionConverter

// Numbers with the ordinal indicators "º" and "ª".
namespace OrdinalNumberConverter {

class NumberConverter {
public:
  static SuperStringU32 convert_numbers(const SuperStringU32& text, const std::string& lang);
  static SuperStringU32 convert_numbers_line(const SuperStringU32& text, const std::string& lang);
  static SuperStringU32 convert_to_text(const Match& m, const std::string& lang);
};

SuperStringU32 ordinal_main(const SuperStringU32& text, const std::string& lang);

}  // namespace OrdinalNumberConverter

// Numbers attached to letters, then every remaining integer or decimal number.
namespace FloatConverter {

class NumberReplacer {
public:
  // Letters, a hyphen and numbers: "COVID-19".
  static SuperStringU32 replace_numbers_with_words(const SuperStringU32& text, const std::string& lang);
  // Digits glued to letters: "3x", "mp3", "a1b".
  static SuperStringU32 replace_numbers_with_words_alternate(const SuperStringU32& text, const std::string& lang);
  // Plain numbers at the start of the text or after white space.
  static SuperStringU32 replace_numbers_with_text(const SuperStringU32& text, const std::string& lang);
};

SuperStringU32 integer_float_main(const SuperStringU32& text, const std::string& lang);

// The words of one plain number written with digits, points and commas (no
// sign): a comma or a single point is the decimal mark, points that each
// stand before exactly three digits group thousands (also before a decimal
// comma: "1.234,56"); the digits as written
// when they cannot be read or stand for 1e18 or more.
SuperStringU32 plain_number_words(const SuperStringU32& digits, const std::string& lang);

// A number written in groups of three digits after spaces ("1 234 567",
// also with no-break or thin spaces) written with points instead
// ("1.234.567"), so every later stage reads it whole; the first group has one
// to three digits and does not start with 0, one kind of space separates all
// its groups, and it has at most eighteen digits (a longer run of groups is
// a list of numbers and stays as written).
SuperStringU32 joinSpacedGroups(const SuperStringU32& text);

}  // namespace FloatConverter

// Numeric dates day/month/year.
namespace DateFormatConverter {

SuperStringU32 date_format_main(const SuperStringU32& text, const std::string& lang);
SuperStringU32 convert_date_symbols(const SuperStringU32& text, const std::string& lang);
SuperStringU32 replace_date(const Match& m, const std::string& lang);

}  // namespace DateFormatConverter

// Clock times h:mm, hh:mm, hhhmm and hhh, with seconds (hh:mm:ss) and a unit
// mark after the minutes (hh:mmh, hhhmmmin).
namespace TimeConverter {

class DateConverter {
public:
  static SuperStringU32 replace_date_values(const SuperStringU32& text, const std::string& lang);
  static SuperStringU32 convert_to_words(const Match& m, const std::string& lang);
};

SuperStringU32 time_main(const SuperStringU32& text, const std::string& lang);

}  // namespace TimeConverter

// Two numbers joined by "-" (a range) or "/" (a pair).
namespace RangeDateConverter {

class TextConverter {
public:
  static SuperStringU32 replace_pattern(const SuperStringU32& text, const std::string& lang);
  static SuperStringU32 replace_numbers_with_text(const Match& m, const std::string& lang);
};

SuperStringU32 range_date_main(const SuperStringU32& text, const std::string& lang);

}  // namespace RangeDateConverter

// Short upper-case acronyms spelled letter by letter.
namespace AcronymousStringFormatter {

class AcronymProcessor {
public:
  static SuperStringU32 process_text(const SuperStringU32& text);
  static SuperStringU32 process_match(const Match& m);
};

SuperStringU32 acronym_main(const SuperStringU32& text, const std::string& lang);

}  // namespace AcronymousStringFormatter

// The last stage: characters, punctuation, leftover digits and spacing.
namespace StringSanitizer {

class StringCleaner {
public:
  using Row = std::tuple<std::string, int, std::string>;
  using NumberRow = std::tuple<std::string, int, std::function<SuperStringU32(const Match&, const std::string&)>>;

  static const std::vector<Row> patterns1;
  static const std::vector<NumberRow> patterns2;
  static const std::vector<Row> patterns3;

  static SuperStringU32 clean_text(const SuperStringU32& text, const std::string& lang);
  static SuperStringU32 clean_text_line(const SuperStringU32& line, const std::string& lang);
};

SuperStringU32 string_cleaner_main(const SuperStringU32& text, const std::string& lang);

}  // namespace StringSanitizer

}  // namespace lexon::pt
