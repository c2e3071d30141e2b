#pragma once
// Pieces shared by the English and Spanish normalisers (internal).
#include <boost/regex/icu.hpp>
#include <unicode/uchar.h>

#include <cstddef>
#include <map>
#include <string>

#include "StringUtils.h"
#include "number_words.h"
#include "re.h"

namespace lexon::normalizer_shared {

// Speed: most passes can only match where a particular character stands (a
// digit at the start of a word, a currency sign, an "@" ...). A pass is run
// through passAt with a start test that accepts every position where one of
// its matches could begin; the regular expression is then tried only there,
// and a text where no position qualifies is returned as it is. A start test
// may accept more positions than needed (never fewer): the result is always
// the one the whole-text substitution gives.

// Every character the expressions' \s accepts (and a few more).
inline bool maybeSpace(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f);
  const UChar32 u = static_cast<UChar32>(c);
  return u_isspace(u) || u_isUWhiteSpace(u) || (U_GET_GC_MASK(u) & U_GC_Z_MASK) != 0;
}
// Characters the expressions' \s surely accepts.
inline bool surelySpace(char32_t c) { return c == U' ' || (c >= 0x09 && c <= 0x0d); }
// No character whose white-space status only the expressions decide.
inline bool plainSpacesOnly(const std::u32string& text) {
  for (char32_t c : text)
    if (!surelySpace(c) && maybeSpace(c)) return false;
  return true;
}
inline bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
inline bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
inline bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
inline bool oneOf(char32_t c, const char32_t* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// The number patterns take at most this many groups of thousands: the regex
// library's saved states grow with each group it repeats.
constexpr size_t kMaxThousandsGroups = 2500;

// A run of more groups would lose the groups past the bound, so such a run is
// cut with spaces in place of commas into equal pieces within the bound. Each
// piece is then over a thousand groups long, and a number that long is read
// digit by digit: every digit is read, in its place. One linear scan.
inline void cutOverlongThousandsRuns(std::u32string& text) {
  const auto digit = [&text](size_t i) { return i < text.size() && isDigit(text[i]); };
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
// Digits that no pass read would be purged with the other bad characters and
// the number lost: each run left is read as a number in `language` ("v6.1",
// "40.8GB", "1.2.3.4" part by part). A run with one point between digits is a
// decimal. Runs after the hyphen and comma passes, so the words' hyphens and
// commas are spaced here as those passes would. One linear scan.
inline void readLeftDigits(std::u32string& text, const char* language) {
  size_t p = 0;
  while (p < text.size() && !isDigit(text[p])) ++p;
  if (p == text.size()) return;
  std::u32string out(text, 0, p);
  while (p < text.size()) {
    if (!isDigit(text[p])) {
      out += text[p++];
      continue;
    }
    size_t end = p;
    while (end < text.size() && isDigit(text[end])) ++end;
    bool decimal = false;
    if (end + 1 < text.size() && text[end] == U'.' && isDigit(text[end + 1]) && (p == 0 || text[p - 1] != U'.')) {
      size_t after = end + 1;
      while (after < text.size() && isDigit(text[after])) ++after;
      if (!(after + 1 < text.size() && text[after] == U'.' && isDigit(text[after + 1]))) {
        decimal = true;
        end = after;
      }
    }
    const std::string digits = StringUtils::u32_to_u8(text.substr(p, end - p));
    const std::u32string words = StringUtils::u8_to_u32(
        decimal ? number_words_as_double(language, digits, "cardinal") : number_words_as_int(language, digits, "cardinal"));
    out += U' ';
    for (const char32_t c : words) {
      if (c == U',')
        out += U" ,";
      else
        out += c == U'-' ? U' ' : c;
    }
    out += U' ';
    p = end;
  }
  text = std::move(out);
}

// What "^" takes for a line break before it: the expression library compares
// only the low 16 bits for three of them, so U+12028 counts as well.
inline bool lineSeparator(char32_t c) {
  const char32_t low = c & 0xffff;
  return c == U'\n' || c == U'\r' || c == U'\f' || low == 0x2028 || low == 0x2029 || low == 0x85;
}
// Where "(?:^|(?<=\s))" can hold: the start of the text, after white space or
// after a line break.
inline bool atWordStart(const std::u32string& text, size_t pos) {
  return pos == 0 || maybeSpace(text[pos - 1]) || lineSeparator(text[pos - 1]);
}
inline size_t skipWhile(const std::u32string& text, size_t pos, bool (*keep)(char32_t)) {
  while (pos < text.size() && keep(text[pos])) ++pos;
  return pos;
}
inline bool isNumberChar(char32_t c) { return isDigit(c) || c == U',' || c == U'.'; }
// A number at pos ("1,250.5"), then optional white space: the position after them.
inline size_t afterNumberAndSpace(const std::u32string& text, size_t pos) {
  return skipWhile(text, skipWhile(text, pos, isNumberChar), maybeSpace);
}
inline bool contains(const std::u32string& text, bool (*test)(char32_t)) {
  for (char32_t c : text)
    if (test(c)) return true;
  return false;
}

using StartTest = bool (*)(const std::u32string& text, size_t pos);

// Every match of the pattern in text replaced by the handler's result, the
// regular expression tried only at positions canStartAt accepts; a text with
// no such position is left untouched. No match of the patterns given here is
// empty.
inline void passAt(const RegexWrapper& pattern, std::u32string& text, StartTest canStartAt,
                   const MatchCallbackU32& handler) {
  // The first match, found the way the scan below finds it; a pass without
  // one leaves the text as it is, uncopied.
  size_t first = 0;
  {
    boost::match_results<std::u32string::const_iterator> results;
    for (; first < text.size(); ++first) {
      if (!canStartAt(text, first)) continue;
      boost::match_flag_type flags = boost::match_continuous;
      if (first > 0) flags |= boost::match_prev_avail;
      if (boost::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(first), text.cend(), results,
                              pattern.expression(), flags, text.cbegin()))
        break;
    }
  }
  if (first == text.size()) return;
  size_t next = 0;  // the position the scan asks about next
  bool lost = false;
  const auto canStart = [&](char32_t c) {
    const size_t pos = next++;
    // The scan visits positions in order; should it ever not, every position is tried.
    if (lost || pos >= text.size() || text[pos] != c) {
      lost = true;
      return true;
    }
    return pos >= first && canStartAt(text, pos);
  };
  const auto onMatch = [&](const Match& match) {
    size_t start = 0, end = 0;
    match.span(start, end);
    next = end > start ? end : start + 1;
    return handler(match);
  };
  text = u32regex_replace_from(text, pattern.expression(), canStart, onMatch);
}

inline void passAt(const RegexWrapper& pattern, std::u32string& text, StartTest canStartAt,
                   const MatchCallbackU8& handler) {
  passAt(pattern, text, canStartAt,
         MatchCallbackU32([&handler](const Match& m) { return StringUtils::u8_to_u32(handler(m)); }));
}

// Every match replaced by a fixed text.
inline void passAt(const RegexWrapper& pattern, std::u32string& text, StartTest canStartAt,
                   const std::u32string& replacement) {
  passAt(pattern, text, canStartAt, MatchCallbackU32([&replacement](const Match&) { return replacement; }));
}

// Start tests shared by both languages.
namespace starts {

const char32_t kDashes[] = U"\u2010\u2012\u2013\u2014\u2015-";
const char32_t kDashesColons[] = U"\u2010\u2012\u2013\u2014\u2015-;:";
const char32_t kPunctuation[] = U",-\u2013!?\"\u201d\u201c;.:";
const char32_t kCurrencySigns[] = U"$\u20ac\u00a5\u00a3\u00a2\u20bf\u20aa\u20bd";
// First letters of the unit prefixes and units.
const char32_t kUnitStarts[] = U"ckMGm\u03bcnphivrpgdlyfVPWN\u00b0HeLKJFTSsC\u03a9A";

inline bool brackets(const std::u32string& t, size_t p) { return oneOf(t[p], U"()[]{}"); }
inline bool dashes(const std::u32string& t, size_t p) { return oneOf(t[p], kDashesColons); }
inline bool hyphens(const std::u32string& t, size_t p) { return oneOf(t[p], kDashes); }
// "\'" is the end of the text: U+2018, or white space that ends the text.
inline bool apostrophe(const std::u32string& t, size_t p) {
  return t[p] == U'\u2018' || (p + 1 == t.size() && maybeSpace(t[p]));
}
inline bool isEmailChar(char32_t c) { return isAsciiLetter(c) || isDigit(c) || oneOf(c, U"_.+-"); }
// A run of name characters that ends at "@".
inline bool email(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p) || !isEmailChar(t[p])) return false;
  const size_t end = skipWhile(t, p, isEmailChar);
  return end < t.size() && t[end] == U'@';
}
inline bool percentOrNumber(const std::u32string& t, size_t p) {
  return atWordStart(t, p) && (isDigit(t[p]) || t[p] == U'%' || t[p] == U'#');
}
inline bool symbol(const std::u32string& t, size_t p) { return oneOf(t[p], U"%#@&"); }
inline bool notNewlineSpace(char32_t c) { return c != U'\n' && maybeSpace(c); }
inline bool extraWhitespace(const std::u32string& t, size_t p) {
  return p + 1 < t.size() && notNewlineSpace(t[p]) && notNewlineSpace(t[p + 1]);
}
inline bool numberAtWordStart(const std::u32string& t, size_t p) { return atWordStart(t, p) && isDigit(t[p]); }
inline bool isAsciiAlnum(char32_t c) { return isAsciiLetter(c) || isDigit(c); }
// A run of letters and digits that holds both.
inline bool wordWithDigits(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p) || !isAsciiAlnum(t[p])) return false;
  bool letter = false, digit = false;
  for (size_t i = p; i < t.size() && isAsciiAlnum(t[i]); ++i) {
    (isDigit(t[i]) ? digit : letter) = true;
    if (letter && digit) return true;
  }
  return false;
}
inline bool unit(const std::u32string& t, size_t p) {
  if (!numberAtWordStart(t, p)) return false;
  const size_t q = afterNumberAndSpace(t, p);
  return q < t.size() && oneOf(t[q], kUnitStarts);
}
inline bool clock(const std::u32string& t, size_t p) {
  return numberAtWordStart(t, p) && ((p + 1 < t.size() && t[p + 1] == U':') || (p + 2 < t.size() && t[p + 2] == U':'));
}
inline bool currencyCode(const std::u32string& t, size_t p) {
  if (!numberAtWordStart(t, p)) return false;
  const size_t q = afterNumberAndSpace(t, p);
  return q < t.size() && oneOf(t[q], U"UEJGINR");
}
inline bool isCurrencySign(char32_t c) { return oneOf(c, kCurrencySigns); }
inline bool currency(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p)) return false;
  if (isCurrencySign(t[p])) return true;
  if (!isDigit(t[p])) return false;
  const size_t q = skipWhile(t, p, isNumberChar);
  return q < t.size() && isCurrencySign(t[q]);
}
inline bool decimal(const std::u32string& t, size_t p) {
  if (!numberAtWordStart(t, p)) return false;
  for (size_t i = p; i < t.size() && isNumberChar(t[i]); ++i)
    if (t[i] == U'.') return true;
  return false;
}
inline bool isWordEnd(char32_t c) { return maybeSpace(c) || oneOf(c, U".,-\u2013!?\";:"); }
// A word of two to five characters (the abbreviations' lengths) at the start of a word.
inline bool shortWord(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p) || isWordEnd(t[p])) return false;
  size_t end = p;
  while (end < t.size() && !isWordEnd(t[end])) ++end;
  return end - p >= 2 && end - p <= 5;
}
inline bool capitals(const std::u32string& t, size_t p) { return atWordStart(t, p) && (isUpper(t[p]) || t[p] == U'.'); }
inline bool punctuation(const std::u32string& t, size_t p) { return oneOf(t[p], kPunctuation); }
inline bool comma(const std::u32string& t, size_t p) { return t[p] == U','; }
// One or two digits (a date's first field), optional white space, then a
// date separator. A third digit cannot follow the field, so a position
// inside a longer run of digits is refused after three steps.
inline bool numericDate(const std::u32string& t, size_t p, const char32_t* delimiters) {
  size_t q = p;
  while (q < t.size() && q - p < 3 && isDigit(t[q])) ++q;
  if (q == p || q - p > 2) return false;
  q = skipWhile(t, q, maybeSpace);
  return q < t.size() && oneOf(t[q], delimiters);
}

