// The number pass: items holding digits become the phoneme words of their
// reading (dates, times, time ranges, digit strings, numbers with spoken
// separators).
#include <climits>
#include <list>

#include "HebrewPhonemes.h"
#include "HebrewTables.h"
#include "StringUtils.h"

namespace lexon::he_il {

namespace {

using Items = std::list<std::u16string>;

// The sign before a number ("-5") and the decimal point between digits
// ("3.5"): read, so that neither the sign nor the point's place is lost.
const char16_t* const kMinusWord = u".mi#nus";
const char16_t* const kPointWord = u"ne#ku.da";

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// wcstol/atol, base 10: leading white space, a sign, digits; saturates like
// the C functions. Tells whether the whole text was used.
long toLong(const std::u16string& text, bool* whole = nullptr) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const size_t digitsStart = i;
  long value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int d = text[i] - u'0';
    if (value > (LONG_MAX - d) / 10)
      value = LONG_MAX;
    else
      value = value * 10 + d;
  }
  if (whole != nullptr) *whole = i == text.size() && i > digitsStart;
  if (i == digitsStart) return 0;
  return negative ? -value : value;
}

// Appends the pieces of the number's reading, or nothing.
void reading(Items& items, const NumbersDict& dict, long n) {
  if (auto r = dict.find(n)) SplitAndAppend(items, StringUtils::stringUTF8_to_wstring(*r));
}

std::u16string readingText(const NumbersDict& dict, long n) {
  if (auto r = dict.find(n)) return StringUtils::stringUTF8_to_wstring(*r);
  return std::u16string();
}

void readnum(Items& items, const std::u16string& text, const NumbersDict& remainder, const NumbersDict& main);

// A part that holds more than digits ("-999x" before a slash, "x" between two
// hyphens): its runs of digits, each read as a number, with the minus sign
// when a "-" opens the part right before a digit and the point between two
// digits. Read as one number, the text would lose its digits to a conversion
// that stops at the first other character ("-999x" would be "zero
// thousand", "x" zero).
void readDigitRuns(Items& items, const std::u16string& text, const NumbersDict& remainder, const NumbersDict& main) {
  if (text.size() > 1 && text[0] == u'-' && isDigit(text[1])) items.push_back(kMinusWord);
  std::u16string run;
  for (size_t k = 0; k < text.size(); ++k) {
    if (isDigit(text[k])) {
      run += text[k];
      continue;
    }
    readnum(items, run, remainder, main);
    run.clear();
    if (text[k] == u'.' && k > 0 && isDigit(text[k - 1]) && k + 1 < text.size() && isDigit(text[k + 1]))
      items.push_back(kPointWord);
  }
  readnum(items, run, remainder, main);
}

void readnum(Items& items, const std::u16string& text, const NumbersDict& remainder, const NumbersDict& main) {
  if (text.empty()) return;
  for (char16_t c : text)
    if (!isDigit(c)) return readDigitRuns(items, text, remainder, main);
  auto digitByDigit = [&] {
    for (char16_t c : text) reading(items, main, toLong(std::u16string(1, c)));
  };
  if (text[0] == u'0') {
    digitByDigit();
    return;
  }
  bool whole = false;
  const long v = toLong(text, &whole);
  if (v <= 9999 && whole) {
    reading(items, main, v);
    return;
  }
  if (text.size() == 5 && text.compare(0, 2, u"10") == 0) {
    items.push_back(u"Aa.se#ret");
    items.push_back(u"Aa#la.fim");
  } else if (text.size() == 5 || text.size() == 6) {
    if (auto t = main.find(v / 1000)) SplitAndAppend(items, StringUtils::stringUTF8_to_wstring(*t) + u" .Ae#lef");
  } else {
    digitByDigit();
    return;
  }
  const long r = v % 1000;
  if (r >= 1 && r <= 99) {
    items.push_back(u"ve");
    reading(items, remainder, r);
  } else if (r >= 100 && r <= 999) {
    reading(items, remainder, r);
  }
}

void readDate(Items& items, const NumbersDict& masculine, long day, long month) {
  reading(items, masculine, day);
  items.push_back(tables::kMonthReadings[month - 1]);
}

