#include "engines/es/es_normalizer.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "VulgarFraction.h"
#include "engines/en/normalizer_shared.h"
#include "number_words.h"

namespace lexon {

// Number readers of the Spanish normaliser.
static std::string number_wordsES_int(const std::string& number, const std::string& to) {
  return number_words_as_int("es", number, to);
}
static std::string number_wordsES_double(const std::string& number, const std::string& to) {
  return number_words_as_double("es", number, to);
}

namespace es {
namespace normalizer {

static RegexWrapper compile(const char* pattern, int flags = 0) { return re.compile(std::string(pattern), flags); }

const RegexWrapper traps_brackets = compile(R"RX([\(\)\[\]\{\}])RX");
const RegexWrapper traps_dashes =
    compile(R"RX((?:^|(?<=\s))[\‐\‒\–\—\―\-\;\:]|[\‐\‒\–\—\―\-\;\:](?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_hyphens = compile(R"RX((?<!\s)[\‐\‒\–\—\―\-](?!\s))RX");
const RegexWrapper traps_apostrophe = compile(R"RX(‘|\'\s\'|\'\s|\s\')RX");
const RegexWrapper traps_extra_whitespaces = compile(R"RX([^\S\n]{2,})RX");
const RegexWrapper traps_punctuation =
    compile(R"RX([\,\-\–\!\?\"”“\;]|[\.\:](?![0-9]|\'[\.\,\-\–\!\?\"”“\;\:]))RX");
const RegexWrapper traps_all_caps = compile(
    R"RX((?:^|(?<=\s))([A-Z\x{00c0}-\x{00c5}\x{00c7}-\x{00cf}\x{00d1}-\x{00d6}\x{00d9}-\x{00dd}\.]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_multi_pause = compile(R"RX((\,\s)+)RX");

const RegexWrapper traps_email = compile(
    R"RX((?:^|(?<=\s))(?<email_name>[a-zA-Z0-9_.+-]+)@(?<server_name>[a-zA-Z0-9-]+)\.(?<server_extension>[a-zA-Z0-9.-]+))RX");
// A number holds at most 2,500 thousands groups (10,000 characters; from ten
// characters on it is read digit by digit anyway): the regular-expression
// library keeps a saved state for every repetition of a group, and an
// unbounded run of groups would exhaust its stack.
//
// Spanish writes a decimal comma too ("12,5%"): the number is kNumberPattern.
// With a decimal comma the thousands may be grouped with points, as most
// Spanish writing groups them ("1.234,56"); a point without a decimal comma
// after its groups stays a decimal point ("1.000").
const char kNumberPattern[] =
    R"RX((?:[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+)\,[0-9]{1,2}(?![0-9]|\,[0-9])|[0-9]+(\,[0-9][0-9][0-9]){0,2500}(\.[0-9]+)?)RX";
static const std::string kWordEnd = R"RX((?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX";

const RegexWrapper traps_bidirectional_symbols =
    re.compile(R"RX((?:^|(?<=\s))((?<before_symbol>[%#])(?<number1>)RX" + std::string(kNumberPattern) +
                   R"RX()|(?<number2>)RX" + kNumberPattern + R"RX()(?<after_symbol>[%#])))RX" + kWordEnd,
               0);
const RegexWrapper traps_misc = compile(R"RX((?<symbol>[%#@&]))RX");
// A word of letters and digits ("14h21", "MP3"), also before the marks that
// end a word ("14h21."). The run is taken whole at once (an atomic group), so
// a long run that ends in another character fails in one step per word.
const RegexWrapper traps_words_nums = compile(
    R"RX((?:^|(?<=\s))((?=[A-Za-z0-9]*?(?:[A-Za-z][0-9]|[0-9][A-Za-z]))(?>[A-Za-z0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9]))))RX");
const RegexWrapper traps_words_nums_split_points = compile(R"RX((?<=[A-Za-z])(?=[0-9])|(?<=[0-9])(?=[A-Za-z]))RX");
const RegexWrapper traps_words_abrv_list = compile(
    R"RX(((?:^|(?<=\s))(?<abbr>(?i)APDO|APROX|AV|AVDA|DR|DRA|EE|UU|ESQ|ETC|FF|AA|GOB|GRAL|ING|LIC|MS|NÚM|PÁG|PDTE|PDTA|PROF|PROFA|SR|SRA|SRTA|TEL|UD|VD|UDS|VDS|VOL)(?<punc>\.|\s|\,|\-|\–|\!|\?|\"|\;|\:|$)))RX");

// An ordinal: the number, then "º", "ª", "er", "os" or "as", with or without
// a point before ("1.º", "1.ª", "1.er"), the endings written in America
// ("1ro", "2do", "3ra", "4to", "7mo", "8vo", "9no"), or "o" or "a".
const RegexWrapper traps_ordinal = compile(
    R"RX((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9]){0,2500})(\.?(?:º|ª|ero|era|er|os|as|ro|ra|do|da|to|ta|vo|va|no|na|mo|ma)|o|a)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_cardinal_int =
    compile(R"RX((?:^|(?<=\s))([0-9]+(\,[0-9][0-9][0-9]){0,2500})(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_cardinal_float = compile(
    R"RX((?:^|(?<=\s))([0-9]+(\,[0-9][0-9][0-9]){0,2500}\.[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");

// A "-" written after a number and one white-space character ("de 5 -10
// años") is the dash of a range, as in "5-10" and "5 - 10", not a minus.
const RegexWrapper traps_sign =
    compile(R"RX((?:^|(?<=\s))(?<sign>(?<![0-9]\s)\-|[\+\x{2212}\x{00b1}])(?=[0-9]))RX");
const RegexWrapper traps_fraction_char = compile(
    R"RX((?:^|(?<=\s))(?:(?<whole>[0-9]+)[^\S\n]?)?(?<fraction>[\x{00bc}-\x{00be}\x{2150}-\x{215e}])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_decimal_comma = compile(
    R"RX((?:^|(?<=\s))(?:[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+)\,[0-9]{1,2}(?![0-9]|\,[0-9])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_decade = compile(
    R"RX((?:^|(?<=\s))(?<word>[Ll]os|LOS|[Aa]ños|AÑOS)(?<gap>\s+)'?(?<decade>[0-9]*0)'?s(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
// A quotation mark or an opening "¿" or "¡" straight before a number (or
// before an article and a number: "«el 3/9»"), and up to three quotation
// marks or "…" straight after a number or after a number and its unit
// ("«84cm»", "«7 h»"): the number passes take a number only at the start of
// a word and end it only before the marks of kWordEnd.
const RegexWrapper traps_quote_by_number = compile(
    R"RX((?:^|(?<=\s))(?<open>[\"“”„«»‹›'‘’‚¿¡])(?=(?:(?:[Ee][Ll]|[Dd][Ee][Ll]|[Aa][Ll]|[Ll][Aa][Ss]?)\s)?[$€¥£¢₿₪₽#\-\x{2212}\+\x{00b1}]?[0-9]|[A-Za-z]{1,8}[0-9]|[A-Z]{1,3}[$€¥£¢₿₪₽])|(?:(?<=[0-9%$€¥£¢₿₪₽°])|(?<=[0-9])(?<unit>[A-Za-z°μΩ²³/]{1,6})|(?<=[0-9]\s)(?<spaced_unit>[A-Za-z°μΩ]{1,3}[A-Za-z²³/]{0,5}))(?<close>[\"“”»«›‹'’‘…]{1,3})(?=$|[\s\,\-\–\!\?\"“”»›'’\;…]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_currency_country =
    compile(R"RX((?:^|(?<=\s))[A-Z]{1,3}(?=[$€¥£¢₿₪₽]\s?[0-9]))RX");
const RegexWrapper traps_dotted_numbers =
    compile(R"RX((?:^|(?<=\s))[0-9]{1,9}(?:\.[0-9]{1,9}){2,40}(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_number_sign = compile(R"RX((?:^|(?<=\s))(?<letter>[Nn])\.?[º°](?=[^\S\n]?[0-9]))RX");
const RegexWrapper traps_year_apostrophe = compile(R"RX((?:^|(?<=\s))'(?=[0-9]{2}(?![0-9])))RX");

// The capitals a marked Spanish word is made of: A-Z and the accented
// Latin-1 capitals the bad-character pass keeps.
static bool isMarkedCapital(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= 0xc0 && c <= 0xc5) || (c >= 0xc7 && c <= 0xcf) ||
         (c >= 0xd1 && c <= 0xd6) || (c >= 0xd9 && c <= 0xdd);
}

static const std::map<SuperStringU32, std::string> traps_word_abrv = {
    {U"APDO", "APARTADO POSTAL"}, {U"APROX", "APROXIMADAMENTE"}, {U"AV", "AVENIDA"},    {U"AVDA", "AVENIDA"},
    {U"DR", "DOCTOR"},            {U"DRA", "DOCTORA"},           {U"EE", "ESTADOS"},    {U"UU", "UNIDOS"},
    {U"ESQ", "ESQUINA"},          {U"ETC", "ETCÉTERA"},          {U"FF", "FUERZAS"},    {U"AA", "ARMADAS"},
    {U"GOB", "GOBIERNO"},         {U"GRAL", "GENERAL"},          {U"ING", "INGENIERO"}, {U"LIC", "LICENCIADO"},
    {U"MS", "MANUSCRITO"},        {U"NÚM", "NÚMERO"},            {U"PÁG", "PÁGINA"},    {U"PDTE", "PRESIDENTE"},
    {U"PDTA", "PRESIDENTA"},      {U"PROF", "PROFESOR"},         {U"PROFA", "PROFESORA"}, {U"SR", "SEÑOR"},
    {U"SRA", "SEÑORA"},           {U"SRTA", "SEÑORITA"},         {U"TEL", "TELÉFONO"},  {U"UD", "USTED"},
    {U"VD", "USTED"},             {U"UDS", "USTEDES"},           {U"VDS", "USTEDES"},   {U"VOL", "VOLUMEN"},
};

static const std::map<std::string, std::string> traps_misc_symbols = {
    {"%", "por ciento"}, {"#", "hashtag"}, {"@", "a las"}, {"&", "y"}};

static std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

static std::string withoutCommas(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ',') out.push_back(c);
  return out;
}

std::string strip(const std::string& text) {
  const char* space = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string norm_email(const Match& match) {
  const SuperStringU32 extension = match.group_opt("server_extension").value();
  return u8(match.group("email_name")) + " arroba " + u8(match.group("server_name")) + " punto " + u8(extension);
}

// A decimal number of ten characters or more: its whole part (a number of
// ten digits or more digit by digit), the point word and its decimals digit
// by digit, without the zeros that end them, as a shorter number reads.
static std::string longDecimalWords(const std::string& whole, std::string decimals, const char* pointWord) {
  std::string words = number_wordsES_int(whole.empty() ? "0" : whole, "cardinal");
  while (!words.empty() && words.back() == ' ') words.pop_back();
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (decimals.empty()) return words;
  words += std::string(" ") + pointWord;
  for (char digit : decimals) words += " " + number_wordsES_int(std::string(1, digit), "cardinal");
  return words;
}

std::string readNumber(const std::string& number) {
  const size_t comma = number.find(',');
  const bool decimalComma = comma != std::string::npos && number.size() - comma <= 3 &&
                            number.find(',', comma + 1) == std::string::npos &&
                            (number.find('.') == std::string::npos || number.rfind('.') < comma);
  if (decimalComma) {
    // Read as the same number with a decimal point, the points that group
    // its thousands removed; the point word becomes "coma" (a number of ten
    // characters or more is read digit by digit, without either word).
    std::string whole;
    for (char c : number.substr(0, comma))
      if (c != '.') whole.push_back(c);
    if (whole.size() + number.size() - comma >= 10) return longDecimalWords(whole, number.substr(comma + 1), "coma");
    std::string words = number_wordsES_double(whole + "." + number.substr(comma + 1), "cardinal");
    const size_t point = words.find(" punto ");
    if (point != std::string::npos) words.replace(point, 7, " coma ");
    return words;
  }
  const std::string digits = withoutCommas(number);
  if (!traps_cardinal_float.match(digits)) return number_wordsES_int(digits, "cardinal");
  const size_t point = digits.find('.');
  if (digits.size() >= 10) return longDecimalWords(digits.substr(0, point), digits.substr(point + 1), "punto");
  return number_wordsES_double(digits, "cardinal");
}

std::string fractionWords(int numerator, int denominator) {
  static const std::map<int, std::string> parts = {{2, "medio"},  {3, "tercio"},  {4, "cuarto"},
                                                   {5, "quinto"}, {6, "sexto"},   {7, "séptimo"},
                                                   {8, "octavo"}, {9, "noveno"}, {10, "décimo"}};
  const std::string& part = parts.at(denominator);
  if (numerator == 1) return "un " + part;
  return number_wordsES_int(std::to_string(numerator), "cardinal") + " " + part + "s";
}

std::string norm_sign(const Match& match) {
  const std::string sign = u8(match.group("sign"));
  return sign == "+" ? "más " : sign == "\u00b1" ? "más menos " : "menos ";
}

// "½" is "un medio"; after a whole number "uno y medio", "dos y tres cuartos".
std::string norm_fraction_char(const Match& match) {
  const char32_t written = static_cast<const std::u32string&>(match.group("fraction")).front();
  const auto fraction = talvex_text::vulgarFraction(written);
  if (!fraction) return u8(match.group());
  const auto whole = match.group_opt("whole");
  if (!whole) return fractionWords(fraction->numerator, fraction->denominator);
  const std::string part = fraction->numerator == 1 && fraction->denominator == 2
                               ? "medio"
                               : fractionWords(fraction->numerator, fraction->denominator);
  return number_wordsES_int(u8(*whole), "cardinal") + " y " + part;
}

// The marks that become pauses are set apart from the number by a space;
// the others (which the purge would remove) are dropped.
// "n.º 12", "Nº 5": "número", "Número".
std::string norm_number_sign(const Match& match) {
  return u8(match.group("letter")) == "N" ? "Número " : "número ";
}

bool startsNumberSign(const std::u32string& text, size_t pos) {
  return (text[pos] == U'n' || text[pos] == U'N') && normalizer_shared::atWordStart(text, pos);
}

bool startsCurrencyCountry(const std::u32string& text, size_t pos) {
  return normalizer_shared::isUpper(text[pos]) && normalizer_shared::atWordStart(text, pos);
}

std::string norm_dotted_numbers(const Match& match) {
  const std::string written = u8(match.group());
  std::string out;
  size_t start = 0;
  for (size_t point = written.find('.');; point = written.find('.', start)) {
    if (!out.empty()) out += " punto ";
    out += number_wordsES_int(written.substr(start, point - start), "cardinal");
    if (point == std::string::npos) break;
    start = point + 1;
  }
  return out;
}

// A unit written between the number and the mark ("«84cm»", "«7 h»") stays.
std::string norm_quote_by_number(const Match& match) {
  if (const auto open = match.group_opt("open")) {
    const std::u32string mark = *open;
    return mark == U"\"" || mark == U"\u201c" || mark == U"\u201d" ? u8(mark) + " " : "";
  }
  std::string unit;
  if (const auto written = match.group_opt("unit")) unit = u8(*written);
  if (const auto written = match.group_opt("spaced_unit")) unit = u8(*written);
  for (char32_t mark : static_cast<const std::u32string&>(match.group("close")))
    if (mark == U'"' || mark == U'\u201c' || mark == U'\u201d') unit += " " + u8(std::u32string(1, mark));
  return unit;
}

static bool isQuoteMark(char32_t c) {
  return normalizer_shared::oneOf(
      c, U"\"\u201c\u201d\u201e\u00ab\u00bb\u2039\u203a'\u2018\u2019\u201a\u00bf\u00a1\u2026");
}

// A mark, or a unit's first character right after a number or after a
// number and one white-space character.
bool startsQuoteByNumber(const std::u32string& text, size_t pos) {
  if (isQuoteMark(text[pos])) return true;
  if (pos == 0 || normalizer_shared::maybeSpace(text[pos])) return false;
  return normalizer_shared::isDigit(text[pos - 1]) ||
         (pos >= 2 && normalizer_shared::maybeSpace(text[pos - 1]) && normalizer_shared::isDigit(text[pos - 2]));
}

std::string norm_decimal_comma(const Match& match) { return readNumber(u8(match.group())); }

// "los 90s", "los '90s" and "años 80's" are the decade: the word and the number.
std::string norm_decade(const Match& match) {
  return u8(match.group("word")) + u8(match.group("gap")) + u8(match.group("decade"));
}

// A word of three or four characters, white space, an optional apostrophe and a digit.
bool startsDecade(const std::u32string& text, size_t pos) {
  namespace shared = normalizer_shared;
  if (!shared::atWordStart(text, pos)) return false;
  size_t q = pos;
  while (q < text.size() && q - pos < 5 && !shared::maybeSpace(text[q])) ++q;
  if (q - pos < 3 || q - pos > 4 || q == text.size()) return false;
  q = shared::skipWhile(text, q, shared::maybeSpace);
  if (q < text.size() && text[q] == U'\'') ++q;
  return q < text.size() && shared::isDigit(text[q]);
}

bool startsYearApostrophe(const std::u32string& text, size_t pos) {
  return text[pos] == U'\'' && normalizer_shared::atWordStart(text, pos) && pos + 1 < text.size() &&
         normalizer_shared::isDigit(text[pos + 1]);
}

bool startsSign(const std::u32string& text, size_t pos) {
  const bool sign = text[pos] == U'-' || text[pos] == U'+' || text[pos] == U'\u2212' || text[pos] == U'\u00b1';
  return sign && normalizer_shared::atWordStart(text, pos) && pos + 1 < text.size() &&
         normalizer_shared::isDigit(text[pos + 1]);
}

bool startsFractionChar(const std::u32string& text, size_t pos) {
  if (!normalizer_shared::atWordStart(text, pos)) return false;
  size_t end = normalizer_shared::skipWhile(text, pos, normalizer_shared::isDigit);
  if (end > pos && end < text.size() && text[end] != U'\n' && normalizer_shared::maybeSpace(text[end])) ++end;
  if (end == text.size()) return false;
  const char32_t c = text[end];
  return (c >= 0xbc && c <= 0xbe) || (c >= 0x2150 && c <= 0x215e);
}

std::string norm_bidirectional_symbols(const Match& match) {
  const std::string before = u8(match.group_opt("before_symbol").value_or(SuperStringU32()));
  const std::string after = u8(match.group_opt("after_symbol").value_or(SuperStringU32()));
  std::string digits, word;
  if (before.empty()) {
    digits = u8(match.group("number2"));
    word = after == "#" ? "número" : traps_misc_symbols.at(after);
  } else {
    digits = u8(match.group("number1"));
    word = before == "#" ? "número" : traps_misc_symbols.at(before);
  }
  const std::string words = readNumber(digits);
  if (word == "número") return word + " " + words;
  return words + " " + word;
}

std::string norm_misc_symbols(const Match& match) {
  return " " + traps_misc_symbols.at(u8(match.group("symbol"))) + " ";
}

std::string norm_words_nums(const Match& match) {
  return u8(traps_words_nums_split_points.sub(std::string(" "), static_cast<const std::u32string&>(match.group())));
}

std::string norm_word_abrv(const Match& match) {
  const SuperStringU32 abbr = match.group("abbr");
  const SuperStringU32 punc = match.group("punc");
  const SuperStringU32 upper = abbr.upper();
  const std::string word = abbr == upper ? traps_word_abrv.at(abbr)
                                         : u8(SuperStringU32(traps_word_abrv.at(upper).c_str()).lower());
  if (!punc.empty() && punc.front() == U'.') return word + " ";
  return word + u8(punc) + " ";
}

}  // namespace normalizer

using namespace normalizer;

const RegexWrapper bad_chars_pattern = re.compile(
    std::string(
        R"RX(([^A-Za-z\x{00c0}-\x{00c5}\x{00c7}-\x{00cf}\x{00d1}-\x{00d6}\x{00d9}-\x{00dd}\x{00e0}-\x{00e5}\x{00e7}-\x{00ef}\x{00f1}-\x{00f6}\x{00f9}-\x{00fd}\s.,\']+))RX"),
    0);

std::u32string _purge_bad_chars(const std::u32string& text, const Match& match) {
  return normalizer_shared::CapitalsMarkers(text, isMarkedCapital).purge(match);
}

// The characters that group a number's digits in threes besides the comma:
// the space, the no-break space, the narrow no-break space, the figure space
// and the thin space.
static bool isGroupSpace(char32_t c) {
  return c == U' ' || c == 0xa0 || c == 0x202f || c == 0x2007 || c == 0x2009;
}

// A number grouped in threes by spaces ("10 000", "1 234 567") or by two or
// more points ("86.434.411") is written without them, so it reads as one
// number: a point before a single group stays a decimal point ("1.000"). The
// first group has one to three digits and stands after no letter, digit,
// ".", ",", ":", "/" or "+" ("+34 912 345 678" is a phone number). A run
// followed by a further spaced number ("555 123 4567", a phone number), by a
// further point and digit ("192.168.10.1") or by a comma and three digits is
// left as written.
static bool joinDigitGroups(std::u32string& text) {
  using normalizer_shared::isDigit;
  const auto digit = [&text](size_t i) { return i < text.size() && isDigit(text[i]); };
  const auto groupAt = [&](size_t i) { return digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4); };
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!isDigit(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    const size_t lead = i;
    while (digit(i)) ++i;
    const char32_t before = lead > 0 ? text[lead - 1] : U' ';
    const bool canLead = i - lead <= 3 && !normalizer_shared::isAsciiLetter(before) &&
                         !normalizer_shared::oneOf(before, U".,:/+");
    size_t end = i;
    size_t groups = 0;
    char32_t kind = 0;  // U' ' for spaces, U'.' for points
    while (end < text.size()) {
      const char32_t k = isGroupSpace(text[end]) ? U' ' : text[end] == U'.' ? U'.' : 0;
      if (k == 0 || (kind != 0 && k != kind) || !groupAt(end)) break;
      kind = k;
      ++groups;
      end += 4;
    }
    bool join = canLead && (kind == U' ' ? groups >= 1 : groups >= 2);
    if (join && end < text.size()) {
      const char32_t next = text[end];
      const bool further = kind == U' ' ? isGroupSpace(next) : next == U'.';
      if (further && digit(end + 1)) join = false;
      if (next == U',' && digit(end + 1) && digit(end + 2) && digit(end + 3)) join = false;
    }
    for (size_t k = lead; k < end; ++k)
      if (!join || isDigit(text[k])) out.push_back(text[k]);
    i = end;
  }
  if (out.size() == text.size()) return false;
  text = std::move(out);
  return true;
}

static void refuseIllFormedUtf8(const std::string& text) {
  try {
    (void)StringUtils::u8_to_u32(text);
  } catch (const std::range_error&) {
    throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
  }
}

std::string normalize(const EsEngine* /*engine*/, const std::string& input) {
  using H = MatchCallbackU8;
  using normalizer_shared::passAt;
  namespace starts = normalizer_shared::starts;
  // The three number readers of the Spanish text.
  const auto ordinalHandler = [](const Match& match) {
    return number_wordsES_int(withoutCommas(u8(match.group("number"))), "ordinal");
  };
  const auto decimalHandler = [](const Match& match) { return readNumber(u8(match.group())); };
  const auto integerHandler = [](const Match& match) {
    return number_wordsES_int(withoutCommas(u8(match.group())), "cardinal");
  };
  const std::u32string pause = U" , ";
  const std::u32string space = U" ";

  // The caller's text is checked with the strict decoder first: the regex
  // library's own decoder takes the five- and six-byte lead bytes (F8-FD)
  // for four-byte ones and reads a character out of them. The brackets pass
  // then reads it with that decoder, which also refuses a character cut off
  // at the end. Both refusals are std::out_of_range, the caller's error.
  // After it the text stays in UTF-32 between passes; each pass is tried
  // only where a match can begin.
  refuseIllFormedUtf8(input);
  // Grouped numbers are joined while the brackets still stand, so the area
  // code of "(676) 090-6978" is not taken for a group of the number before.
  std::string source = input;
  if (std::u32string whole = StringUtils::u8_to_u32(input); joinDigitGroups(whole))
    source = StringUtils::u32_to_u8(whole);
  std::u32string text = StringUtils::u8_to_u32(traps_brackets.sub(std::string(), source));
  normalizer_shared::cutOverlongThousandsRuns(text);
  passAt(traps_quote_by_number, text, startsQuoteByNumber, H(norm_quote_by_number));
  // Before the day-first dates, which would take "14-10-28" out of "2014-10-28".
  passAt(traps_iso_date, text, startsIsoDate, H(norm_numeric_date));
  passAt(traps_numeric_date, text, starts::esNumericDate, H(norm_numeric_date));
  // Before the dash passes, which would take a minus for a pause.
  passAt(traps_sign, text, startsSign, H(norm_sign));
  passAt(traps_number_sign, text, startsNumberSign, H(norm_number_sign));
  passAt(traps_slash_pair, text, startsSlashPair, H(norm_slash_pair));
  passAt(traps_fraction_char, text, startsFractionChar, H(norm_fraction_char));
  passAt(traps_decade, text, startsDecade, H(norm_decade));
  passAt(traps_year_apostrophe, text, startsYearApostrophe, std::u32string());
  passAt(traps_dashes, text, starts::dashes, pause);
  passAt(traps_hyphens, text, starts::hyphens, space);
  passAt(traps_apostrophe, text, starts::apostrophe, std::u32string());
  passAt(traps_email, text, starts::email, H(norm_email));
  passAt(traps_bidirectional_symbols, text, starts::percentOrNumber, H(norm_bidirectional_symbols));
  passAt(traps_misc, text, starts::symbol, H(norm_misc_symbols));
  passAt(traps_extra_whitespaces, text, starts::extraWhitespace, space);
  passAt(traps_ordinal, text, starts::numberAtWordStart, H(ordinalHandler));
  passAt(traps_SI, text, starts::unit, H(norm_SI));
  passAt(traps_words_nums, text, starts::wordWithDigits, H(norm_words_nums));
  passAt(traps_hours, text, starts::esClock, H(norm_hours));
  passAt(traps_currency_country, text, startsCurrencyCountry, H([](const Match& m) { return u8(m.group()) + " "; }));
  passAt(traps_currency_long, text, starts::currencyCode, H(norm_currency_long));
  passAt(traps_currency, text, starts::esCurrency, H(norm_currency));
  passAt(traps_date, text, starts::esMonthDate, H(norm_date));
  passAt(traps_dotted_numbers, text, starts::numberAtWordStart, H(norm_dotted_numbers));
  // Before the decimal points, which would take "1.234" of "1.234,56".
  passAt(traps_decimal_comma, text, starts::numberAtWordStart, H(norm_decimal_comma));
  passAt(traps_cardinal_float, text, starts::decimal, H(decimalHandler));
  passAt(traps_cardinal_int, text, starts::numberAtWordStart, H(integerHandler));
  text = normalizer_shared::spaceCommas(text);
  passAt(traps_words_abrv_list, text, starts::shortWord, H(norm_word_abrv));
  passAt(traps_punctuation, text, starts::punctuation, pause);
  passAt(traps_extra_whitespaces, text, starts::extraWhitespace, space);
  passAt(traps_all_caps, text, starts::esCapitals,
                MatchCallbackU32([](const Match& m) { return U"&%" + static_cast<std::u32string>(m.group(1)) + U"%&"; }));
  normalizer_shared::readLeftDigits(text, "es");
  passAt(traps_extra_whitespaces, text, starts::extraWhitespace, space);
  text = normalizer_shared::collapseCommaPauses(text);
  {
    const normalizer_shared::CapitalsMarkers markers(text, isMarkedCapital);
    passAt(bad_chars_pattern, text, starts::esBadCharacter,
           MatchCallbackU32([&markers](const Match& m) { return markers.purge(m); }));
  }
  text = replace(text, U"\u00a0", U" ", -1);
  return StringUtils::u32_to_u8(text);
}

}  // namespace es
}  // namespace lexon
