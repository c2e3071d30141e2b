// Fractions, ordinals and the remaining integers and decimal numbers read as
// Portuguese words.
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include <boost/regex/icu.hpp>

#include "VulgarFraction.h"
#include "engines/pt/pt_normalizer.h"
#include "engines/pt/pt_text_utils.h"

namespace lexon::pt {

using namespace detail;

// ---- minus signs -----------------------------------------------------------

namespace MinusSignConverter {

namespace {
// What "\w" takes: a "-" after one of these joins words or numbers.
bool wordCharacter(char32_t c) {
  const UChar32 u = static_cast<UChar32>(c);
  return u_isalnum(u) || c == U'_' || (U_GET_GC_MASK(u) & (U_GC_M_MASK | U_GC_PC_MASK)) != 0;
}
bool opensWord(char32_t c) {
  if (c == U'"' || u_isspace(static_cast<UChar32>(c))) return true;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_START_PUNCTUATION || type == U_INITIAL_PUNCTUATION;
}
bool spaceWithinLine(char32_t c) {
  const bool lineBreak = (c >= U'\n' && c <= U'\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
  return !lineBreak && u_isspace(static_cast<UChar32>(c));
}

// Whether white space within the line stands right before `at` and a digit
// before that space. The space before one "-" is never walked again for
// another.
bool afterNumberAndSpace(const std::u32string& t, size_t at) {
  size_t i = at;
  while (i > 0 && spaceWithinLine(t[i - 1])) --i;
  return i < at && i > 0 && isDecimalDigit(t[i - 1]);
}
}  // namespace

SuperStringU32 minus_main(const SuperStringU32& text, const std::string&) {
  const std::u32string& t = text;
  std::u32string out;
  size_t copied = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    // "10×8", "3 × 4": the sign between two numbers is read "por".
    if (t[i] == U'\u00D7' && i > 0) {
      size_t next = i + 1;
      while (next < t.size() && spaceWithinLine(t[next])) ++next;
      size_t before = i;
      while (before > 0 && spaceWithinLine(t[before - 1])) --before;
      if (next < t.size() && isDecimalDigit(t[next]) && before > 0 && isDecimalDigit(t[before - 1])) {
        out.append(t, copied, i - copied);
        out += U" por ";
        copied = i + 1;
      }
      continue;
    }
    if (!isDecimalDigit(t[i + 1])) continue;
    const bool after = i > 0;
    const bool minusSign = t[i] == U'\u2212';
    // "±5" anywhere, "+5" where a word begins: read as their words too.
    const bool plusMinus = t[i] == U'\u00B1';
    const bool plusSign = t[i] == U'+' && (!after || opensWord(t[i - 1]));
    if (plusMinus || plusSign) {
      out.append(t, copied, i - copied);
      if (after && wordCharacter(t[i - 1])) out += U' ';
      out += plusMinus ? U"mais ou menos " : U"mais ";
      copied = i + 1;
      continue;
    }
    // A "-" begins a word at the start, after white space or after an opening
    // bracket or quote; after anything else it joins ("10-20", "10%-20%").
    // After a number and white space it is the dash of a range ("5 -10"), as
    // in "10-20" and "10 - 20".
    const bool hyphenSign = t[i] == U'-' && (!after || opensWord(t[i - 1])) && !afterNumberAndSpace(t, i);
    if (!minusSign && !hyphenSign) continue;
    out.append(t, copied, i - copied);
    if (after && wordCharacter(t[i - 1])) out += U' ';  // "10−5": apart from the number before it
    out += U"menos ";
    copied = i + 1;
  }
  if (copied == 0) return text;
  out.append(t, copied, std::u32string::npos);
  return SuperStringU32(std::move(out));
}

}  // namespace MinusSignConverter

// ---- fractions -------------------------------------------------------------

namespace FractionConverter {

namespace {
const RegexWrapper& fractionPattern() {
  // Two numbers of a three-number slash form ("1/2/2020", "7/10/1958") are
  // a date's day and month, left to the date stage: read as a fraction they
  // would lose the month. Each term is a whole digit run: "7/10" is no "7/1".
  static const RegexWrapper pattern = re.compile("(?<!\\d/)(\\d++)/(\\d++)(?!/\\d)", 0);
  return pattern;
}

// The words of the fraction numerator/denominator: the cardinal of the
// numerator and the ordinal of the denominator, plural unless it is 1.
SuperStringU32 fractionWords(const std::string& lang, int64_t numerator, int64_t denominator) {
  SuperStringU32 out = cardinal(lang, numerator) + " " + words(lang, denominator, "ordinal");
  if (denominator != 1) out += U's';
  return out;
}

// A fraction written as one character ("½", "⅒") is read as the slash form
// of its terms is; a whole number written before it ("1½") is joined with
// "e" instead of running into it, and a digit or another fraction after it
// is kept apart.
SuperStringU32 spellVulgarFractions(const SuperStringU32& text, const std::string& lang) {
  const std::u32string& t = text;
  if (std::none_of(t.begin(), t.end(), talvex_text::isVulgarFraction)) return text;
  std::map<char32_t, SuperStringU32> spoken;  // each character's words, made once per text
  std::u32string out;
  out.reserve(t.size() + 8);
  for (size_t i = 0; i < t.size(); ++i) {
    const std::optional<talvex_text::VulgarFraction> f = talvex_text::vulgarFraction(t[i]);
    if (!f) {
      out += t[i];
      continue;
    }
    if (i > 0 && isDecimalDigit(t[i - 1])) out += U" e ";
    auto known = spoken.find(t[i]);
    if (known == spoken.end()) known = spoken.emplace(t[i], fractionWords(lang, f->numerator, f->denominator)).first;
    out += known->second;
    if (i + 1 < t.size() && (isDecimalDigit(t[i + 1]) || talvex_text::isVulgarFraction(t[i + 1]))) out += U' ';
  }
  return SuperStringU32(std::move(out));
}
}  // namespace

SuperStringU32 fraction_to_words(const Match& m, const std::string& lang) {
  const std::optional<int64_t> numerator = digitsValue(m.group(1));
  const std::optional<int64_t> denominator = digitsValue(m.group(2));
  if (!numerator || !denominator || *numerator < 1 || *numerator > 9 || *denominator < 1 || *denominator > 9)
    return m.group();
  return fractionWords(lang, *numerator, *denominator);
}

SuperStringU32 convert_fractions_to_words(const SuperStringU32& text, const std::string& lang) {
  return subAllAt(fractionPattern(), spellVulgarFractions(text, lang), startsDigitRun,
                  [&lang](const Match& m) { return fraction_to_words(m, lang); });
}

SuperStringU32 fraction_main(const SuperStringU32& text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) { return convert_fractions_to_words(line, lang); });
}

}  // namespace FractionConverter