// Minutes after the hour: "ve#" with the minutes, then "da.kot"; on the hour
// two zeros.
void readMinutes(Items& items, const NumbersDict& feminine, long minutes, bool addWhenUnread) {
  if (minutes == 0) {
    items.push_back(u".Ae#fes");
    items.push_back(u".Ae#fes");
    return;
  }
  const std::u16string text = readingText(feminine, minutes);
  if (!text.empty() || addWhenUnread) SplitAndAppend(items, u"ve#" + text);
  items.push_back(u"da.kot");
}

Items readItem(const std::u16string& t, const NumbersDict& masculine, const NumbersDict& feminine, bool& unchanged) {
  Items items;
  unchanged = false;
  const size_t npos = std::u16string::npos;
  auto num = [&](const std::u16string& s) { readnum(items, s, feminine, feminine); };

  // Two slashes: a date, or three numbers.
  if (size_t p = t.find(u'/'); p != npos) {
    if (size_t q = t.find(u'/', p + 1); q != npos) {
      const std::u16string a = t.substr(0, p), b = t.substr(p + 1, q - p - 1), c = t.substr(q + 1);
      const long A = toLong(a), B = toLong(b);
      long day = 0, month = 0;
      if (B > 12 || A > 31) {
        if (B >= 1 && B <= 31 && A >= 1 && A <= 12) day = B, month = A;
      } else if (A >= 1 && B >= 1) {
        day = A, month = B;
      }
      if (day != 0) {
        readDate(items, masculine, day, month);
        if (auto y = feminine.find(c.size() == 2 ? u"20" + c : c))
          SplitAndAppend(items, StringUtils::stringUTF8_to_wstring(*y));
      } else {
        num(a);
        items.push_back(u" kav na.tuy ");
        num(b);
        items.push_back(u" kav na.tuy ");
        num(c);
      }
      return items;
    }
  }
  // Two hyphens: digit by digit.
  if (size_t p = t.find(u'-'); p != npos && t.find(u'-', p + 1) != npos) {
    for (char16_t ch : t)
      if (ch != u'-') num(std::u16string(1, ch));
    return items;
  }
  // Two colons: three numbers, or a range of two times.
  if (size_t p = t.find(u':'); p != npos) {
    if (size_t q = t.find(u':', p + 1); q != npos) {
      const size_t d = t.find(u'-');
      if (d == npos) {
        for (const std::u16string& s : {t.substr(0, p), t.substr(p + 1, q - p - 1), t.substr(q + 1)})
          if (auto r = feminine.find(s)) SplitAndAppend(items, StringUtils::stringUTF8_to_wstring(*r));
        return items;
      }
      if (d > p && d < q) {
        reading(items, feminine, toLong(t.substr(0, p)));
        readMinutes(items, feminine, toLong(t.substr(p + 1, d - p - 1)), false);
        items.push_back(u"Aad");
        reading(items, feminine, toLong(t.substr(d + 1, q - d - 1)));
        readMinutes(items, feminine, toLong(t.substr(q + 1)), false);
        return items;
      }
    }
  }
  // The general rule, by the number of characters that are not digits.
  size_t others = 0, f = 0;
  for (size_t k = 0; k < t.size(); ++k)
    if (!isDigit(t[k])) ++others, f = k;
  if (others == 0) {
    num(t);
    return items;
  }
  if (others == 1) {
    const char16_t sep = t[f];
    if (sep != u',' && sep != u':' && sep != u'.' && sep != u'/' && sep != u'-') {
      // A mark that ends a clause or closes a quotation after a number, or
      // opens one before it ("17?", "(5"), leaves the number to be read.
      static const std::u16string marks = u"?!;\"')(][";
      if ((f == 0 || f + 1 == t.size()) && marks.find(sep) != std::u16string::npos) {
        num(f == 0 ? t.substr(1) : t.substr(0, f));
        return items;
      }
      unchanged = true;
      return items;
    }
    const std::u16string L = t.substr(0, f), R = t.substr(f + 1);
    // A time has digits on both sides of its colon; a number before a colon
    // that ends a clause ("72:") is no time of zero minutes.
    if (sep == u':' && t.size() <= 5 && !L.empty() && !R.empty()) {
      const long H = toLong(L), M = toLong(R);
      reading(items, feminine, H);
      if (H > 24 || M > 59) {
        items.push_back(u"ne#ku#do.ta#yim");
        reading(items, feminine, M);
      } else {
        readMinutes(items, feminine, M, true);
      }
    } else if (sep == u'/') {
      const long A = toLong(L), B = toLong(R);
      if (B >= 13 && B <= 31 && A >= 1 && A <= 12) {
        readDate(items, masculine, B, A);
      } else if (B >= 1 && B <= 12 && A >= 1 && A <= 31) {
        readDate(items, masculine, A, B);
      } else {
        num(L);
        items.push_back(u"kav");
        items.push_back(u"na.tuy");
        num(R);
      }
    } else if (sep == u'-' && f == 0) {
      items.push_back(kMinusWord);
      num(R);
    } else if (sep == u'.' && !L.empty() && !R.empty()) {
      num(L);
      items.push_back(kPointWord);
      num(R);
    } else if (sep == u'-') {
      if (t[0] == u'0') {
        for (char16_t ch : t)
          if (ch != u'-') num(std::u16string(1, ch));
      } else {
        num(L);
        items.push_back(u"ma.kaf");
        num(R);
      }
    }
    if (items.empty()) {
      num(L);
      num(R);
    }
    return items;
  }
  std::u16string run;
  for (size_t k = 0; k < t.size(); ++k) {
    const char16_t ch = t[k];
    if (isDigit(ch)) {
      run += ch;
      continue;
    }
    num(run);
    run.clear();
    const bool betweenDigits = k > 0 && isDigit(t[k - 1]) && k + 1 < t.size() && isDigit(t[k + 1]);
    switch (ch) {
      case u':': items.push_back(u"ne#ku#do.tay#im"); break;
      case u'-':
        // The sign only before a number; any other hyphen is spoken.
        items.push_back(k == 0 && k + 1 < t.size() && isDigit(t[k + 1]) ? kMinusWord : u"ma.kaf");
        break;
      case u'.':
        if (betweenDigits) items.push_back(kPointWord);
        break;
      case u'/':
      case u'\\':
        items.push_back(u"kav");
        items.push_back(u"na.tuy");
        break;
      case u';':
        items.push_back(u"ne#ku.da");
        items.push_back(u"psik");
        break;
      default: break;
    }
  }
  num(run);
  return items;
}

