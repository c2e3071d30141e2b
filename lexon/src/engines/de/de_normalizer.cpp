#include "engines/de/de_normalizer.h"

#include "StringUtils.h"
#include "VulgarFraction.h"
#include "engines/en/normalizer_shared.h"

namespace lexon::de {

using namespace normalizer;

namespace {

bool isCapital(char32_t c) { return c >= U'A' && c <= U'Z'; }

}  // namespace

std::u32string _purge_bad_chars(const std::u32string& text, const Match& run) {
  return normalizer_shared::CapitalsMarkers(text, isCapital).purge(run);
}

namespace {

// The code points a match of each pass can begin with.
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isCapitalOrPoint(char32_t c) { return isCapital(c) || c == U'.'; }
bool isDash(char32_t c) {
  return c == U'-' || c == U'\u2010' || c == U'\u2012' || c == U'\u2013' || c == U'\u2014' || c == U'\u2015';
}
bool isDashOrStop(char32_t c) { return isDash(c) || c == U';' || c == U':'; }
bool isCurrencySymbol(char32_t c) {
  return c == U'$' || c == U'\u20AC' || c == U'\u00A5' || c == U'\u00A3' || c == U'\u00A2' || c == U'\u20BF' ||
         c == U'\u20AA' || c == U'\u20BD';
}

bool isCurrencyOrU(char32_t c) { return isCurrencySymbol(c) || c == U'U'; }
bool isSign(char32_t c) { return c == U'-' || c == U'+' || c == U'\u2212'; }

// Quotation marks and the ellipsis character: they stand apart from what
// they enclose or follow, so that a number, a unit or a date word inside
// quotes begins and ends a token as it does without them.
bool isQuoteMark(char32_t c) {
  return c == U'"' || c == U'\u201E' || c == U'\u201C' || c == U'\u201D' || c == U'\u201A' || c == U'\u2018' ||
         c == U'\u00BB' || c == U'\u00AB' || c == U'\u203A' || c == U'\u2039' || c == U'\u2026';
}
// "'" and "’" are apostrophes too ("geht's", "so’n", "'ne", "Andreas’"):
// one is a quotation mark beside a number, a sign, a currency sign or "%",
// and where it opens a word and the next one closes a word ("'am 3.10.'").
bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }
bool isNumberEdge(char32_t c) {
  return isDigit(c) || isCurrencySymbol(c) || c == U'%' || c == U'+' || c == U'-' || c == U'\u2212';
}
bool isWhite(char32_t c) { return normalizer_shared::maybeSpace(c); }
bool endsWord(char32_t c) {
  return isWhite(c) || c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?' || isQuoteMark(c);
}

std::u32string quotesApart(const std::u32string& text) {
  const auto opensWord = [&text](size_t i) {
    return (i == 0 || isWhite(text[i - 1])) && i + 1 < text.size() && !endsWord(text[i + 1]);
  };
  const auto closesWord = [&text](size_t i) {
    return i > 0 && !isWhite(text[i - 1]) && (i + 1 == text.size() || endsWord(text[i + 1]));
  };
  std::u32string out;
  out.reserve(text.size());
  size_t closing = std::u32string::npos;  // the apostrophe that closes an open quotation
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    bool apart = isQuoteMark(c);
    if (isApostrophe(c)) {
      apart = i == closing || (i > 0 && isNumberEdge(text[i - 1])) ||
              (i + 1 < text.size() && isNumberEdge(text[i + 1]));
      if (i != closing && opensWord(i)) {
        // Only the text up to the next apostrophe is read: each character is
        // looked at once for all the apostrophes of a text.
        size_t next = i + 1;
        while (next < text.size() && !isApostrophe(text[next])) ++next;
        if (next < text.size() && closesWord(next)) {
          closing = next;
          apart = true;
        }
      }
    }
    if (apart) {
      out += U' ';
      out += c;
      out += U' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool isBracket(char32_t c) {
  return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}';
}
bool isPunctuation(char32_t c) {
  return c == U',' || c == U'-' || c == U'\u2013' || c == U'!' || c == U'?' || c == U'"' || c == U';' ||
         c == U'.' || c == U':';
}
// Neither white space nor a character to remove is an ASCII letter or digit.
bool isNotAsciiAlnum(char32_t c) { return !(isDigit(c) || isCapital(c) || (c >= U'a' && c <= U'z')); }

// The first digit of a run of digits: an unanchored match that begins with
// "[0-9]+" and fails at the start of a run fails inside it too, and no match
// of such a pass ends inside a run.
bool startsDigitRun(const std::u32string& text, size_t pos) {
  return isDigit(text[pos]) && (pos == 0 || !isDigit(text[pos - 1]));
}

template <bool (*canStart)(char32_t)>
bool startsWith(const std::u32string& text, size_t pos) {
  return canStart(text[pos]);
}

// One pass: every match replaced by the reader's result. Matching is only
// tried where a match can begin, which skips most of the text.
std::u32string pass(std::u32string text, const RegexWrapper& pattern, normalizer_shared::StartTest canStart,
                    const MatchCallbackU32& reader) {
  normalizer_shared::passAt(pattern, text, canStart, reader);
  return text;
}

std::u32string fixed(std::u32string text, const RegexWrapper& pattern, normalizer_shared::StartTest canStart,
                     const std::u32string& replacement) {
  normalizer_shared::passAt(pattern, text, canStart, replacement);
  return text;
}

std::u32string utf32(const std::string& utf8) { return StringUtils::u8_to_u32(utf8); }
std::string utf8(const std::u32string& utf32) { return StringUtils::u32_to_u8(utf32); }

}  // namespace