// ---- ordinals --------------------------------------------------------------

namespace OrdinalNumberConverter {

namespace {
// What the expressions' "\s" accepts.
bool expressionSpace(char32_t c) {
  static const boost::icu_regex_traits traits;
  static const boost::icu_regex_traits::char_class_type space = [] {
    const UChar32 name[] = {U's'};
    return traits.lookup_classname(name, name + 1);
  }();
  return traits.isctype(static_cast<UChar32>(c), space);
}

size_t skipSpaces(const std::u32string& t, size_t at) {
  while (at < t.size() && expressionSpace(t[at])) ++at;
  return at;
}

// An ordinal: a digit run, white space with at most one point in it, and the
// indicator "ª" or "º" ("1º", "4.ª", "3 º"). Found by scanning, which walks
// the white space after a number once however long it is.
struct OrdinalAt {
  size_t digitsEnd;
  size_t end;  // past the indicator; 0 when no ordinal starts at the run
};
OrdinalAt ordinalAt(const std::u32string& t, size_t start) {
  size_t digitsEnd = start;
  while (digitsEnd < t.size() && isDecimalDigit(t[digitsEnd])) ++digitsEnd;
  size_t at = skipSpaces(t, digitsEnd);
  if (at < t.size() && t[at] == U'.') at = skipSpaces(t, at + 1);
  const bool indicator = at < t.size() && (t[at] == U'ª' || t[at] == U'º');
  return {digitsEnd, indicator ? at + 1 : 0};
}
const RegexWrapper& cleanupPattern() {
  static const RegexWrapper pattern = re.compile("[^a-zA-ZÀ-ÿ\\s]", 0);
  return pattern;
}
const RegexWrapper& trailingSpacePattern() {
  static const RegexWrapper pattern = re.compile("\\s+$", 0);
  return pattern;
}
}  // namespace

namespace {
// The feminine of an ordinal: each word's final "o" becomes "a" ("oitavo" is
// "oitava", "vigésimo primeiro" is "vigésima primeira").
SuperStringU32 feminine(const SuperStringU32& ordinal) {
  std::u32string out = ordinal;
  for (size_t i = 0; i < out.size(); ++i) {
    const bool wordEnd = i + 1 == out.size() || out[i + 1] == U' ' || out[i + 1] == U'-';
    if (out[i] == U'o' && wordEnd) out[i] = U'a';
  }
  return SuperStringU32(out);
}

// The words of one ordinal: its digits, its indicator, and the whole text
// written, which stands when no ordinal word exists.
SuperStringU32 ordinalWords(const SuperStringU32& digits, char32_t indicator, const SuperStringU32& written,
                            const std::string& lang) {
  int n = 0;
  try {
    n = std::stoi(StringUtils::u32_to_u8(digits));
  } catch (const std::out_of_range&) {
    // No ordinal words beyond 32 bits: the number is read digit by digit.
    return digitByDigit(lang, digits);
  }
  SuperStringU32 ordinal = words(lang, n, "ordinal");
  // No ordinal word exists for zero: the number and its indicator stay as
  // written, for the later stages to read, instead of vanishing.
  if (ordinal.empty()) return written;
  if (indicator == U'ª') ordinal = feminine(ordinal);
  ordinal = subFormat(trailingSpacePattern(), U"", ordinal);
  return subFormat(cleanupPattern(), U"", ordinal);
}
}  // namespace

SuperStringU32 NumberConverter::convert_to_text(const Match& m, const std::string& lang) {
  const SuperStringU32 indicator = m.group(2);
  return ordinalWords(m.group(1), indicator.empty() ? U'º' : static_cast<const std::u32string&>(indicator)[0], m.group(), lang);
}

SuperStringU32 NumberConverter::convert_numbers_line(const SuperStringU32& text, const std::string& lang) {
  const std::u32string& t = text;
  std::u32string out;
  size_t copied = 0;
  for (size_t i = 0; i < t.size();) {
    if (!isDecimalDigit(t[i])) {
      ++i;
      continue;
    }
    const OrdinalAt found = ordinalAt(t, i);
    if (found.end == 0) {
      i = found.digitsEnd;
      continue;
    }
    out.append(t, copied, i - copied);
    out += ordinalWords(SuperStringU32(t.substr(i, found.digitsEnd - i)), t[found.end - 1],
                        SuperStringU32(t.substr(i, found.end - i)), lang);
    copied = i = found.end;
  }
  if (copied == 0) return text;
  out.append(t, copied, std::u32string::npos);
  return SuperStringU32(std::move(out));
}

SuperStringU32 NumberConverter::convert_numbers(const SuperStringU32& text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) { return convert_numbers_line(line, lang); });
}

