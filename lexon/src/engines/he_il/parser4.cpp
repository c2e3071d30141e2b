// Normalisation of Hebrew fragments: ordered replacements, spacing between
// character classes, removal of what later stages cannot handle, new tokens.
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "CSentence.h"

namespace lexon::he_il {

void FindAndReplace(std::u16string& text, const char16_t* find, const char16_t* replacement) {
  const std::u16string f(find);
  if (f.empty()) return;
  size_t pos = text.find(f);
  if (pos == std::u16string::npos) return;
  // Written anew, so many matches cost time in proportion to the text.
  std::u16string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (; pos != std::u16string::npos; pos = text.find(f, copied)) {
    out.append(text, copied, pos - copied);
    out += replacement;
    copied = pos + f.size();
  }
  out.append(text, copied, std::u16string::npos);
  text = std::move(out);
}

namespace {

struct Row {
  const char16_t* find;
  const char16_t* replacement;
};

template <size_t N>
void replaceAll(std::u16string& t, const Row (&rows)[N]) {
  for (const Row& row : rows) FindAndReplace(t, row.find, row.replacement);
}

// Unit words that belong behind a number.
const char16_t* const szszAfterNumber[] = {
    u"אחוזים", u"#", u"דולרים", u"כוכבית", u"אירו", u"\u05E9\u0022\u05D7", u"פאונד", u"פלוס", u"סולמית"};

bool wideDigit(char16_t c) { return std::iswdigit(static_cast<wint_t>(c)) != 0; }
bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool hasAsciiDigit(const std::u16string& s) {
  for (char16_t c : s)
    if (asciiDigit(c)) return true;
  return false;
}

int spacingClass(char16_t c) {
  if (c == u'-' || c == u'/' || asciiDigit(c) || c == u':' || c == u'\\') return 1;
  if (c == u'"' || c == u'\'' || (c >= 0x05B0 && c <= 0x05EA)) return 2;
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return 3;
  if (c == u' ') return 32;
  return 0;
}

void collapseSpaces(std::u16string& t) {
  std::u16string out;
  for (char16_t c : t) {
    if (c == u' ' && !out.empty() && out.back() == u' ') continue;
    out += c;
  }
  t = out;
}

// Whether the unit at p of t stands between two digits, where `out` holds
// what the pass wrote so far for the units before p (the units from p on are
// still those of t).
bool digitsAround(const std::u16string& out, const std::u16string& t, size_t p) {
  return !out.empty() && p + 1 < t.size() && wideDigit(out.back()) && wideDigit(t[p + 1]);
}

bool digitsAround(const std::u16string& t, size_t p) {
  return p >= 1 && p + 1 < t.size() && wideDigit(t[p - 1]) && wideDigit(t[p + 1]);
}

// The one-letter prefixes (in, the, and, as, to, from, that).
bool isPrefixLetter(char16_t c) {
  return c == 0x05D1 || c == 0x05D4 || c == 0x05D5 || c == 0x05DB || c == 0x05DC || c == 0x05DE || c == 0x05E9;
}

// FindAndReplace, except that an occurrence directly followed by an ASCII
// digit stays as it is.
void replaceUnlessNumberFollows(std::u16string& text, const char16_t* find, const char16_t* replacement) {
  const std::u16string f(find);
  if (f.empty()) return;
  std::u16string out;
  out.reserve(text.size());
  size_t copied = 0;
  size_t from = 0;
  for (size_t pos = text.find(f); pos != std::u16string::npos; pos = text.find(f, from)) {
    const size_t end = pos + f.size();
    if (end < text.size() && asciiDigit(text[end])) {
      from = pos + 1;
      continue;
    }
    out.append(text, copied, pos - copied);
    out += replacement;
    copied = from = end;
  }
  out.append(text, copied, std::u16string::npos);
  text = std::move(out);
}

// The common vulgar fraction characters and their words.
struct FractionWord {
  char16_t character;
  const char16_t* words;
};
const FractionWord kFractionWords[] = {
    {u'\u00BD', u"חצי"},          {u'\u2153', u"שליש"},         {u'\u2154', u"שני שלישים"},
    {u'\u00BC', u"רבע"},          {u'\u00BE', u"שלושה רבעים"},  {u'\u2155', u"חמישית"},
    {u'\u2156', u"שתי חמישיות"},  {u'\u2157', u"שלוש חמישיות"}, {u'\u2158', u"ארבע חמישיות"},
    {u'\u2159', u"שישית"},        {u'\u215A', u"חמש שישיות"},   {u'\u2150', u"שביעית"},
    {u'\u215B', u"שמינית"},       {u'\u215C', u"שלוש שמיניות"}, {u'\u215D', u"חמש שמיניות"},
    {u'\u215E', u"שבע שמיניות"},  {u'\u2151', u"תשיעית"},       {u'\u2152', u"עשירית"},
};

const char16_t* fractionWords(char16_t c) {
  for (const FractionWord& row : kFractionWords)
    if (row.character == c) return row.words;
  return nullptr;
}

// Stands for a minus sign while the replacements below take every other
// hyphen apart; the sign goes back before its number, which the number pass
// then reads with it.
constexpr char16_t kMinusSign = u'\uE000';

// Stands for the dash between two clock times ("10:00-12:30") in the same way,
// so that the number pass reads the range with its "until".
constexpr char16_t kTimeRangeDash = u'\uE001';

// Whether the "-" at p joins two clock times: minutes ("d:dd") before it and
// an hour with its colon ("d:" or "dd:") after it.
bool betweenClockTimes(const std::u16string& t, size_t p) {
  const auto digitAt = [&t](size_t i) { return i < t.size() && asciiDigit(t[i]); };
  const bool timeBefore = p >= 3 && digitAt(p - 1) && digitAt(p - 2) && t[p - 3] == u':';
  const bool timeAfter =
      digitAt(p + 1) && ((p + 2 < t.size() && t[p + 2] == u':') || (digitAt(p + 2) && p + 3 < t.size() && t[p + 3] == u':'));
  return timeBefore && timeAfter;
}

// What may stand right before a word: a space or an opening mark.
bool opensWord(char16_t c) { return c == u' ' || c == u'\t' || c == u'(' || c == u'[' || c == u'{' || c == u'"'; }

// The signs and fraction characters, which the replacements below would
// drop: a "-" that begins a word right before a digit is the minus sign (a
// hyphen after a prefix letter, or between two numbers, is not) and stays
// with its number, and a
// fraction character becomes its words, joined by "and" to a whole number
// written before it (1½ is "one and a half").
std::u16string signsAndFractions(const std::u16string& t) {
  std::u16string out;
  out.reserve(t.size());
  for (size_t p = 0; p < t.size(); ++p) {
    const char16_t c = t[p];
    if (c == u'-' && p > 0 && opensWord(t[p - 1]) && p + 1 < t.size() && asciiDigit(t[p + 1])) {
      out += kMinusSign;
      continue;
    }
    if (c == u'-' && betweenClockTimes(t, p)) {
      out += kTimeRangeDash;
      continue;
    }
    out += c;
  }
  return SpellFractionCharacters(out);
}

}  // namespace

std::u16string SpellFractionCharacters(const std::u16string& t) {
  std::u16string out;
  out.reserve(t.size());
  for (size_t p = 0; p < t.size(); ++p) {
    const char16_t* words = fractionWords(t[p]);
    if (words == nullptr) {
      out += t[p];
      continue;
    }
    out += u' ';
    if (p > 0 && asciiDigit(t[p - 1])) out += u'\u05D5';
    out += words;
    out += u' ';
  }
  return out;
}

std::u16string SetRangeDashesApart(const std::u16string& t) {
  std::u16string out;
  out.reserve(t.size());
  size_t blanksFrom = 0;   // where the blanks before p begin
  bool blanks = false;     // whether t[p - 1] is a blank
  for (size_t p = 0; p < t.size(); ++p) {
    const char16_t c = t[p];
    out += c;
    if (c == u'-' && blanks && blanksFrom > 0 && asciiDigit(t[blanksFrom - 1]) && p + 1 < t.size() &&
        asciiDigit(t[p + 1]))
      out += u' ';
    const bool blank = c == u' ' || c == u'\t';
    if (blank && !blanks) blanksFrom = p;
    blanks = blank;
  }
  return out;
}

void parser4(CSentenceFragment& fragment) {
  std::u16string t = signsAndFractions(u" " + fragment.GetFullText() + u" ");

  static const Row abbreviations[] = {
      {u" ו/או ", u" ואו "},
      {u" הת' ", u"התקשר "},
      {u" לקוח/ה ", u" לקוח / לקוחה"},
      {u" יקר/ה ", u" יקר / יקרה"},
      {u"\u05DC" u"2 ", u" \u05DC\u05E9\u05E0\u05B5\u05D9 "},
      {u"\\", u"/"},
  };
  replaceAll(t, abbreviations);

  static const char16_t* const smiles[] = {u"(:", u":)", u"=)", u"(=", u"(-:", u":-)",
                                           u"(;", u";)", u";-)", u"(-;", u"P-)"};
  static const char16_t* const frowns[] = {u"):", u":(", u");", u";(", u")-:", u":-(", u")-;", u";-("};
  for (const char16_t* s : smiles) FindAndReplace(t, s, u", חיוך ,");
  for (const char16_t* s : frowns) FindAndReplace(t, s, u", סמיילי עצוב ,");

  static const Row quotes[] = {
      {u"\u05F4", u"\""}, {u"\u201C", u"\""}, {u"\u05F4", u"\""}, {u"`", u"'"}, {u"\u05F3", u"'"},
      {u"<", u" "},       {u">", u" "},       {u"=", u" "},       {u"-", u" "},
      {u"\u05F3", u"'"},  {u"\u05F4", u"'"},  {u"`", u"'"},       {u"\u2019", u"'"},
      {u"\u201D", u"\""}, {u"\u201C", u"\""}, {u"\u05BE", u"-"},  {u"\u05C0", u"|"},
      {u"\u00A0", u" "},  {u"\u05C3", u":"},  {u"\u200E", u""},   {u"\u200F", u""},
      {u"\u05B8", u"\u05B7"}, {u"\u05B6", u"\u05B5"},
  };
  replaceAll(t, quotes);

  static const Row prefixes[] = {
      {u" \u05D1-", u" \u05D1\u05B5"},
      {u" \u05DB-", u" \u05DB\u05B5"},
      {u" \u05DC-", u" \u05DC\u05B5"},
      {u"\u05DE-", u" \u05DE\u05B5"},
      {u"\u05D4-", u" \u05D4\u05B7"},
      {u"\u05D5-", u" \u05D5\u05B7"},
      {u"@", u" שטרודל "},
      {u"&", u" אמפרסנד "},
      {u"_", u" קו תחתון "},
      {u"^", u" "},
      {u"-", u" מקף "},
      {u"~", u" טילדה "},
      {u"!", u" , "},
      {u"?", u" ? "},
      {u"[", u"("},
      {u"]", u")"},
      {u"{", u"("},
      {u"}", u")"},
      {u";", u" , "},
      {u")", u" , "},
      {u"(", u" , "},
      {u"|", u" , "},
      {u" ,", u" , "},
      {u", ", u" , "},
  };
  replaceAll(t, prefixes);
  for (char16_t& c : t)
    if (c == kMinusSign || c == kTimeRangeDash) c = u'-';

  // Thousands separators between digits go; other commas stand alone. Each
  // pass below writes a new text, left to right.
  {
    std::u16string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); ++p)
      if (t[p] != u',' || !digitsAround(out, t, p)) out += t[p];
    t = std::move(out);
  }
  FindAndReplace(t, u",", u" , ");

  FindAndReplace(t, u" .", u" . ");
  FindAndReplace(t, u". ", u" . ");
  {
    static const std::u16string point = u"נקודה";
    std::u16string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); ++p) {
      if (t[p] == u'.' && digitsAround(out, t, p)) {
        out += point;
      } else {
        out += t[p];
      }
    }
    t = std::move(out);
  }
  FindAndReplace(t, u".", u" . ");

  // Colons and slashes stay only between digits.
  for (size_t p = t.find_first_of(u":\\/"); p != std::u16string::npos; p = t.find_first_of(u":\\/", p + 1)) {
    if (digitsAround(t, p)) continue;
    t[p] = t[p] == u':' ? u',' : u' ';
  }

  // The prefix bet before a number is set apart from it.
  {
    std::u16string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); ++p) {
      out += t[p];
      if (t[p] == u' ' && p + 1 < t.size() && t[p + 1] == u'\u05D1') {
        out += t[++p];
        if (p + 1 < t.size() && wideDigit(t[p + 1])) out += u' ';
      }
    }
    t = std::move(out);
  }

  FindAndReplace(t, u" \"", u" ");
  FindAndReplace(t, u"\" ", u" ");
  {
    std::u16string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); ++p) {
      const bool acronymMark =
          !out.empty() && out.back() != u' ' && p + 2 < t.size() && t[p + 1] != u' ' && t[p + 2] == u' ';
      if (t[p] != u'"' || acronymMark) out += t[p];
    }
    t = std::move(out);
  }

  static const Row letterNamesWithGeresh[] = {
      {u" \u05D0' ", u" \u05D0\u05B7\u05DC\u05E3 "},
      {u" \u05D1' ", u" \u05D1\u05B5\u05D9\u05EA "},
      {u" \u05D2' ", u" גימל "},
      {u" \u05D3' ", u" \u05D3\u05DC\u05B5\u05D3  "},
      {u" \u05D4' ", u" \u05D4\u05B5\u05D9 "},
      {u" \u05D5' ", u" וו "},
      {u".com ", u" \u05D3\u05D5\u05C2\u05D8 \u05E7\u05D5\u05DD "},
  };
  replaceAll(t, letterNamesWithGeresh);

  // A geresh stays after gimel, zayin and tsadi, and at the end of a word. (A
  // geresh kept stays kept whatever goes after it, so one pass decides all.)
  {
    std::u16string out;
    out.reserve(t.size());
    for (size_t p = 0; p < t.size(); ++p) {
      bool keep = true;
      if (t[p] == u'\'') {
        if (out.empty()) {
          keep = false;
        } else {
          const char16_t before = out.back();
          keep = before == 0x05D2 || before == 0x05D6 || before == 0x05E6 || before == 0x05E5 ||
                 (p + 1 < t.size() && t[p + 1] == u' ');
        }
      }
      if (keep) out += t[p];
    }
    t = std::move(out);
  }

  static const Row singleLetters[] = {
      {u" \u05D0 ", u" \u05D0\u05B7\u05DC\u05B5\u05E3 "},
      {u" \u05D1 ", u" \u05D1\u05B5\u05D9\u05EA "},
      {u" \u05D2 ", u" גימל "},
      {u" \u05D3 ", u" \u05D3\u05DC\u05B5\u05D3 "},
      {u" \u05D4 ", u" \u05D4\u05B5\u05D9 "},
      {u" \u05D5 ", u" \u05D5\u05B7\u05D5 "},
      {u" \u05D6 ", u" \u05D6\u05B7\u05D9\u05DF "},
      {u" \u05D7 ", u" \u05D7\u05B5\u05EA "},
      {u" \u05D8 ", u" \u05D8\u05B5\u05D8 "},
      {u" \u05D9 ", u" יוד "},
      {u" \u05DB ", u" חף "},
      {u" \u05DC ", u" למדאות "},
      {u" \u05DE ", u" \u05DE\u05B6\u05DD "},
      {u" \u05E0 ", u" נון "},
      {u" \u05E1 ", u" \u05E1\u05B7\u05DE\u05B5\u05DA "},
      {u" \u05E2 ", u" עיןאות "},
      {u" \u05E4 ", u" פיהאות "},
      {u" \u05E6 ", u" צדיאות "},
      {u" \u05E7 ", u" קוףהאות "},
      {u" \u05E8 ", u" \u05E8\u05B5\u05D9\u05E9 "},
      {u" \u05E9 ", u" שין "},
      {u" \u05EA ", u" תף "},
  };
  // A prefix letter that a hyphen or the bet rule above set apart from its
  // number ("ב-2023", "ב2023") is still the prefix: it keeps its letter, and
  // the phoneme pass reads it as the prefix of the number that follows.
  for (const Row& row : singleLetters) {
    if (isPrefixLetter(row.find[1]))
      replaceUnlessNumberFollows(t, row.find, row.replacement);
    else
      FindAndReplace(t, row.find, row.replacement);
  }

  t = u" " + t + u" ";

  // A space between every two neighbours of different classes.
  {
    std::u16string out;
    out.reserve(t.size() * 2);
    for (size_t i = 0; i < t.size(); ++i) {
      if (i > 0 && spacingClass(t[i - 1]) != spacingClass(t[i])) out += u' ';
      out += t[i];
    }
    t = std::move(out);
  }

  static const Row symbols[] = {
      {u"$", u" דולרים "},
      {u"%", u" אחוזים "},
      {u"\u20AC", u" אירו "},
      {u"\u20AA", u" \u05E9\u0022\u05D7 "},
      {u"\u00A3", u" פאונד "},
      {u"*", u" כוכבית "},
      {u"#", u" סולמית "},
      {u"+", u" פלוס "},
  };
  replaceAll(t, symbols);

  for (char16_t& c : t) {
    const bool kept = (c >= 0x0020 && c <= 0x007A) || (c >= 0x05AB && c <= 0x0640);
    if (!kept) c = u' ';
  }
  collapseSpaces(t);

  std::vector<std::u16string> tokens;
  std::u16string cur;
  for (char16_t c : t) {
    if (c == u' ') {
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) tokens.push_back(cur);

  // A unit word moves behind the whole number, the point word and the digits
  // after it included ("$4.5" is four point five dollars, not four dollars
  // point five).
  const auto partOfNumber = [&tokens](size_t i) {
    if (hasAsciiDigit(tokens[i])) return true;
    return tokens[i] == u"נקודה" && i >= 2 && hasAsciiDigit(tokens[i - 2]) && i + 1 < tokens.size() &&
           hasAsciiDigit(tokens[i + 1]);
  };
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (!partOfNumber(i)) continue;
    for (const char16_t* unit : szszAfterNumber) {
      if (tokens[i - 1] == unit) {
        std::swap(tokens[i - 1], tokens[i]);
        break;
      }
    }
  }
  for (size_t i = 1; i + 1 < tokens.size(); ++i) {
    if (tokens[i] == u"מקף" && !(hasAsciiDigit(tokens[i - 1]) && hasAsciiDigit(tokens[i + 1]))) tokens[i] = u" ";
  }

  fragment.Tokens().clear();
  for (const std::u16string& tok : tokens) fragment.Tokens().push_back(CToken(tok));
}

}  // namespace lexon::he_il