// English.
inline bool phone(const std::u32string& t, size_t p) {
  return t[p] == U'+' || t[p] == U'(' || isDigit(t[p]) || t[p] >= 0x80;  // \d also takes other digits
}
// A date's first field begins a number: "13.04.2024" holds no date "3.04.2024".
inline bool enNumericDate(const std::u32string& t, size_t p) {
  return (p == 0 || !isDigit(t[p - 1])) && numericDate(t, p, U"/.");
}
// A month name (or any letter that folds to one of their first letters),
// white space, then the day.
inline bool enMonthDate(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p) || !(t[p] >= 0x80 || oneOf(t[p], U"JFMASONDjfmasond"))) return false;
  size_t q = p;
  while (q < t.size() && !maybeSpace(t[q])) ++q;
  q = skipWhile(t, q, maybeSpace);
  return q < t.size() && isDigit(t[q]);
}
// Anything but the characters the purge keeps.
inline bool enBadCharacter(const std::u32string& t, size_t p) {
  const char32_t c = t[p];
  return !(isAsciiLetter(c) || surelySpace(c) || c == U'.' || c == U',' || c == U'\'');
}

// Spanish.
constexpr size_t kNoArticle = static_cast<size_t>(-1);
// A word of two or three letters that may be one of the articles the date
// and time patterns take along ("el", "del", "al", "la", "las", in any case;
// any other character may fold to one of their letters), then white space:
// the position after the white space, or kNoArticle.
inline size_t afterEsArticle(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p)) return kNoArticle;
  size_t q = p;
  while (q < t.size() && q - p < 4 && (t[q] >= 0x80 || oneOf(t[q], U"eEdDlLaAsS")) && !maybeSpace(t[q])) ++q;
  if (q - p < 2 || q - p > 3 || q == t.size() || !maybeSpace(t[q])) return kNoArticle;
  return skipWhile(t, q, maybeSpace);
}
inline bool esNumericDate(const std::u32string& t, size_t p) {
  if (numericDate(t, p, U"/.-")) return true;
  const size_t q = afterEsArticle(t, p);
  return q != kNoArticle && numericDate(t, q, U"/.-");
}
// An optional day, optional white space, then a date separator; or an
// article, white space and a day before them. A match that would begin at
// white space preceded by white space at a word start begins there already
// (same continuation), so in a run of white space only its first position is
// tested: the test stays linear on long runs.
inline bool esMonthDate(const std::u32string& t, size_t p) {
  if (!atWordStart(t, p)) return false;
  if (p > 0 && maybeSpace(t[p]) && maybeSpace(t[p - 1]) && atWordStart(t, p - 1)) return false;
  const auto dayThenSeparator = [&t](size_t from) {
    const size_t q = skipWhile(t, skipWhile(t, from, isDigit), maybeSpace);
    return q < t.size() && oneOf(t[q], U"/.-");
  };
  if (dayThenSeparator(p)) return true;
  const size_t day = afterEsArticle(t, p);
  return day != kNoArticle && day < t.size() && isDigit(t[day]) && dayThenSeparator(day);
}
// A clock time, or an article and white space before one.
inline bool esClock(const std::u32string& t, size_t p) {
  if (clock(t, p)) return true;
  const size_t q = afterEsArticle(t, p);
  return q != kNoArticle && q < t.size() && clock(t, q);
}
// As currency, with one white-space character allowed between an amount and
// the sign written after it ("15 €").
inline bool esCurrency(const std::u32string& t, size_t p) {
  if (currency(t, p)) return true;
  if (!atWordStart(t, p) || !isDigit(t[p])) return false;
  size_t q = skipWhile(t, p, isNumberChar);
  if (q < t.size() && maybeSpace(t[q])) ++q;
  return q < t.size() && isCurrencySign(t[q]);
}
inline bool isLatinCapital(char32_t c) { return isUpper(c) || (c >= 0xc0 && c <= 0xdd); }
inline bool esCapitals(const std::u32string& t, size_t p) {
  return atWordStart(t, p) && (isLatinCapital(t[p]) || t[p] == U'.');
}
inline bool esBadCharacter(const std::u32string& t, size_t p) {
  const char32_t c = t[p];
  if (isAsciiLetter(c) || surelySpace(c) || c == U'.' || c == U',' || c == U'\'') return false;
  const bool keptLatin = (c >= 0xc0 && c <= 0xc5) || (c >= 0xc7 && c <= 0xcf) || (c >= 0xd1 && c <= 0xd6) ||
                         (c >= 0xd9 && c <= 0xdd) || (c >= 0xe0 && c <= 0xe5) || (c >= 0xe7 && c <= 0xef) ||
                         (c >= 0xf1 && c <= 0xf6) || (c >= 0xf9 && c <= 0xfd);
  return !keptLatin;
}

}  // namespace starts