// Without the commas that group digits by thousands (a comma between a digit
// and three digits that end the run). The normaliser takes them out of the
// fragments it rewrites; a number whose fragment it does not rewrite (one
// followed by a symbol written apart, as in "1,200 ₪") keeps its value too.
std::u16string withoutGroupingCommas(const std::u16string& t) {
  std::u16string out;
  out.reserve(t.size());
  for (size_t k = 0; k < t.size(); ++k) {
    const bool grouping = t[k] == u',' && k > 0 && isDigit(t[k - 1]) && k + 3 < t.size() &&
                          isDigit(t[k + 1]) && isDigit(t[k + 2]) && isDigit(t[k + 3]) &&
                          (k + 4 == t.size() || !isDigit(t[k + 4]));
    if (!grouping) out += t[k];
  }
  return out;
}

}  // namespace

void ReadNumbers(std::vector<std::u16string>& items, const NumbersDict& masculine, const NumbersDict& feminine) {
  // Written anew rather than edited in place: many numbers in one fragment
  // cost time in proportion to their count, not to its square.
  std::vector<std::u16string> out;
  out.reserve(items.size());
  for (std::u16string& item : items) {
    if (item.find_first_of(u"0123456789") == std::u16string::npos) {
      out.push_back(std::move(item));
      continue;
    }
    bool unchanged = false;
    Items reading = readItem(withoutGroupingCommas(item), masculine, feminine, unchanged);
    if (unchanged) {
      out.push_back(std::move(item));
      continue;
    }
    for (std::u16string& piece : reading)
      if (!piece.empty()) out.push_back(std::move(piece));
  }
  items = std::move(out);
}

}  // namespace lexon::he_il
