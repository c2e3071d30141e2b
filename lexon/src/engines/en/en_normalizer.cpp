#include "engines/en/en_normalizer.h"

#include <unicode/uchar.h>

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "StringUtils.h"
#include "VulgarFraction.h"
#include "SuperStringU32.h"
#include "engines/en/EnEngine.h"
#include "engines/en/normalizer_shared.h"
#include "number_words.h"

namespace lexon {

// Number readers of the English normaliser.
static std::string number_wordsEN(int n, const std::string& to) { return number_words("en", (long long)n, to); }
static std::string number_wordsEN_int(const std::string& number, const std::string& to) {
  return number_words_as_int("en", number, to);
}
static std::string number_wordsEN_double(const std::string& number, const std::string& to) {
  return number_words_as_double("en", number, to);
}

namespace en {
namespace normalizer {

static RegexWrapper compile(const char* pattern, int flags = 0) { return re.compile(std::string(pattern), flags); }

// Patterns, in the order the handlers need them.
const RegexWrapper traps_brackets = compile(R"RX([\(\)\[\]\{\}])RX");
const RegexWrapper traps_dashes =
    compile(R"RX((?:^|(?<=\s))[\‐\‒\–\—\―\-\;\:]|[\‐\‒\–\—\―\-\;\:](?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_hyphens = compile(R"RX((?<!\s)[\‐\‒\–\—\―\-](?!\s))RX");
const RegexWrapper traps_apostrophe = compile(R"RX(‘|\'\s\'|\'\s|\s\')RX");
const RegexWrapper traps_extra_whitespaces = compile(R"RX([^\S\n]{2,})RX");
const RegexWrapper traps_punctuation =
    compile(R"RX([\,\-\–\!\?\"”“\;]|[\.\:](?![0-9]|\'[\.\,\-\–\!\?\"”“\;\:]))RX");
const RegexWrapper traps_all_caps =
    compile(R"RX((?:^|(?<=\s))([A-Z\.]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_multi_pause = compile(R"RX((\,\s)+)RX");

const std::string traps_phones =
    "\n"
    R"RX((?:(\+?\d{1,3})[ -])?\((\d\d\d)\)\ (\d\d\d)-(\d\d\d\d)|)RX"
    "\n"
    R"RX((?:(\+?\d{1,3})[ -])?(\d\d\d)[ -](\d\d\d)[ -](\d\d\d\d)|)RX"
    "\n"
    R"RX((?:(\+?\d{1,3})[ -])?(\d\d\d)\.(\d\d\d)\.(\d\d\d\d))RX"
    "\n";
const RegexWrapper traps_email = compile(
    R"RX((?:^|(?<=\s))(?<email_name>[a-zA-Z0-9_.+-]+)@(?<server_name>[a-zA-Z0-9-]+)\.(?<server_extension>[a-zA-Z0-9.-]+))RX");
const RegexWrapper traps_bidirectional_symbols = compile(
    R"RX((?:^|(?<=\s))((?<before_symbol>[%#])(?<number1>[0-9]+(\,[0-9][0-9][0-9]){0,2500}(\.[0-9]+)?)|(?<number2>[0-9]+(\,[0-9][0-9][0-9]){0,2500}(\.[0-9]+)?)(?<after_symbol>[%#]))(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_misc = compile(R"RX((?<symbol>[%#@&]))RX");
const RegexWrapper traps_words_nums = compile(
    R"RX((?:^|(?<=\s))((?:[A-Za-z]+?[0-9]+?|[0-9]+?[A-Za-z]+?)(?:[A-Za-z0-9]*?(?=\s|$|[\,\;\!\?\"…»”›“]|[\.\:](?![0-9A-Za-z])))))RX");
const RegexWrapper traps_words_nums_split_points = compile(R"RX((?<=[A-Za-z])(?=[0-9])|(?<=[0-9])(?=[A-Za-z]))RX");
const RegexWrapper traps_words_abrv_list = compile(
    R"RX(((?:^|(?<=\s))(?<abbr>(?i)MRS|MS|MR|DR|ST|CO|JR|MAJ|GEN|DRS|REV|LT|HON|SGT|CAPT|ESQ|LTD|COL|FT|MT)(?<punc>\.|\s|\,|\-|\–|\!|\?|\"|\;|\:|$)))RX");

const RegexWrapper traps_ordinal = compile(
    R"RX((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9]){0,2500})(?i:st|nd|rd|th)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_cardinal_int =
    compile(R"RX((?:^|(?<=\s))([0-9]+(\,[0-9][0-9][0-9]){0,2500})(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_cardinal_float = compile(
    R"RX((?:^|(?<=\s))([0-9]+(\,[0-9][0-9][0-9]){0,2500}\.[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
const RegexWrapper traps_years =
    compile(R"RX((?:^|(?<=\s))[0-9]{4}(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
// A simple fraction standing as a word: numerator 1-10, denominator 2-10.
const RegexWrapper traps_fraction = compile(
    R"RX((?:^|(?<=\s))(?<numerator>10|[1-9])\/(?<denominator>10|[2-9])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");

// Quotation marks and ellipses glued to a number, which the number passes
// would not take for a word's edge: an opening mark straight before a number
// or a word of letters and digits ("\"5 more\"", "“$20”", "«358»", "„358“",
// "'358'", "«A380»") and a closing one or an
// ellipsis straight after it, or after a number and its unit, scale letters
// or scale word ("358…", "«$6.1tn»", "„14th“", "‘$88 billion’"). A mark after a digit closes: "5\"-6\"" is
// five inches to six inches, with no minus. A single quotation mark opens no
// decade ("'90s") and closes before no letter or digit ("90's"); between
// feet and inches ("5'10\"") it parts the two numbers.
const RegexWrapper traps_quote_before_number = compile(
    R"RX((?<![0-9])(?<opening>[\"“„«‹])(?=[$€¥£¢₿₪₽#\-−\+\.'’]?[0-9]|[A-Za-z]{1,3}[0-9])|(?:^|(?<=\s))(?<single_opening>['’])(?=[$€¥£¢₿₪₽#\-−\+\.]?[0-9]|[A-Za-z]{1,3}[0-9]|['’][0-9]0s)(?![0-9]0s(?![A-Za-z0-9]))|(?:(?<=[0-9])|(?<=[0-9][A-Za-z%°$€¥£¢])|(?<=[0-9][A-Za-z]{2})|(?<=[0-9][A-Za-z]{3})|(?<=[0-9]['’]s)|(?<=[0-9]\sthousand)|(?<=[0-9]\smillion)|(?<=[0-9]\sbillion)|(?<=[0-9]\strillion)|(?<=[0-9]\spercent))(?:(?<closing>[”»›“…])|(?<single_closing>['’])(?![A-Za-z0-9]))|(?<=[0-9])(?<feet>['’])(?=[0-9]{1,2}[\"”]))RX");
// A sign written straight before a number: "-" or U+2212 at the start of a
// word ("-5", "−5 °C"), or "+". A "-" between two numbers ("10-20", "10 -
// 20", "5 -10") is a range and is left to the dash passes.
const RegexWrapper traps_number_sign =
    compile(R"RX((?:^|(?<=\s))(?<sign>(?<![0-9]\s)\-|[−\+])(?=[0-9]))RX");
// A country's letters written before a dollar sign ("US$92", "NZ$5", also
// after an opening quotation mark): said apart, before the amount.
const RegexWrapper traps_dollar_country =
    compile(R"RX((?:^|(?<=[\s\"“„«‹'’]))(?<country>US|AU|A|CA|C|NZ|HK|S|NT|R|Z)(?=\$[0-9]))RX");
// A fraction written as one character, with an optional whole number before it
// ("½", "1½", "2 ¾").
// The groups "glued_before" and "glued_after" (empty) take part where the
// fraction touches another character, which its words must stand apart from.
const RegexWrapper traps_fraction_character = compile(
    R"RX((?:(?:^|(?<=\s))(?<whole>[0-9]+)[^\S\n]?|(?<=\S)(?<glued_before>))?(?<fraction>[\x{00bc}-\x{00be}\x{2150}-\x{215e}])(?:(?=\S)(?<glued_after>))?)RX");
// A decade written with an apostrophe: "'90s", "90's", "1990's".
const RegexWrapper traps_decade_apostrophe = compile(
    R"RX((?:^|(?<=\s))(?:['’](?<short>[0-9]0)s|(?<full>[1-9][0-9]{0,2}0)['’]s)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
// Two numbers joined by a slash or a colon ("24/7", "50/50", "9/11", "16:9"),
// read apart. The simple fractions ("3/4") are left to the fraction pass,
// numeric dates ("1/2/05") to the date pass (a delimiter must follow the second
// number), and clock times have been read before.
const RegexWrapper traps_number_pair = compile(
    R"RX((?:^|(?<=\s))(?!(?:10|[1-9])\/(?:10|[2-9])(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))(?<first>[0-9]+(?:\,[0-9][0-9][0-9]){0,6})[\/\:](?<second>[0-9]+(?:\,[0-9][0-9][0-9]){0,6})(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");
// A decimal written without its leading zero (".5", ".25").
const RegexWrapper traps_point_decimal =
    compile(R"RX((?:^|(?<=\s))\.(?<digits>[0-9]+)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX");

// Compiled once here (the phone pattern is joined the way run_multiline_regex joins it).
static const RegexWrapper phones_joined = [] {
  std::vector<SuperStringU32> lines = SuperStringU32(StringUtils::u8_to_u32(traps_phones)).strip().splitlines();
  return re.compile(SuperStringU32(U"").join(lines), 0);
}();
static const RegexWrapper whitespace_run = compile(R"RX(\s+)RX");

static const std::map<SuperStringU32, SuperStringU32> traps_word_abrv = {
    {U"MRS", U"MISSES"},  {U"MS", U"MISS"},        {U"MR", U"MISTER"},     {U"DR", U"DOCTOR"},
    {U"ST", U"SAINT"},    {U"CO", U"COMPANY"},     {U"JR", U"JUNIOR"},     {U"MAJ", U"MAJOR"},
    {U"GEN", U"GENERAL"}, {U"DRS", U"DOCTORS"},    {U"REV", U"REVEREND"},  {U"LT", U"LIEUTENANT"},
    {U"HON", U"HONORABLE"}, {U"SGT", U"SERGEANT"}, {U"CAPT", U"CAPTAIN"},  {U"ESQ", U"ESQUIRE"},
    {U"LTD", U"LIMITED"}, {U"COL", U"COLONEL"},    {U"FT", U"FORT"},       {U"MT", U"MOUNT"},
};

static const std::map<std::string, std::string> traps_misc_symbols = {
    {"%", "percent"}, {"#", "hashtag"}, {"@", "at"}, {"&", "and"}};

static std::string u8(const std::u32string& text) { return StringUtils::u32_to_u8(text); }

static std::string withoutCommas(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ',') out.push_back(c);
  return out;
}

std::string norm_phones(const Match& match) {
  SuperStringU32 result;
  for (const auto& group : match.groups_opt()) {
    if (!group) continue;
    const SuperStringU32 joined = SuperStringU32(U" ").join(group->split_chars());
    result += U" " + joined + U" , ";
  }
  return u8(result.replace(std::u32string(U"+"), std::u32string(U" plus "), -1));
}

std::string norm_email(const Match& match) {
  return u8(match.group("email_name")) + " " + traps_misc_symbols.at("@") + " " + u8(match.group("server_name")) +
         " dot " + u8(match.group("server_extension"));
}

std::string norm_bidirectional_symbols(const Match& match) {
  const std::string before = u8(match.group_opt("before_symbol").value_or(SuperStringU32()));
  const std::string after = u8(match.group_opt("after_symbol").value_or(SuperStringU32()));
  std::string digits, word;
  if (before.empty()) {
    digits = u8(match.group("number2"));
    word = after == "#" ? "number" : traps_misc_symbols.at(after);
  } else {
    digits = u8(match.group("number1"));
    word = before == "#" ? "number" : traps_misc_symbols.at(before);
  }
  digits = withoutCommas(digits);
  const std::string words = traps_cardinal_float.match(digits) ? number_wordsEN_double(digits, "cardinal")
                                                              : number_wordsEN_int(digits, "cardinal");
  if (word == "number") return word + " " + words;
  return words + " " + word;
}

std::string norm_misc_symbols(const Match& match) {
  return " " + traps_misc_symbols.at(u8(match.group("symbol"))) + " ";
}

std::string norm_ordinal(const Match& match) {
  return number_wordsEN_int(withoutCommas(u8(match.group("number"))), "ordinal");
}

std::string norm_words_nums(const Match& match) {
  return u8(traps_words_nums_split_points.sub(std::string(" "), static_cast<const std::u32string&>(match.group())));
}

std::string norm_years(const Match& match) {
  const int v = *match.group_int_opt();
  if (v > 2099) return u8(match.group());
  return number_wordsEN(v, "year");
}

std::string norm_cardinal_float(const Match& match) {
  return number_wordsEN_double(withoutCommas(u8(match.group())), "cardinal");
}

std::string norm_cardinal_int(const Match& match) { return norm_cardinal_float(match); }

// The numerator's cardinal, then the denominator: "half" and "quarter" for 2
// and 4, the ordinal for the others, in the plural after any numerator but
// one ("one half", "three quarters", "two thirds").
static std::string fractionWords(int numerator, int denominator) {
  const bool plural = numerator != 1;
  std::string part;
  if (denominator == 2) part = plural ? "halves" : "half";
  else if (denominator == 4) part = plural ? "quarters" : "quarter";
  else part = number_wordsEN(denominator, "ordinal") + (plural ? "s" : "");
  return number_wordsEN(numerator, "cardinal") + " " + part;
}

std::string norm_fraction(const Match& match) {
  return fractionWords(*match.group_int_opt("numerator"), *match.group_int_opt("denominator"));
}

std::string norm_number_sign(const Match& match) {
  return match.group("sign") == SuperStringU32(U"+") ? "plus " : "minus ";
}

// "1½" -> "one and one half": the whole number, "and", then the fraction
// read as its slash form reads.
std::string norm_fraction_character(const Match& match) {
  std::string words;
  if (const auto fraction = talvex_text::vulgarFraction(match.group("fraction").front()))
    words = fractionWords(fraction->numerator, fraction->denominator);
  if (const auto whole = match.group_opt("whole")) words = number_wordsEN_int(u8(*whole), "cardinal") + " and " + words;
  if (match.start("glued_before") >= 0) words = " " + words;
  if (match.start("glued_after") >= 0) words += " ";
  return words;
}

// "'90s" -> "nineties", "1990's" -> "nineteen nineties", as "90s" and "1990s" read.
std::string norm_decade_apostrophe(const Match& match) {
  if (const auto full = match.group_opt("full")) return decade_words(u8(*full));
  const std::string digits = u8(match.group("short"));
  // The decade of 2000 has no two-digit name of its own: the one "2000s" reads.
  return decade_words(digits == "00" ? "2000" : digits);
}

// ".25" -> "point two five", as the decimals of "0.25" read.
std::string norm_point_decimal(const Match& match) {
  std::string words = "point";
  for (char32_t digit : static_cast<const std::u32string&>(match.group("digits")))
    words += " " + number_wordsEN(static_cast<int>(digit - U'0'), "cardinal");
  return words;
}

// Each number of the pair on its own: "24/7" -> "twenty four seven".
std::string norm_number_pair(const Match& match) {
  return number_wordsEN_int(withoutCommas(u8(match.group("first"))), "cardinal") + " " +
         number_wordsEN_int(withoutCommas(u8(match.group("second"))), "cardinal");
}

std::string norm_word_abrv(const Match& match) {
  const SuperStringU32 abbr = match.group("abbr");
  const SuperStringU32 punc = match.group("punc");
  const SuperStringU32 upper = abbr.upper();
  const SuperStringU32 word = abbr == upper ? traps_word_abrv.at(abbr) : traps_word_abrv.at(upper).lower();
  if (!punc.empty() && punc.front() == U'.') return u8(word) + " ";
  return u8(word + punc) + " ";
}

// Code point -> the code point named without its " WITH ..." part (itself
// when there is none). Names are looked up once per code point.
static char32_t baseCharacter(char32_t c) {
  if (c < 0x80) return c;  // no ASCII character's name holds " WITH "
  static std::mutex lock;
  static std::unordered_map<char32_t, char32_t> cache;
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
  }
  char32_t out = c;
  char name[200];
  UErrorCode error = U_ZERO_ERROR;
  u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &error);
  if (U_SUCCESS(error)) {
    std::string text(name);
    const size_t with = text.find(" WITH ");
    if (with != std::string::npos) {
      text.resize(with);
      UErrorCode lookupError = U_ZERO_ERROR;
      const UChar32 found = u_charFromName(U_UNICODE_CHAR_NAME, text.c_str(), &lookupError);
      if (U_SUCCESS(lookupError)) out = static_cast<char32_t>(found);
    }
  }
  std::lock_guard<std::mutex> guard(lock);
  cache.emplace(c, out);
  return out;
}

// Runs of white space as single spaces; without the expression when every
// character is plainly white space or plainly not.
static std::u32string collapseWhitespace(const std::u32string& text) {
  if (!normalizer_shared::plainSpacesOnly(text)) return whitespace_run.sub(std::string(" "), text);
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (normalizer_shared::surelySpace(text[i])) {
      out.push_back(U' ');
      while (i < text.size() && normalizer_shared::surelySpace(text[i])) ++i;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

static std::u32string stripDiacritics32(const std::u32string& text) {
  std::u32string out = collapseWhitespace(text);
  for (char32_t& c : out) c = baseCharacter(c);
  return out;
}

std::string strip_diacritics(std::string text) { return u8(stripDiacritics32(StringUtils::u8_to_u32(text))); }

}  // namespace normalizer

using namespace normalizer;

const RegexWrapper bad_chars_pattern = re.compile(std::string(R"RX(([^A-Za-z\s.,\']+))RX"), 0);

std::u32string _purge_bad_chars(const std::u32string& text, const Match& match) {
  return normalizer_shared::CapitalsMarkers(text, normalizer_shared::isUpper).purge(match);
}

std::string run_multiline_regex(const std::string& pattern, const std::function<std::string(const Match&)>& handler,
                                const std::string& text) {
  if (pattern == traps_phones) return phones_joined.sub(handler, text);
  std::vector<SuperStringU32> lines = SuperStringU32(StringUtils::u8_to_u32(pattern)).strip().splitlines();
  const RegexWrapper joined = re.compile(SuperStringU32(U"").join(lines), 0);
  return joined.sub(handler, text);
}

static std::u32string replaceSpecialCases32(const EnEngine* engine, const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size() + 1);
  const bool lookUp = engine != nullptr && !engine->special_cases.empty();
  const auto addWord = [&](const std::u32string& word) {
    if (word.empty()) return;
    if (lookUp) {
      auto it = engine->special_cases.find(StringUtils::u32_to_u8(word));
      if (it != engine->special_cases.end()) {
        out += StringUtils::u8_to_u32(it->second);
        out.push_back(U' ');
        return;
      }
    }
    out += word;
    out.push_back(U' ');
  };
  if (!normalizer_shared::plainSpacesOnly(text)) {
    for (const std::u32string& word : u32regex_split(text, whitespace_run.expression())) addWord(word);
    return out;
  }
  // Every character is plainly white space or plainly not: split without the expression.
  std::u32string word;
  for (char32_t c : text) {
    if (normalizer_shared::surelySpace(c)) {
      addWord(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  addWord(word);
  return out;
}

std::string replace_special_cases(const EnEngine* engine, const std::string& text) {
  return StringUtils::u32_to_u8(replaceSpecialCases32(engine, StringUtils::u8_to_u32(text)));
}


// Start tests of the English-only passes (see normalizer_shared::passAt).
static bool startsNumberSign(const std::u32string& t, size_t p) {
  return (t[p] == U'-' || t[p] == U'\u2212' || t[p] == U'+') && normalizer_shared::atWordStart(t, p) &&
         p + 1 < t.size() && normalizer_shared::isDigit(t[p + 1]);
}
static bool isFractionCharacter(char32_t c) { return (c >= 0xbc && c <= 0xbe) || (c >= 0x2150 && c <= 0x215e); }
static bool startsFractionCharacter(const std::u32string& t, size_t p) {
  if (isFractionCharacter(t[p])) return true;
  if (!normalizer_shared::starts::numberAtWordStart(t, p)) return false;
  size_t q = normalizer_shared::skipWhile(t, p, normalizer_shared::isDigit);
  if (q < t.size() && t[q] != U'\n' && normalizer_shared::maybeSpace(t[q])) ++q;
  return q < t.size() && isFractionCharacter(t[q]);
}
static bool startsQuote(const std::u32string& t, size_t p) {
  return normalizer_shared::oneOf(t[p], U"\"\u201c\u201d\u201e\u00ab\u00bb\u2039\u203a\u2026'\u2019");
}
static bool startsDollarCountry(const std::u32string& t, size_t p) {
  return normalizer_shared::oneOf(t[p], U"UACNHSRZ") &&
         (normalizer_shared::atWordStart(t, p) || normalizer_shared::oneOf(t[p - 1], U"\"\u201c\u201e\u00ab\u2039'\u2019"));
}

// A number grouped by threes with spaces ("159 345", "1 000 000"; a no-break
// or narrow no-break space is a space by now) gets commas in their place, so
// it reads as "159,345" does. Kept apart: a first group after another number
// ("in 2019 345 people"), and groups followed by more digits after a space or
// a comma ("212 555 0100"), and runs of more groups than a number of
// quintillions has, which are lists ("100 200 300 400 500 600 700 800").
constexpr size_t kMaxSpaceGroups = 6;
static void joinSpaceGroupedNumbers(std::u32string& text) {
  using normalizer_shared::isDigit;
  const auto digit = [&text](size_t i) { return i < text.size() && isDigit(text[i]); };
  const auto space = [&text](size_t i) { return i < text.size() && normalizer_shared::starts::notNewlineSpace(text[i]); };
  const auto groupAt = [&](size_t i) { return space(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4); };
  size_t i = 0;
  while (i < text.size()) {
    if (!digit(i)) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (digit(i)) ++i;
    if (i - start > 3 || !groupAt(i)) continue;
    if (start > 0) {
      const char32_t before = text[start - 1];
      if (before == U'.' || before == U',' || normalizer_shared::isAsciiLetter(before)) continue;
      if (space(start - 1) && start > 1 && isDigit(text[start - 2])) continue;
    }
    size_t end = i;
    std::vector<size_t> spaces;
    while (groupAt(end)) {
      spaces.push_back(end);
      end += 4;
    }
    i = end;
    if (spaces.size() > kMaxSpaceGroups) continue;
    if ((space(end) && digit(end + 1)) || (end < text.size() && text[end] == U',' && digit(end + 1))) continue;
    for (size_t at : spaces) text[at] = U',';
  }
}
static bool startsPointDecimal(const std::u32string& t, size_t p) {
  return t[p] == U'.' && normalizer_shared::atWordStart(t, p) && p + 1 < t.size() &&
         normalizer_shared::isDigit(t[p + 1]);
}
static bool startsDecadeApostrophe(const std::u32string& t, size_t p) {
  return normalizer_shared::atWordStart(t, p) &&
         (normalizer_shared::isDigit(t[p]) || t[p] == U'\'' || t[p] == U'\u2019');
}

std::string normalize(const EnEngine* engine, const std::string& input) {
  // The text stays in UTF-32 between passes; each pass gives what it would
  // give over UTF-8, tried only where a match can begin.
  using H = MatchCallbackU8;
  using normalizer_shared::passAt;
  namespace starts = normalizer_shared::starts;
  const std::u32string pause = U" , ";
  const std::u32string space = U" ";
  std::u32string text = replaceSpecialCases32(engine, StringUtils::u8_to_u32(input));
  passAt(phones_joined, text, starts::phone, H(norm_phones));
  joinSpaceGroupedNumbers(text);
  normalizer_shared::cutOverlongThousandsRuns(text);
  passAt(traps_brackets, text, starts::brackets, std::u32string());
  text = stripDiacritics32(text);
  passAt(traps_quote_before_number, text, startsQuote, MatchCallbackU32([](const Match& m) {
           // Marks the purge would delete go now; the pause marks stay.
           const std::u32string mark = m.group();
           const bool pause = mark == U"\"" || mark == U"\u201c" || mark == U"\u201d";
           if (m.start("opening") >= 0) return pause ? mark + U" " : std::u32string();
           if (m.start("closing") >= 0) return pause ? U" " + mark : std::u32string();
           return std::u32string(U" ");  // a single quotation mark
         }));
  passAt(traps_dollar_country, text, startsDollarCountry,
         MatchCallbackU32([](const Match& m) { return static_cast<std::u32string>(m.group()) + U" "; }));
  // Before the dashes, which would take a minus for a pause.
  passAt(traps_number_sign, text, startsNumberSign, H(norm_number_sign));
  passAt(traps_fraction_character, text, startsFractionCharacter, H(norm_fraction_character));
  passAt(traps_dashes, text, starts::dashes, pause);
  passAt(traps_hyphens, text, starts::hyphens, space);
  passAt(traps_apostrophe, text, starts::apostrophe, std::u32string());
  passAt(traps_email, text, starts::email, H(norm_email));
  passAt(traps_bidirectional_symbols, text, starts::percentOrNumber, H(norm_bidirectional_symbols));
  passAt(traps_misc, text, starts::symbol, H(norm_misc_symbols));
  passAt(traps_extra_whitespaces, text, starts::extraWhitespace, space);
  passAt(traps_decade_apostrophe, text, startsDecadeApostrophe, H(norm_decade_apostrophe));
  passAt(traps_date_ordinal_day, text, starts::enMonthDate, H(norm_date));
  passAt(traps_ordinal, text, starts::numberAtWordStart, H(norm_ordinal));
  passAt(traps_SI, text, starts::unit, H(norm_SI));
  passAt(traps_words_nums, text, starts::wordWithDigits, H(norm_words_nums));
  passAt(traps_years, text, starts::numberAtWordStart, H(norm_years));
  passAt(traps_hours, text, starts::clock, H(norm_hours));
  passAt(traps_currency_long, text, starts::currencyCode, H(norm_currency_long));
  passAt(traps_currency, text, starts::currency, H(norm_currency));
  passAt(traps_date, text, starts::enMonthDate, H(norm_date));
  passAt(traps_number_pair, text, starts::numberAtWordStart, H(norm_number_pair));
  passAt(traps_point_decimal, text, startsPointDecimal, H(norm_point_decimal));
  passAt(traps_cardinal_float, text, starts::decimal, H(norm_cardinal_float));
  passAt(traps_cardinal_int, text, starts::numberAtWordStart, H(norm_cardinal_int));
  text = normalizer_shared::spaceCommas(text);
  // A number written straight after a comma ("pages 12,13", "1,2,3") starts a
  // word only now; read, it is not lost to the purge.
  passAt(traps_cardinal_float, text, starts::decimal, H(norm_cardinal_float));
  passAt(traps_cardinal_int, text, starts::numberAtWordStart, H(norm_cardinal_int));
  passAt(traps_words_abrv_list, text, starts::shortWord, H(norm_word_abrv));
  passAt(traps_numeric_date, text, starts::enNumericDate, H(norm_numeric_date));
  // After the numeric dates, so "1/2/05" stays a date; no pass before the
  // purge reads the digits of a fraction.
  passAt(traps_fraction, text, starts::numberAtWordStart, H(norm_fraction));
  passAt(traps_hyphens, text, starts::hyphens, space);
  passAt(traps_dashes, text, starts::dashes, pause);
  passAt(traps_punctuation, text, starts::punctuation, pause);
  passAt(traps_extra_whitespaces, text, starts::extraWhitespace, space);
  passAt(traps_all_caps, text, starts::capitals,
                MatchCallbackU32([](const Match& m) { return U"&%" + static_cast<std::u32string>(m.group(1)) + U"%&"; }));
  normalizer_shared::readLeftDigits(text, "en");
  passAt(traps_extra_whitespaces, text, starts::extraWhitespace, space);
  text = normalizer_shared::collapseCommaPauses(text);
  {
    const normalizer_shared::CapitalsMarkers markers(text, normalizer_shared::isUpper);
    passAt(bad_chars_pattern, text, starts::enBadCharacter,
           MatchCallbackU32([&markers](const Match& m) { return markers.purge(m); }));
  }
  text = replace(text, U"\u00a0", U" ", -1);
  return StringUtils::u32_to_u8(text);
}

}  // namespace en
}  // namespace lexon
