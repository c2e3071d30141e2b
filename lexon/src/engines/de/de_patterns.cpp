// Every pattern of the German normaliser, in one place so that they are
// compiled in a known order when the library loads.
#include "engines/de/de_normalizer.h"

namespace lexon::de {
namespace {

RegexWrapper compiled(const std::string& pattern, bool ignoreCase = false) {
  const _re front;  // a local front door: the shared one may not be built yet
  return front.compile(pattern, ignoreCase ? front.IGNORECASE : 0);
}

}  // namespace

const RegexWrapper bad_chars_pattern = compiled(R"re(([^A-Za-z0-9ÄÖÜẞäöüß\s.,\']+))re");

namespace normalizer {

const RegexWrapper traps_brackets = compiled(R"re([\(\)\[\]\{\}])re");
const RegexWrapper traps_dashes = compiled(
    R"re((?:^|(?<=\s))[\‐\‒\–\—\―\-\;\:]|[\‐\‒\–\—\―\-\;\:](?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_hyphens = compiled(R"re((?<!\s)[\‐\‒\–\—\―\-](?!\s))re");
const RegexWrapper traps_extra_whitespaces = compiled(R"re([^\S\n]{2,})re");
const RegexWrapper traps_num_commas = compiled(R"re(([0-9]+\,[0-9\,\.]+))re");
const RegexWrapper traps_all_caps =
    compiled(R"re((?:^|(?<=\s))[A-Z\.]+(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// The point of an ordinal is no point of an ellipsis ("es waren 44...").
const RegexWrapper traps_ordinal =
    compiled(R"re((?:^|(?<=\s))(?<number>[0-9]+)\.(?!\.)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_cardinal_float =
    compiled(R"re((?:^|(?<=\s))([0-9]+\.[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_cardinal_int =
    compiled(R"re((?:^|(?<=\s))([0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_punctuation = compiled(R"re([\,\-\–\!\?\"\;]|[\.\:](?![0-9]))re");

const RegexWrapper traps_years =
    compiled(R"re((?:^|(?<=\s))[0-9]{4}(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// A "Uhr" written after the time is part of the match: the reading says it.
const RegexWrapper traps_hours = compiled(
    R"re((?:^|(?<=\s))(?<hhmm>[0-9]\:[0-5][0-9]|[0-1][0-9]\:[0-5][0-9]|2[0-4]\:[0-5][0-9])(?:[^\S\n]Uhr)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re",
    true);
// "20.15 Uhr": a clock time written with a point is only taken as one when
// "Uhr" follows; without it the digits are a number.
const RegexWrapper traps_hours_dotted = compiled(
    R"re((?:^|(?<=\s))(?<hour>[01]?[0-9]|2[0-4])\.(?<minute>[0-5][0-9])[^\S\n]Uhr(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re",
    true);
// Two numbers around a colon that are no clock time: a score or a ratio.
const RegexWrapper traps_ratio = compiled(
    R"re((?:^|(?<=\s))(?<left>[0-9]+)\:(?<right>[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// A fraction written with a slash ("1/2", "3/4").
const RegexWrapper traps_fraction = compiled(
    R"re((?:^|(?<=\s))(?<numerator>[0-9]+)\/(?<denominator>[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// Thousands grouped with points: a first group of one to three digits, then
// groups of exactly three. The count of groups is bounded, so a long run of
// them is no number and costs no deep backtracking.
const RegexWrapper traps_cardinal_grouped = compiled(
    R"re((?:^|(?<=\s))[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// The German way of writing a decimal number with thousands: "1.250,99",
// also after a currency sign ("€1.250,99").
const RegexWrapper traps_num_grouped_comma =
    compiled(R"re((?:^|(?<=[\s$€¥£¢₿₪₽]))[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}\,[0-9]+)re");
// An amount followed by its currency sign ("5,50 €", "15€", "3 Millionen €")
// and a percentage ("50 %"); the number is plain or grouped in thousands.
const RegexWrapper traps_currency_after = compiled(
    R"re((?:^|(?<=\s))(?<number>[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+(?:\.[0-9]+)?)[^\S\n]?(?:(?<scale>Millionen|Million|Milliarden|Milliarde|Tausend)[^\S\n])?(?<currency>[$€¥£¢₿₪₽])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_percent = compiled(
    R"re((?:^|(?<=\s))(?<number>[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+(?:\.[0-9]+)?)[^\S\n]?%(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// A sign directly before a digit: "-" or "+" at the start of a word, or the
// minus sign U+2212 anywhere. "10-20" stays a range, and so do "10 -20" and
// "10 - 20": a "-" after a number and a space is the dash between two numbers.
const RegexWrapper traps_sign =
    compiled(R"re((?:^|(?<=\s))(?:\+|(?<![0-9]\s)\-)(?=[0-9])|\x{2212}(?=[0-9]))re");
// A character that may be a fraction written as one character ("½", "¾");
// the reader asks the shared table of fraction characters which it is.
const RegexWrapper traps_vulgar_fraction = compiled(R"re([\x{00BC}-\x{00BE}\x{2150}-\x{215F}\x{2189}])re");
// A number grouped in thousands by spaces, as German also writes it
// ("10 000", "1 234 567", with a no-break, narrow no-break or thin space
// between the groups), or by apostrophes as Swiss German does ("1'000"): a
// first group of one to three digits, then groups of exactly three. A number written right after another and a space ("+49 30
// 123 456") is no first group, and a run of groups longer than the bound is
// left in pieces.
const RegexWrapper traps_spaced_groups = compiled(
    R"re((?<![0-9\w\.,])(?<![0-9]\s)[1-9][0-9]{0,2}(?:[ \x{00A0}\x{202F}\x{2009}'\x{2019}][0-9]{3}){1,6}(?![0-9])(?![ \x{00A0}\x{202F}\x{2009}'\x{2019}][0-9]{3}(?![0-9])))re");
// A decade or a group of years: "90er", "die 1990er", "in den 20ern".
const RegexWrapper traps_decade = compiled(
    R"re((?:^|(?<=\s))(?<number>[1-9][0-9]*0)(?<ending>ern|er)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// Digits no reader took ("§5", "192.168.0.1", "10:30:45"): each run is read
// as a number of its own.
const RegexWrapper traps_digits_left = compiled(R"re([0-9]+)re");
// A number grouped in thousands with points ("1.500 EUR") is one number.
const RegexWrapper traps_currency_long = compiled(
    R"re((?:^|(?<=\s))(?<number>[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)\s*(?:(?<scale>Millionen|Million|Milliarden|Milliarde|Tausend)\s)?(?<currency>USD|EUR|JPY|GBP|ILS|NIS|RUB)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// A number grouped in thousands with points ("$1.000") is one number; "US"
// before the dollar sign names the dollar ("US$5").
const RegexWrapper traps_currency = compiled(
    R"re((?:^|(?<=\s))(?<country>US)?(?<currency>[$€¥£¢₿₪₽])(?<number>[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+|[0-9]+\.[0-9]+)(?<quant>[KMBT])?(\s+(?<long_quant>thousand|million|billion|trillion|Millionen|Million|Milliarden|Milliarde|Tausend))?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
// A currency sign before its amount, apart from it by a space or joined to
// "US" by a hyphen ("€ 5", "US-$ 5"): the sign joined to the amount, as the
// currency pass reads it. A sign after an amount and a space ("5 € 10") is
// that amount's.
const RegexWrapper traps_currency_before = compiled(
    R"re((?:^|(?<=\s))(?<![0-9][^\S\n])(?<country>US\-?)?(?<currency>[$€¥£¢₿₪₽])[^\S\n]?(?=[0-9]))re");
// A date written year-month-day ("2023-12-24"), as ISO 8601 writes it.
const RegexWrapper traps_iso_date = compiled(
    R"re((?<![0-9\.\-])(?<year>[12][0-9]{3})\-(?<month>0[1-9]|1[0-2])\-(?<day>0[1-9]|[12][0-9]|3[01])(?![0-9]|\-[0-9]))re");
// The abbreviated scale words after a number ("3 Mio.", "2,5 Mrd.", "5 Tsd.").
const RegexWrapper traps_scale_abbr = compiled(
    R"re((?<![0-9\.,])(?<number>[0-9]+(?:[\.,][0-9]+){0,6})[^\S\n](?<scale>Mio|Mrd|Tsd)\.?(?![A-Za-zÄÖÜäöüß]))re");
// A number grouped in thousands with points ("10.000 km") is one number.
// "Grad" and "Min." are words of their own, not a prefix ("G", "M") before
// another unit ("rad", "in."): the prefixes do not take them apart, and
// "Min." is the minute. No prefix stands before the inch "in.": "5 min." is
// the minute and "5 hin." no hecto-inch.
const RegexWrapper traps_SI = compiled(
    R"re((?:^|(?<=\s))(?<number>[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)\s*(?<numquant>(?:c|k|M(?!in)|G(?!rad)|m|μ|n|p|h)(?!in\.))?(?<numerator>(Min\.?|in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(\s?[*·]\s?(Min\.?|in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A))?)(?<numexp>²|\^2|³|\^3)?(\s?\/\s?(?<denumquant>(?:c|k|M(?!in)|G(?!rad)|m|μ|n|p|h)(?!in\.))?(?<denumerator>Min\.?|in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(?<denumexp>²|\^2|³|\^3)?)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");

const RegexWrapper traps_date = compiled(
    R"re((?:^|(?<=\s))(?<day>(?:[1-2][0-9]|3[01]|[1-9]))\.\s+?(?<month>Januar|Jan\.?|Februar|Feb\.?|März|April|Apr\.?|Mai|Juni|Jun\.?|Juli|Jul\.?|August|Aug\.?|September|Sept\.?|Oktober|Okt\.?|November|Nov\.?|Dezember|Dez\.?)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re",
    true);
// A date written day.month.year with points, as German writes it. It does
// not begin inside a run of digits nor end before one. Its year has two or
// four digits: "2.1.3" is a chapter or a version, not a date.
const RegexWrapper traps_dotted_date = compiled(
    R"re((?<![0-9])(?<day>0?[1-9]|[12][0-9]|3[01])\.(?<month>0?[1-9]|1[0-2])\.(?<year>[0-9]{4}|[0-9]{2})(?![0-9]))re");
// A date without a year, "24.12.": the point after the month is the
// ordinal's and belongs to the date. Neither a digit nor "digit." stands
// before it, so the tail of "2.1.3." is no date.
const RegexWrapper traps_day_month = compiled(
    R"re((?<![0-9])(?<![0-9]\.)(?<day>0?[1-9]|[12][0-9]|3[01])\.(?<month>0?[1-9]|1[0-2])\.(?![0-9]))re");
// Month first, as dates with slashes are written; like the dotted dates it
// does not begin inside a run of digits.
const RegexWrapper traps_numeric_date = compiled(
    R"re((?<![0-9])(?<month>0?[1-9]|1[0-2])\s*(?<delim>(?:\/|\.))\s*(?<day>0?[1-9]|[12][0-9]|3[01])\s*(?:\/|\.)\s*(?<year>[0-9]{1,4}))re");

}  // namespace normalizer
}  // namespace lexon::de
