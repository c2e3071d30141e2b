#include "engines/es/es_normalizer.h"

#include <map>
#include <stdexcept>

#include "StringUtils.h"
#include "SuperStringU32.h"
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
const RegexWrapper traps_words_nums = compile(
    R"RX((?:^|(?<=\s))((?:[A-Za-z]+?[0-9]+?|[0-9]+?[A-Za-z]+?)(?:[A-Za-z0-9]*?(?=\s|$))))RX");
const RegexWrapper traps_words_nums_split_points = compile(R"RX((?<=[A-Za-z])(?=[0-9])|(?<=[0-9])(?=[A-Za-z]))RX");
const RegexWrapper traps_words_abrv_list = compile(
    R"RX(((?:^|(?<=\s))(?<abbr>(?i)APDO|APROX|AV|AVDA|DR|DRA|EE|UU|ESQ|ETC|FF|AA|GOB|GRAL|ING|LIC|MS|NÚM|PÁG|PDTE|PDTA|PROF|PROFA|SR|SRA|SRTA|TEL|UD|VD|UDS|VDS|VOL)(?<punc>\.|\s|\,|\-|\–|\!|\?|\"|\;|\:|$)))RX");

const RegexWrapper traps_ordinal = compile(
    R"RX((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9]){0,2500})(º|ª|er|os|as|o|a)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_cardinal_int =
    compile(R"RX((?:^|(?<=\s))([0-9]+(\,[0-9][0-9][0-9]){0,2500})(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_cardinal_float = compile(
    R"RX((?:^|(?<=\s))([0-9]+(\,[0-9][0-9][0-9]){0,2500}\.[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");

const RegexWrapper traps_sign = compile(R"RX((?:^|(?<=\s))(?<sign>[\-\+\x{2212}])(?=[0-9]))RX");
const RegexWrapper traps_fraction_char = compile(
    R"RX((?:^|(?<=\s))(?<whole>[0-9]+)?(?<fraction>[\x{00bc}-\x{00be}\x{2150}-\x{215e}])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_decimal_comma = compile(
    R"RX((?:^|(?<=\s))(?:[1-9][0-9]{0,2}(?:\.[0-9]{3}){1,6}|[0-9]+)\,[0-9]{1,2}(?![0-9]|\,[0-9])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_decade = compile(
    R"RX((?:^|(?<=\s))(?<word>[Ll]os|LOS|[Aa]ños|AÑOS)(?<gap>\s+)'?(?<decade>[0-9]*0)'?s(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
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
    std::string words = number_wordsES_double(whole + "." + number.substr(comma + 1), "cardinal");
    const size_t point = words.find(" punto ");
    if (point != std::string::npos) words.replace(point, 7, " coma ");
    return words;
  }
  const std::string digits = withoutCommas(number);
  return traps_cardinal_float.match(digits) ? number_wordsES_double(digits, "cardinal")
                                            : number_wordsES_int(digits, "cardinal");
}

std::string fractionWords(int numerator, int denominator) {
  static const std::map<int, std::string> parts = {{2, "medio"},  {3, "tercio"},  {4, "cuarto"},
                                                   {5, "quinto"}, {6, "sexto"},   {7, "séptimo"},
                                                   {8, "octavo"}, {9, "noveno"}, {10, "décimo"}};
  const std::string& part = parts.at(denominator);
  if (numerator == 1) return "un " + part;
  return number_wordsES_int(std::to_string(numerator), "cardinal") + " " + part + "s";
}

std::string norm_sign(const Match& match) { return u8(match.group("sign")) == "+" ? "más " : "menos "; }

// "½" is "un medio"; after a whole number "uno y medio", "dos y tres cuartos".
std::string norm_fraction_char(const Match& match) {
  struct Fraction {
    char32_t character;
    int numerator;
    int denominator;
  };
  static const Fraction fractions[] = {
      {U'\u00bc', 1, 4}, {U'\u00bd', 1, 2}, {U'\u00be', 3, 4}, {U'\u2150', 1, 7}, {U'\u2151', 1, 9},
      {U'\u2152', 1, 10}, {U'\u2153', 1, 3}, {U'\u2154', 2, 3}, {U'\u2155', 1, 5}, {U'\u2156', 2, 5},
      {U'\u2157', 3, 5}, {U'\u2158', 4, 5}, {U'\u2159', 1, 6}, {U'\u215a', 5, 6}, {U'\u215b', 1, 8},
      {U'\u215c', 3, 8}, {U'\u215d', 5, 8}, {U'\u215e', 7, 8},
  };
  const char32_t written = static_cast<const std::u32string&>(match.group("fraction")).front();
  for (const Fraction& f : fractions) {
    if (f.character != written) continue;
    const auto whole = match.group_opt("whole");
    if (!whole) return fractionWords(f.numerator, f.denominator);
    const std::string part =
        f.numerator == 1 && f.denominator == 2 ? "medio" : fractionWords(f.numerator, f.denominator);
    return number_wordsES_int(u8(*whole), "cardinal") + " y " + part;
  }
  return u8(match.group());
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
  const bool sign = text[pos] == U'-' || text[pos] == U'+' || text[pos] == U'\u2212';
  return sign && normalizer_shared::atWordStart(text, pos) && pos + 1 < text.size() &&
         normalizer_shared::isDigit(text[pos + 1]);
}

bool startsFractionChar(const std::u32string& text, size_t pos) {
  if (!normalizer_shared::atWordStart(text, pos)) return false;
  const size_t end = normalizer_shared::skipWhile(text, pos, normalizer_shared::isDigit);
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

// The number patterns take at most this many groups of thousands: the regex
// library's saved states grow with each group it repeats.
constexpr size_t kMaxThousandsGroups = 2500;

// A run of more groups would lose the groups past the bound, so such a run is
// cut with spaces in place of commas into equal pieces within the bound. Each
// piece is then over a thousand groups long, and a number that long is read
// digit by digit: every digit is read, in its place.
static void cutOverlongThousandsRuns(std::u32string& text) {
  const auto digit = [&text](size_t i) { return i < text.size() && text[i] >= U'0' && text[i] <= U'9'; };
  const auto groupAt = [&](size_t i) {
    return i < text.size() && text[i] == U',' && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
  };
  size_t i = 0;
  while (i < text.size()) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    while (digit(i)) ++i;
    const size_t firstComma = i;
    size_t groups = 0;
    while (groupAt(i)) {
      ++groups;
      i += 4;
    }
    if (groups <= kMaxThousandsGroups) continue;
    const size_t pieces = (groups + kMaxThousandsGroups - 1) / kMaxThousandsGroups;
    const size_t perPiece = (groups + pieces - 1) / pieces;
    for (size_t g = perPiece; g < groups; g += perPiece) text[firstComma + 4 * g] = U' ';
  }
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
  const auto decimalHandler = [](const Match& match) {
    return number_wordsES_double(withoutCommas(u8(match.group())), "cardinal");
  };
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
  std::u32string text = StringUtils::u8_to_u32(traps_brackets.sub(std::string(), input));
  cutOverlongThousandsRuns(text);
  passAt(traps_numeric_date, text, starts::esNumericDate, H(norm_numeric_date));
  // Before the dash passes, which would take a minus for a pause.
  passAt(traps_sign, text, startsSign, H(norm_sign));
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
  passAt(traps_currency_long, text, starts::currencyCode, H(norm_currency_long));
  passAt(traps_currency, text, starts::esCurrency, H(norm_currency));
  passAt(traps_date, text, starts::esMonthDate, H(norm_date));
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
