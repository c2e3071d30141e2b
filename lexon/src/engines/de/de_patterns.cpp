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
const RegexWrapper traps_ordinal =
    compiled(R"re((?:^|(?<=\s))(?<number>[0-9]+)\.(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_cardinal_float =
    compiled(R"re((?:^|(?<=\s))([0-9]+\.[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_cardinal_int =
    compiled(R"re((?:^|(?<=\s))([0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_punctuation = compiled(R"re([\,\-\–\!\?\"\;]|[\.\:](?![0-9]))re");

const RegexWrapper traps_years =
    compiled(R"re((?:^|(?<=\s))[0-9]{4}(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_hours = compiled(
    R"re((?:^|(?<=\s))(?<hhmm>[0-9]\:[0-5][0-9]|[0-1][0-9]\:[0-5][0-9]|2[0-4]\:[0-5][0-9])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re",
    true);
const RegexWrapper traps_currency_long = compiled(
    R"re((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)\s*(?<currency>USD|EUR|JPY|GBP|ILS|NIS|RUB)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_currency = compiled(
    R"re((?:^|(?<=\s))(?<currency>[$€¥£¢₿₪₽])(?<number>[0-9]+|[0-9]+\.[0-9]+)(?<quant>[KMBT])?(\s+(?<long_quant>thousand|million|billion|trillion))?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");
const RegexWrapper traps_SI = compiled(
    R"re((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)\s*(?<numquant>c|k|M|G|m|μ|n|p|h)?(?<numerator>(in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(\s?[*·]\s?(in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A))?)(?<numexp>²|\^2|³|\^3)?(\s?\/\s?(?<denumquant>c|k|M|G|m|μ|n|p|h)?(?<denumerator>in\.|var|rad|pps|gal|deg|min|lbf?|yd|ft|VA|Pa|Wb|Nm|dB|°[CFK]?|lm?|Hz?|mi?|e?V|Wh?|L|K|J|h|g|G|F|T|N|S|s|C|Ω|A)(?<denumexp>²|\^2|³|\^3)?)?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re");

const RegexWrapper traps_date = compiled(
    R"re((?:^|(?<=\s))(?<day>(?:[1-2][0-9]|3[01]|[1-9]))\.\s+?(?<month>Januar|Jan\.?|Februar|Feb\.?|März|April|Apr\.?|Mai|Juni|Jun\.?|Juli|Jul\.?|August|Aug\.?|September|Sept\.?|Oktober|Okt\.?|November|Nov\.?|Dezember|Dez\.?)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))re",
    true);
const RegexWrapper traps_numeric_date = compiled(
    R"re((?<month>0?[1-9]|1[0-2])\s*(?<delim>(?:\/|\.))\s*(?<day>0?[1-9]|[12][0-9]|3[01])\s*(?:\/|\.)\s*(?<year>[0-9]{1,4}))re");

}  // namespace normalizer
}  // namespace lexon::de