SuperStringU32 ordinal_main(const SuperStringU32& text, const std::string& lang) {
  return NumberConverter::convert_numbers(text, lang);
}

}  // namespace OrdinalNumberConverter

// ---- numbers attached to letters, plain and decimal numbers ----------------

namespace FloatConverter {

namespace {
const RegexWrapper& hyphenPattern() {
  static const RegexWrapper pattern = re.compile("([a-zA-Z]+)-(\\d+)(?:-(\\d+))*", 0);
  return pattern;
}
const RegexWrapper& gluedPattern() {
  // Digits before letters are taken with the decimals or thousands groups
  // before them ("1,80m"), never from inside a number: its last group alone
  // would be read apart from the rest.
  static const RegexWrapper pattern = re.compile(
      "(?<!\\d[.,])\\b(\\d+(?:[.,]\\d+){0,6})([a-zA-Z]+)|([a-zA-Z]+)(\\d+)\\b|([a-zA-Z]+)(\\d+)([a-zA-Z]+)", 0);
  return pattern;
}
// Either alternative's first run: letters, or digits after a word boundary.
bool startsLetterOrDigitRun(const std::u32string& t, size_t p) { return startsLetterRun(t, p) || startsDigitRun(t, p); }
}  // namespace

SuperStringU32 NumberReplacer::replace_numbers_with_words(const SuperStringU32& text, const std::string& lang) {
  return subAllAt(hyphenPattern(), text, startsLetterRun, [lang](const Match& m) {
    std::vector<SuperStringU32> numbers;
    for (int group : {2, 3}) {
      if (auto digits = m.group_opt(group)) numbers.push_back(cardinalOfDigits(lang, *digits));
    }
    return m.group(1) + " " + SuperStringU32(U" ").join(numbers);
  });
}

SuperStringU32 NumberReplacer::replace_numbers_with_words_alternate(const SuperStringU32& text,
                                                                    const std::string& lang) {
  return subAllAt(gluedPattern(), text, startsLetterOrDigitRun, [lang](const Match& m) -> SuperStringU32 {
    if (auto digits = m.group_opt(1)) {
      const bool whole = digits->find_first_of(U".,") == std::u32string::npos;
      SuperStringU32 out = whole ? cardinalOfDigits(lang, *digits) : plain_number_words(*digits, lang);
      const SuperStringU32 letters = m.group_opt(2).value_or(SuperStringU32());
      if (py_bool(letters)) out = out + " " + letters;
      return out;
    }
    if (auto letters = m.group_opt(3)) return *letters + " " + cardinalOfDigits(lang, m.group(4)) + " ";
    if (auto letters = m.group_opt(5)) {
      return *letters + " " + cardinalOfDigits(lang, m.group(6)) + " " + m.group(7);
    }
    return SuperStringU32();
  });
}

namespace {

// "10.000", "1.234.567": a first group of one to three ASCII digits (not
// starting with 0), then one or more groups of a point and exactly three digits.
bool groupedInThousands(const std::u32string& digits) {
  const auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  size_t lead = 0;
  while (lead < digits.size() && isDigit(digits[lead])) ++lead;
  if (lead == 0 || lead > 3 || digits[0] == U'0' || lead == digits.size()) return false;
  for (size_t i = lead; i < digits.size(); i += 4) {
    if (i + 4 > digits.size() || digits[i] != U'.') return false;
    for (size_t k = i + 1; k < i + 4; ++k)
      if (!isDigit(digits[k])) return false;
  }
  return true;
}

// "1.234,56": a number grouped in thousands, a decimal comma and digits.
bool groupedWithDecimalComma(const std::u32string& digits) {
  const size_t comma = digits.find(U',');
  if (comma == std::u32string::npos || comma + 1 == digits.size()) return false;
  for (size_t i = comma + 1; i < digits.size(); ++i)
    if (digits[i] < U'0' || digits[i] > U'9') return false;
  return groupedInThousands(digits.substr(0, comma));
}

// Decimals past this many give the same double as this many and a non-zero
// digit after them (more than the 767 significant digits that can decide the
// rounding of a double).
constexpr size_t kDecimalsParsed = 800;

// The text whose parse gives the value of `number` (digits with at most one
// point, or anything the parse rejects as it stands), made short enough to
// parse in time proportional to its length: leading zeros go, and decimals
// past kDecimalsParsed become one digit that only says whether any of them is
// non-zero. Nothing when the whole part holds more than 18 digits: its value
// is 1e18 or more, which stays in digits.
std::optional<std::u32string> parsedForm(const std::u32string& number) {
  const size_t point = std::min(number.find(U'.'), number.size());
  size_t lead = 0;
  while (lead + 1 < point && u_charDigitValue(static_cast<UChar32>(number[lead])) == 0) ++lead;
  if (point - lead > 18) return std::nullopt;
  const size_t decimals = number.size() - std::min(number.size(), point + 1);
  if (lead == 0 && decimals <= kDecimalsParsed) return number;
  std::u32string out = number.substr(lead, point - lead);
  if (point == number.size()) return out;
  const size_t kept = std::min(decimals, kDecimalsParsed);
  out.append(number, point, kept + 1);
  const bool restNonZero = std::any_of(number.begin() + static_cast<std::ptrdiff_t>(point + 1 + kept), number.end(),
                                       [](char32_t c) { return u_charDigitValue(static_cast<UChar32>(c)) != 0; });
  if (restNonZero) out += U'1';
  return out;
}

// The value of a decimal text with a point as its mark, in words; the
// digits as written when it cannot be read or stands for 1e18 or more.
SuperStringU32 decimalWords(const std::u32string& number, const SuperStringU32& digits, const std::string& lang) {
  const std::optional<std::u32string> parsed = parsedForm(number);
  if (!parsed) return digits;
  try {
    const double value = SuperStringU32(*parsed).to_float();
    if (!(std::fabs(value) < 1e18)) return digits;
    const SuperStringU32 spoken(StringUtils::u8_to_u32(number_words(lang, value, "cardinal")));
    return SuperStringU32(replace(spoken, U".", U",", -1));
  } catch (const std::invalid_argument&) {
    return digits;
  } catch (const std::out_of_range&) {
    return digits;
  }
}

// Where a number may begin besides the start of the text and white space:
// after an opening bracket or quote ("(1.234)", "«45") or a currency sign
// ("€1.000"). Left to the later stages, such a number would be cut at its
// points and its short digit runs spelled one digit at a time.
bool opensNumber(char32_t c) {
  // "'" also stands for a typographic opening quote ("‘51,5’"): the text
  // reaches the engine with those quotes made plain.
  if (c == U'"' || c == U'\'') return true;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_START_PUNCTUATION || type == U_INITIAL_PUNCTUATION || type == U_CURRENCY_SYMBOL;
}

}  // namespace

namespace {
bool asciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// The spaces a writer puts between a number's groups of three digits.
bool groupSpace(char32_t c) {
  return c == U' ' || c == U'\u00A0' || c == U'\u202F' || c == U'\u2009' || c == U'\u2007';
}
}  // namespace

SuperStringU32 joinSpacedGroups(const SuperStringU32& text) {
  const std::u32string& t = text;
  std::u32string out;
  size_t copied = 0;
  for (size_t i = 0; i < t.size();) {
    if (!asciiDigit(t[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < t.size() && asciiDigit(t[end])) ++end;
    // The first group: one to three digits, not starting with 0, not the
    // decimals of a number or digits glued to letters.
    const bool partOfMore = i > 0 && (isDecimalDigit(t[i - 1]) || u_isalpha(static_cast<UChar32>(t[i - 1])) ||
                                      ((t[i - 1] == U'.' || t[i - 1] == U',') && i > 1 && isDecimalDigit(t[i - 2])));
    if (end - i > 3 || t[i] == U'0' || partOfMore) {
      i = end;
      continue;
    }
    // Groups of exactly three digits, each after the same one space.
    const char32_t space = end < t.size() ? t[end] : 0;
    size_t last = end;
    while (groupSpace(space) && last + 4 <= t.size() && t[last] == space && asciiDigit(t[last + 1]) &&
           asciiDigit(t[last + 2]) && asciiDigit(t[last + 3]) && (last + 4 == t.size() || !isDecimalDigit(t[last + 4])))
      last += 4;
    // A point and a digit after them make the reading unsure, and more
    // digits than a number is read with (eighteen) make a list of numbers
    // ("100 200 300 …"): both are left as written.
    const bool pointAfter = last + 1 < t.size() && t[last] == U'.' && isDecimalDigit(t[last + 1]);
    const bool tooLong = (end - i) + (last - end) / 4 * 3 > 18;
    if (last == end || pointAfter || tooLong) {
      i = last;
      continue;
    }
    out.append(t, copied, i - copied);
    for (size_t k = i; k < last; ++k) out += t[k] == space ? U'.' : t[k];
    copied = i = last;
  }
  if (copied == 0) return text;
  out.append(t, copied, std::u32string::npos);
  return SuperStringU32(std::move(out));
}

SuperStringU32 plain_number_words(const SuperStringU32& digits, const std::string& lang) {
  if (groupedWithDecimalComma(digits)) {
    // The thousands points go and the comma is the decimal mark: the words
    // of the same number written without grouping.
    std::u32string number;
    for (char32_t c : static_cast<const std::u32string&>(digits))
      if (c != U'.') number.push_back(c == U',' ? U'.' : c);
    return decimalWords(number, digits, lang);
  }
  if (groupedInThousands(digits)) {
    std::u32string whole;
    for (char32_t c : static_cast<const std::u32string&>(digits))
      if (c != U'.') whole.push_back(c);
    // Eighteen digits at most: the bound every plain number has.
    if (whole.size() > 18) return digits;
    return cardinalOfDigits(lang, SuperStringU32(std::move(whole)));
  }
  // Only the last point stays: earlier ones separate thousands.
  const size_t lastPoint = digits.rfind(U'.');
  std::u32string number;
  number.reserve(digits.size());
  for (size_t i = 0; i < digits.size(); ++i) {
    const char32_t c = static_cast<const std::u32string&>(digits)[i];
    if (c == U'.' && i != lastPoint) continue;
    number.push_back(c == U',' ? U'.' : c);
  }
  return decimalWords(number, digits, lang);
}

// Plain numbers, "-?(\d+(?:[\.,]\d+)*)" where a number may begin: at the
// start of the text or after white space (only there with a sign, which is
// consumed unread), or after a sign that opens it (opensNumber). Found by
// scanning: the expression library keeps a saved state per repetition of the
// group and gives up on long runs such as "1.1.1...".
SuperStringU32 NumberReplacer::replace_numbers_with_text(const SuperStringU32& text, const std::string& lang) {
  const std::u32string& t = text;
  std::u32string out;
  size_t copied = 0;
  size_t i = 0;
  while (i < t.size()) {
    const bool afterSpace = i == 0 || u_isspace(static_cast<UChar32>(t[i - 1]));
    const size_t digitsStart = afterSpace && t[i] == U'-' ? i + 1 : i;
    const bool mayStart = afterSpace || (digitsStart == i && opensNumber(t[i - 1]));
    if (!mayStart || digitsStart >= t.size() || !isDecimalDigit(t[digitsStart])) {
      ++i;
      continue;
    }
    size_t end = digitsStart;
    while (end < t.size() && isDecimalDigit(t[end])) ++end;
    while (end + 1 < t.size() && (t[end] == U'.' || t[end] == U',') && isDecimalDigit(t[end + 1])) {
      end += 1;
      while (end < t.size() && isDecimalDigit(t[end])) ++end;
    }
    out.append(t, copied, i - copied);
    out += plain_number_words(SuperStringU32(t.substr(digitsStart, end - digitsStart)), lang);
    copied = end;
    i = end;
  }
  if (copied == 0) return text;
  out.append(t, copied, std::u32string::npos);
  return SuperStringU32(std::move(out));
}

SuperStringU32 integer_float_main(const SuperStringU32& text, const std::string& lang) {
  SuperStringU32 out = NumberReplacer::replace_numbers_with_words(text, lang);
  out = NumberReplacer::replace_numbers_with_words_alternate(out, lang);
  return NumberReplacer::replace_numbers_with_text(out, lang);
}

}  // namespace FloatConverter

}  // namespace lexon::pt