// A character the expressions' \s accepts.
inline bool expressionSpace(char32_t c) {
  if (surelySpace(c)) return true;
  if (!maybeSpace(c)) return false;
  static const RegexWrapper space = re.compile(std::string("\\s"), 0);
  return space.match(std::u32string(1, c));
}

// What "(\,\s)+" -> ", " gives: each run of commas, each followed by white
// space, becomes one ", ". A scan, so runs of any length cost no stack.
inline std::u32string collapseCommaPauses(const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j + 1 < text.size() && text[j] == U',' && expressionSpace(text[j + 1])) j += 2;
    if (j > i) {
      out += U", ";
      i = j;
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

// Every "," becomes " , ".
inline std::u32string spaceCommas(const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size() + text.size() / 8);
  for (char32_t c : text) {
    if (c == U',') out += U" , ";
    else out.push_back(c);
  }
  return out;
}

// Where the capitals markers of one text may survive the bad-character pass.
// A marker run "&%" survives when the text after it (searched on its own, so
// "^" also matches after a line break) holds capitals then "%&"; a run "%&"
// when the text before it ends, or one of its lines ends, with "&%" and
// capitals. The answers are those of the searches "^[caps]+?%&" on the text
// after the run and "&%[caps]+?$" on the text before it, with the line breaks
// of the expression library (U+000A, U+000D, U+000C, and code points whose low
// 16 bits are U+0085, U+2028 or U+2029). Built in one pass over the text, so
// every marker costs constant time however long the text is. The text must
// outlive the object and stay unchanged.
class CapitalsMarkers {
public:
  CapitalsMarkers(const std::u32string& text, bool (*isCapital)(char32_t)) : text_(text), isCapital_(isCapital) {
    for (size_t q = 1; q < text.size(); ++q)
      if (lineSeparator(text[q - 1]) && capitalsThenCloserAt(q)) lastLineStartWithCloser_ = q;
    for (size_t p = text.size(); p-- > 0;)
      if (lineSeparator(text[p]) && openerThenCapitalsBefore(p)) firstLineEndAfterOpener_ = p;
  }