std::string normalize(const DeEngine* /*engine*/, const std::string& text) {
  std::u32string s = StringUtils::u8_to_u32(text);

  s = fixed(s, traps_brackets, startsWith<isBracket>, U"");
  // Before the hyphens part "1 000-2 000" into two numbers with a space
  // between, and before the apostrophes of "1'000" are taken for quotes.
  s = pass(s, traps_spaced_groups, startsDigitRun, norm_spaced_groups);
  s = quotesApart(s);
  s = pass(s, traps_currency_before, startsWith<isCurrencyOrU>, norm_currency_before);
  s = pass(s, traps_scale_abbr, startsDigitRun, norm_scale_abbr);
  // Before the hyphens and signs take its dashes.
  s = pass(s, traps_iso_date, startsDigitRun, norm_iso_date);
  // A sign before a number is read before the dash passes take it for a pause.
  s = pass(s, traps_sign, startsWith<isSign>, norm_sign);
  s = fixed(s, traps_dashes, startsWith<isDashOrStop>, U" , ");
  s = fixed(s, traps_hyphens, startsWith<isDash>, U" ");
  // After the hyphens ("½-Liter"), before white space is folded.
  s = pass(s, traps_vulgar_fraction, startsWith<talvex_text::isVulgarFraction>, norm_vulgar_fraction);
  s = replace(s, U"&", U" und ", -1);
  s = fixed(s, traps_extra_whitespaces, startsWith<isNotAsciiAlnum>, U" ");
  // "1.250,99" before the comma pass below, which would take its comma alone.
  s = pass(s, traps_num_grouped_comma, startsWith<isDigit>, norm_num_grouped_comma);
  s = pass(s, traps_num_commas, startsDigitRun, norm_num_commas);
  s = replace(s, U",", U" , ", -1);
  s = pass(s, traps_SI, startsWith<isDigit>, norm_SI);
  // Amounts with their sign after them and percentages, before a four-digit
  // amount could be read as a year.
  s = pass(s, traps_currency_after, startsWith<isDigit>, norm_currency_after);
  s = pass(s, traps_percent, startsWith<isDigit>, norm_percent);
  s = pass(s, traps_decade, startsWith<isDigit>, norm_decade);
  s = pass(s, traps_years, startsWith<isDigit>, norm_years);
  s = pass(s, traps_hours, startsWith<isDigit>, norm_hours);
  s = pass(s, traps_hours_dotted, startsWith<isDigit>, norm_hours_dotted);
  // What is left of two numbers around a colon or a slash is no clock time.
  s = pass(s, traps_ratio, startsWith<isDigit>, norm_ratio);
  s = pass(s, traps_fraction, startsWith<isDigit>, norm_fraction);
  s = pass(s, traps_currency_long, startsWith<isDigit>, norm_currency_long);
  s = pass(s, traps_all_caps, startsWith<isCapitalOrPoint>, [](const Match& m) { return U"&%" + m.group() + U"%&"; });
  {
    const SuperStringU32 whole(s);
    ArticleMemo memo;
    s = pass(s, traps_date, startsWith<isDigit>,
             [&whole, &memo](const Match& m) -> std::u32string { return norm_date(m, whole, memo); });
  }
  {
    const SuperStringU32 whole(s);
    ArticleMemo memo;
    s = pass(s, traps_dotted_date, startsWith<isDigit>,
             [&whole, &memo](const Match& m) -> std::u32string { return norm_dotted_date(m, whole, memo); });
  }
  {
    const SuperStringU32 whole(s);
    ArticleMemo memo;
    s = pass(s, traps_day_month, startsWith<isDigit>,
             [&whole, &memo](const Match& m) -> std::u32string { return norm_day_month(m, whole, memo); });
  }
  s = pass(s, traps_ordinal, startsWith<isDigit>,
           [](const Match& m) { return utf32(number_wordsDE_int(utf8(m.group("number")), "ordinal")); });
  s = pass(s, traps_cardinal_grouped, startsWith<isDigit>, norm_cardinal_grouped);
  s = pass(s, traps_cardinal_float, startsWith<isDigit>,
           [](const Match& m) { return utf32(number_wordsDE_double(utf8(m.group()), "cardinal")); });
  s = pass(s, traps_cardinal_int, startsWith<isDigit>,
           [](const Match& m) { return utf32(number_wordsDE_int(utf8(m.group()), "cardinal")); });
  s = pass(s, traps_currency, startsWith<isCurrencyOrU>, norm_currency);
  {
    const std::u32string& whole = s;  // pass works on a copy: s stays as it was until it returns
    s = pass(s, traps_numeric_date, startsWith<isDigit>,
             [&whole](const Match& m) { return utf32(norm_numeric_date(m, whole)); });
  }
  // No digit is left for the letter-to-sound step, which would drop it.
  s = pass(s, traps_digits_left, startsDigitRun, norm_digits_left);
  s = fixed(s, traps_hyphens, startsWith<isDash>, U" ");
  s = fixed(s, traps_dashes, startsWith<isDashOrStop>, U" , ");
  s = fixed(s, traps_punctuation, startsWith<isPunctuation>, U" , ");
  {
    const std::u32string before = s;
    const normalizer_shared::CapitalsMarkers markers(before, isCapital);
    s = pass(before, bad_chars_pattern, startsWith<isNotAsciiAlnum>,
             [&markers](const Match& m) { return markers.purge(m); });
  }
  s = replace(s, U"\u00A0", U" ", -1);

  return StringUtils::u32_to_u8(s);
}

}  // namespace lexon::de
