// English number words.
#include <cctype>
#include <limits>

#include "number_words.h"

namespace lexon {

// Turns values into English cardinals, ordinals and years. The tables filled here feed the
// decomposition, whose pairs merge joins with hyphens, "and", spaces or commas. to_ordinal
// rewrites just the last word of a cardinal, while to_year reads many years as two cardinals side
// by side. The base setup runs first, so the English lists assigned after it are the ones that
// stay.
void NumberWords_EN::setup() {
  NumberWords_EU::setup();
  negative_word = "minus ";
  point_word = "point";
  mid_numwords = {{1000, "thousand"}, {100, "hundred"}, {90, "ninety"}, {80, "eighty"}, {70, "seventy"},
                  {60, "sixty"},      {50, "fifty"},    {40, "forty"},  {30, "thirty"}};
  low_numwords = {"twenty", "nineteen", "eighteen", "seventeen", "sixteen", "fifteen", "fourteen",
                  "thirteen", "twelve", "eleven", "ten", "nine", "eight", "seven",
                  "six", "five", "four", "three", "two", "one", "zero"};
  ordinal_words = {{"one", "first"}, {"two", "second"}, {"three", "third"},   {"four", "fourth"},
                   {"five", "fifth"}, {"six", "sixth"},  {"seven", "seventh"}, {"eight", "eighth"},
                   {"nine", "ninth"}, {"ten", "tenth"},  {"eleven", "eleventh"}, {"twelve", "twelfth"}};
}

void NumberWords_EN::set_high_numwords(const std::vector<std::string>& words) {
  // The words run from the largest power down, three exponents apart, so the last one always lands
  // on 10^6. Entries above 10^9 are passed over.
  long long n = 3 + 3 * static_cast<long long>(words.size());
  for (const std::string& word : words) {
    if (n <= 9) {
      unsigned long long power = 1;
      for (long long i = 0; i < n; ++i) power *= 10;
      numwords[power] = word + "illion";
    }
    n -= 3;
  }
}

// The order of the tests matters. For 342, 3 and 100 multiply to "three hundred", 40 and 2 give
// "forty-two", and 300 with 42 takes "and". The comma is left for parts of 100 or more, as in "one
// thousand, one hundred".
NumWordsPair NumberWords_EN::merge(const NumWordsPair& left, const NumWordsPair& right) const {
  const auto& [lw, l] = left;
  const auto& [rw, r] = right;
  if (l == 1 && r < 100) return {rw, r};
  if (l < 100 && l > r) return {lw + "-" + rw, l + r};
  if (l >= 100 && r < 100) return {lw + " and " + rw, l + r};
  if (r > l) return {lw + " " + rw, l * r};
  return {lw + ", " + rw, l + r};
}

std::string NumberWords_EN::to_ordinal(unsigned long long value) const {
  // A digit-by-digit reading ends in a space; split drops the empty last piece, so the back
  // element is still a word.
  std::vector<std::string> outer = split(to_cardinal(static_cast<long long>(value)), " ");
  std::vector<std::string> inner = split(outer.back(), "-");
  std::string last = inner.back();
  for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = ordinal_words.find(last);
  if (it != ordinal_words.end()) {
    last = it->second;
  } else {
    // "twenty" turns into "twentie" and then "twentieth".
    if (!last.empty() && last.back() == 'y') {
      last.pop_back();
      last += "ie";
    }
    last += "th";
  }
  inner.back() = last;
  std::string joinedInner;
  for (size_t i = 0; i < inner.size(); ++i) joinedInner += (i ? "-" : "") + inner[i];
  outer.back() = joinedInner;
  std::string out;
  for (size_t i = 0; i < outer.size(); ++i) out += (i ? " " : "") + outer[i];
  return out;
}

std::string NumberWords_EN::to_year(long long value, std::string suffix, bool) const {
  std::string text;
  if (value < 0) {
    if (suffix.empty()) suffix = "BC";
    if (value == std::numeric_limits<long long>::min()) {
      // Its magnitude does not fit: beyond max_value, it is read digit by digit.
      text = magnitude_words(value);
    } else {
      value = -value;
    }
  }
  if (text.empty()) {
    const long long high = value / 100;
    const long long low = value % 100;
    // 1905 gives "nineteen oh-five" and 2010 "twenty ten". 2005 has high 20 and low 5, so it stays
    // a plain cardinal, as do years below 100 or from 10000 up.
    if (high != 0 && (high % 10 != 0 || low > 9) && high < 100) {
      text = to_cardinal(high) + " ";
      if (low == 0)
        text += "hundred";
      else if (low < 10)
        text += "oh-" + to_cardinal(low);
      else
        text += to_cardinal(low);
    } else {
      text = to_cardinal(value);
    }
  }
  if (!suffix.empty()) text += " " + suffix;
  return text;
}

}  // namespace lexon