  // "^[caps]+?%&" found in the text from position from on.
  bool closerFollows(size_t from) const {
    return capitalsThenCloserAt(from) || (lastLineStartWithCloser_ != kNone && lastLineStartWithCloser_ > from);
  }
  // "&%[caps]+?$" found in the text before position to.
  bool openerPrecedes(size_t to) const {
    return openerThenCapitalsBefore(to) || (firstLineEndAfterOpener_ != kNone && firstLineEndAfterOpener_ < to);
  }

  // The replacement of one match of the bad-character pass over this text:
  // the marker run itself where it survives, nothing otherwise.
  std::u32string purge(const Match& match) const {
    size_t start = 0, end = 0;
    match.span(start, end);
    const std::u32string found = text_.substr(start, end - start);
    if (found == U"&%" && closerFollows(end)) return found;
    if (found == U"%&" && openerPrecedes(start)) return found;
    return U"";
  }

private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Capitals at q, then "%&".
  bool capitalsThenCloserAt(size_t q) const {
    size_t i = q;
    while (i < text_.size() && isCapital_(text_[i])) ++i;
    return i > q && text_.compare(i, 2, U"%&") == 0;
  }
  // "&%" then capitals, ending at p.
  bool openerThenCapitalsBefore(size_t p) const {
    size_t i = p;
    while (i > 0 && isCapital_(text_[i - 1])) --i;
    return i < p && i >= 2 && text_.compare(i - 2, 2, U"&%") == 0;
  }

  const std::u32string& text_;
  bool (*isCapital_)(char32_t);
  size_t lastLineStartWithCloser_ = kNone;
  size_t firstLineEndAfterOpener_ = kNone;
};

// ---- sums of money ----------------------------------------------------------

// An amount followed by a currency code ("100 USD", "1,250.50 EUR").
inline constexpr char kCurrencyCodePattern[] =
    R"RX((?:^|(?<=\s))(?<number>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)\s*(?<currency>USD|EUR|JPY|GBP|ILS|NIS|RUB)(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX";

// An amount with a currency sign before or after it, an optional quantity
// letter and an optional quantity word (one of the "|"-separated words given).
// gapBeforeSignAfter is what may stand between an amount and a sign written
// after it (a pattern piece; empty: nothing); quantityLetters the pattern
// piece of the quantity letters.
inline std::string signedAmountPattern(const std::string& quantityWords, const std::string& gapBeforeSignAfter = "",
                                       const std::string& quantityLetters = "[KMBT]") {
  return R"RX((?:^|(?<=\s))((?<before_currency>[$€¥£¢₿₪₽])(?<number1>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?)|(?<number2>[0-9]+(\,[0-9][0-9][0-9])*(\.[0-9]+)?))RX" +
         gapBeforeSignAfter + R"RX((?<after_currency>[$€¥£¢₿₪₽]))(?<quant>)RX" + quantityLetters +
         R"RX()?(\s+(?<long_quant>)RX" +
         quantityWords + R"RX())?(?=$|[\s\,\-\–\!\?\"\;]|[\.\:](?![0-9])))RX";
}

// What a language reads sums of money with: its number words and its tables
// of currency signs, currency codes and quantity letters.
struct CurrencyWords {
  const char* language;                   // for number_words: "en", "es"
  const RegexWrapper& fractionalAmount;   // an amount that is read as a decimal
  const std::map<std::string, std::string>& signs;
  const std::map<std::string, std::string>& codes;
  const std::map<std::string, std::string>& quantities;
};

// Thousands separators removed; a fractional amount read as a decimal.
inline std::string readAmount(const CurrencyWords& words, const SuperStringU32& amount) {
  std::string digits;
  for (char c : StringUtils::u32_to_u8(amount))
    if (c != ',') digits.push_back(c);
  if (words.fractionalAmount.match(digits)) return number_words_as_double(words.language, digits, "cardinal");
  return number_words_as_int(words.language, digits, "cardinal");
}

// An amount with a currency sign before or after it, an optional quantity
// letter and an optional quantity word: the amount's words, the quantities,
// then the plural name of the currency.
inline std::string readSignedAmount(const CurrencyWords& words, const Match& match) {
  const auto text = [&match](const char* group) {
    return StringUtils::u32_to_u8(match.group_opt(std::string(group)).value_or(SuperStringU32()));
  };
  const std::string before = text("before_currency");
  const std::string after = text("after_currency");
  std::string out = readAmount(words, match.group(before.empty() ? "number2" : "number1")) + " ";
  if (match.group_opt(std::string("quant"))) {
    const auto found = words.quantities.find(text("quant"));
    if (found != words.quantities.end() && !found->second.empty()) out += found->second + " ";
  }
  const std::string longQuantity = text("long_quant");
  if (!longQuantity.empty()) out += longQuantity + " ";
  return out + words.signs.at(before.empty() ? after : before);
}

// An amount followed by a currency code: the amount's words and the code's name.
inline std::string readAmountAndCode(const CurrencyWords& words, const Match& match) {
  return readAmount(words, match.group("number")) + " " +
         words.codes.at(StringUtils::u32_to_u8(match.group("currency")));
}

}  // namespace lexon::normalizer_shared
