// The shared number-to-words algorithm: dispatch by language, decomposition of
// a value into table entries and the fold back into words.
#include "number_words.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "StringUtils.h"

namespace lexon {

namespace {

enum class Language { EN, ES, DE, PT, PT_BR };

// Only case is folded: "PT_BR" is accepted, while "pt-br" throws because the hyphen is not mapped
// to an underscore.
Language parseLanguage(const std::string& language) {
  std::u32string lowered = StringUtils::u8_to_u32(language);
  for (char32_t& c : lowered) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  const std::string name = StringUtils::u32_to_u8(lowered);
  if (name == "en") return Language::EN;
  if (name == "es") return Language::ES;
  if (name == "de") return Language::DE;
  if (name == "pt") return Language::PT;
  if (name == "pt_br") return Language::PT_BR;
  throw std::runtime_error("invalid 'lang'");
}

std::unique_ptr<NumberWords_Base> makeConverter(Language language) {
  std::unique_ptr<NumberWords_Base> converter;
  switch (language) {
    case Language::EN: converter = std::make_unique<NumberWords_EN>(); break;
    case Language::ES: converter = std::make_unique<NumberWords_ES>(); break;
    case Language::DE: converter = std::make_unique<NumberWords_DE>(); break;
    case Language::PT: converter = std::make_unique<NumberWords_PT>(); break;
    case Language::PT_BR: converter = std::make_unique<NumberWords_PT_BR>(); break;
  }
  // Has to run before the converter is used: it fills numwords and sets max_value, which
  // to_cardinal relies on.
  converter->init();
  return converter;
}

// One converter per language, built on first use (thread-safe static
// initialisation) and only read afterwards.
const NumberWords_Base& sharedConverter(const std::string& language) {
  // Each case has its own static, so a call builds the tables of the requested language only.
  switch (parseLanguage(language)) {
    case Language::EN: {
      static const std::unique_ptr<NumberWords_Base> converter = makeConverter(Language::EN);
      return *converter;
    }
    case Language::ES: {
      static const std::unique_ptr<NumberWords_Base> converter = makeConverter(Language::ES);
      return *converter;
    }
    case Language::DE: {
      static const std::unique_ptr<NumberWords_Base> converter = makeConverter(Language::DE);
      return *converter;
    }
    case Language::PT: {
      static const std::unique_ptr<NumberWords_Base> converter = makeConverter(Language::PT);
      return *converter;
    }
    case Language::PT_BR: {
      static const std::unique_ptr<NumberWords_Base> converter = makeConverter(Language::PT_BR);
      return *converter;
    }
  }
  throw std::runtime_error("invalid 'lang'");
}

std::string digitsOf(unsigned long long value) { return std::to_string(value); }

}  // namespace

// Builds a fresh converter owned by the caller, unlike the shared ones behind number_words.
std::unique_ptr<NumberWords_Base> getConverter(std::string language) {
  return makeConverter(parseLanguage(language));
}

std::string number_words(const std::string language, long long value, const std::string to) {
  // The language is resolved before the form is checked, so a call with both wrong reports the
  // language.
  const NumberWords_Base& converter = sharedConverter(language);
  if (to == "cardinal") return converter.to_cardinal(value);
  if (to == "ordinal") return converter.to_ordinal(static_cast<unsigned long long>(value));
  if (to == "year") return converter.to_year(value, "", true);
  throw std::runtime_error("invalid 'to'");
}

std::string number_words(long long value, const std::string to, const std::string language) {
  return number_words(language, value, to);
}

std::string number_words(const std::string language, double value, const std::string to) {
  const NumberWords_Base& converter = sharedConverter(language);
  if (to != "cardinal") throw std::runtime_error("invalid 'to'");
  return converter.to_cardinal_float(value);
}

std::string number_words(double value, const std::string to, const std::string language) {
  return number_words(language, value, to);
}

std::string number_words_as_int(const std::string language, std::string digits, const std::string to) {
  // Nine characters hold at most 999999999, which stoll can take; "1234567890" has ten and is read
  // digit by digit, whatever form was asked for. An empty string makes stoll throw.
  if (digits.size() <= 9) return number_words(language, std::stoll(digits), to);
  return digitByDigit(language, digits);
}

std::string number_words_as_double(const std::string language, std::string digits, const std::string to) {
  if (digits.size() <= 9) return number_words(language, std::stod(digits), to);
  return digitByDigit(language, digits);
}

// Characters other than ASCII digits are skipped. Each word is followed by a space, the last one
// too, so callers get a trailing space.
std::string digitByDigit(const std::string language, std::string digits) {
  std::string out;
  for (char c : digits) {
    if (c < '0' || c > '9') continue;
    out += number_words(language, static_cast<long long>(c - '0'), "cardinal");
    out += ' ';
  }
  return out;
}

// Never returns an empty vector, which inflect relies on when it takes the front. An empty piece
// is kept at the start or in the middle but dropped at the end: "/s" gives "" and "s", while "a/"
// gives just "a".
std::vector<std::string> split(const std::string text, const std::string separator) {
  if (separator.empty() || text.find(separator) == std::string::npos) return {text};
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

// ---------------------------------------------------------------------------

void NumberWords_Base::init() {
  // The order matters: setup supplies the word lists that the next steps turn into table entries,
  // and a later step overwrites an earlier one on the same value.
  setup();
  set_high_numwords(high_numwords);
  for (const auto& [value, word] : mid_numwords) numwords[static_cast<unsigned long long>(value)] = word;
  const size_t n = low_numwords.size();
  // low_numwords runs downwards and without gaps to zero: of 21 words the first is stored under 20
  // and the last under 0. Leaving one out would shift every word before it.
  for (size_t j = 0; j < n; ++j) numwords[n - 1 - j] = low_numwords[j];
  // The largest key can be multiplied by up to a thousand: with 1000000000 as the top entry,
  // to_cardinal composes words up to 1000000000000.
  max_value = numwords.empty() ? 0 : 1000ULL * numwords.rbegin()->first;
}

// Splits a value into multiplier, largest table key not above it, and remainder. With keys 100 and
// 40 and the units, 342 becomes {group of 3, 100, group of 42}, and the group of 42 holds {1, 40,
// group of 2}. A multiplier of one stays a plain leaf, which also ends the recursion. A value
// below every key gives an empty list, which clean refuses.
std::vector<NumberWords_Base::SplitNumEntry> NumberWords_Base::splitnum(unsigned long long value) const {
  auto it = numwords.upper_bound(value);
  if (it == numwords.begin()) return {};
  --it;
  const unsigned long long key = it->first;
  auto leaf = [this](unsigned long long v) {
    SplitNumEntry entry;
    entry.value = v;
    entry.words = map_get_throw(numwords, v);
    return entry;
  };
  auto group = [this](unsigned long long v) {
    SplitNumEntry entry;
    entry.children = splitnum(v);
    return entry;
  };
  std::vector<SplitNumEntry> out;
  // Zero finds key 0, so it has to leave before the division below.
  if (value == 0) {
    out.push_back(leaf(1));
    out.push_back(leaf(0));
    return out;
  }
  const unsigned long long q = value / key;
  const unsigned long long r = value % key;
  out.push_back(q == 1 ? leaf(1) : group(q));
  out.push_back(leaf(key));
  if (r > 0) out.push_back(group(r));
  return out;
}

// Folds the tree from left to right into one text and value, leaving the wording to merge. For 42,
// {1, 40, {1, 2}} first merges 1 with 40; the inner group is then folded by a recursive call, and
// its result merges with what stands before it.
NumWordsPair NumberWords_Base::clean(std::vector<SplitNumEntry> entries) const {
  if (entries.empty()) throw std::runtime_error("nothing to read");
  while (entries.size() != 1) {
    // Only two finished entries can merge. If either is still a group, the loop below resolves
    // every group, so the next pass is sure to merge and the list keeps shrinking.
    if (entries[0].children.empty() && entries[1].children.empty()) {
      auto [words, value] = merge({entries[0].words, entries[0].value}, {entries[1].words, entries[1].value});
      // The result takes the second place before the first is erased, making it the left operand
      // of the next merge.
      entries[1].words = std::move(words);
      entries[1].value = value;
      entries.erase(entries.begin());
      continue;
    }
    for (SplitNumEntry& entry : entries) {
      if (entry.children.empty()) continue;
      if (entry.children.size() == 1) {
        // Moved to a local first, because assigning to entry replaces the children vector that
        // holds the child.
        SplitNumEntry child = std::move(entry.children[0]);
        entry = std::move(child);
      } else {
        auto [words, value] = clean(std::move(entry.children));
        entry = SplitNumEntry{value, std::move(words), {}};
      }
    }
  }
  return {entries[0].words, entries[0].value};
}

std::string NumberWords_Base::to_cardinal(long long value) const {
  std::string prefix;
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (value < 0) {
    prefix = negative_word;
    // Unsigned subtraction also covers the minimum long long, whose magnitude 9223372036854775808
    // has no signed form.
    magnitude = 0ULL - static_cast<unsigned long long>(value);
  }
  // Beyond the table's reach the digits are read one by one, each followed by a space, including
  // the last. The sign word is joined without a space here and below, so any gap must be part of
  // negative_word.
  if (magnitude > max_value) {
    std::string out = prefix;
    for (char digit : digitsOf(magnitude)) {
      out += to_cardinal(static_cast<long long>(digit - '0'));
      out += ' ';
    }
    return out;
  }
  return prefix + std::get<0>(clean(splitnum(magnitude)));
}

std::string NumberWords_Base::magnitude_words(long long negativeValue) const {
  // Expects a negative value; negating the minimum would be signed overflow.
  if (negativeValue != std::numeric_limits<long long>::min()) return to_cardinal(-negativeValue);
  // The magnitude does not fit a long long: read the value and drop its sign word.
  std::string text = to_cardinal(negativeValue);
  if (text.compare(0, negative_word.size(), negative_word) == 0) text.erase(0, negative_word.size());
  return text;
}

std::string NumberWords_Base::to_ordinal(unsigned long long value) const {
  // The default ordinal is the cardinal reading. Casting back restores a negative value that
  // number_words passed as unsigned.
  return to_cardinal(static_cast<long long>(value));
}

std::string NumberWords_Base::to_year(long long value, std::string, bool) const { return to_cardinal(value); }

std::string NumberWords_Base::to_cardinal_float(double value) const {
  // NaN would fail every comparison below and reach the integer cast, so it is stopped here along
  // with the infinities.
  if (!std::isfinite(value)) throw std::invalid_argument("number is not finite");
  // A negative value reads as the sign word and the reading of its magnitude.
  if (value < 0) return negative_word + to_cardinal_float(-value);
  const double whole = std::floor(value);
  // Checked before the cast, since converting a double outside the int32_t range is undefined.
  if (whole > static_cast<double>(std::numeric_limits<int32_t>::max()))
    throw std::out_of_range("integer part out of range");
  const int32_t p = static_cast<int32_t>(whole);

  double h = value;
  double tolerance = 0.0000001;
  int places = 0;
  // Counts decimal places by shifting until h is nearly whole. The tolerance grows with h because
  // the representation error does too; it reaches about 1 after seven steps, more than the largest
  // possible distance of 0.5, so there are at most seven places. For 2.05, h goes 2.05, 20.5, 205
  // and places ends at 2.
  while (std::fabs(h - std::round(h)) > tolerance) {
    h *= 10;
    tolerance *= 10;
    ++places;
  }
  const double f = std::fabs(value - p) * std::pow(10.0, places);
  const double t = std::round(f);
  // A product such as 4.9999999 counts as 5, while a real remainder is cut off: 0.12345678 keeps
  // the digits 1234567.
  const int32_t q = static_cast<int32_t>(std::fabs(t - f) < 0.01 ? t : std::floor(f));
  std::string d = std::to_string(q);
  // Restores the zeros lost in the integer: for 2.05, q is 5 and d becomes "05", read as zero,
  // five.
  if (d.size() < static_cast<size_t>(places)) d.insert(0, static_cast<size_t>(places) - d.size(), '0');

  std::string out = to_cardinal(p);
  if (places > 0) {
    out += ' ';
    out += point_word;
    for (int i = 0; i < places; ++i) {
      out += ' ';
      out += to_cardinal(static_cast<long long>(d[static_cast<size_t>(i)] - '0'));
    }
  }
  return out;
}

// Builds the reading of a two-part quantity. In long form, 5 and 30 give: five, highText,
// joiningText, thirty, lowText. The short form drops the texts when low is present, but a high
// part standing alone keeps highText. Parts below one are left out, so two zeros give an empty
// string.
std::string NumberWords_Base::_to_splitnum(long long high, long long low, std::string highText,
                                           const std::string& lowText, const std::string& joiningText,
                                           bool longForm, bool lowAsCardinal) const {
  std::vector<std::string> pieces;
  if (high >= 1) {
    highText = inflect(high, highText);
    pieces.push_back(to_cardinal(high));
    if (low >= 1 && longForm) {
      if (!highText.empty()) pieces.push_back(highText);
      if (!joiningText.empty()) pieces.push_back(joiningText);
    }
    if (low < 1 && !highText.empty()) pieces.push_back(highText);
  }
  if (low >= 1) {
    if (lowAsCardinal) {
      pieces.push_back(to_cardinal(low));
    } else {
      char buffer[32];
      // Keeps low as digits, padded to two: 5 becomes "05".
      std::snprintf(buffer, sizeof buffer, "%02lld", low);
      pieces.push_back(buffer);
    }
    if (!lowText.empty() && longForm) pieces.push_back(inflect(low, lowText));
  }
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += ' ';
    out += pieces[i];
  }
  return out;
}

// Text before the first slash is the singular, and all pieces joined are the form for other
// values: "dollar/s" gives "dollar" for 1 and "dollars" for 0 or 2. Text without a slash stays the
// same for every value.
std::string NumberWords_Base::inflect(long long value, const std::string& text) const {
  const std::vector<std::string> pieces = split(text, "/");
  if (value == 1) return pieces.front();
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

// ---------------------------------------------------------------------------

std::string NumberWords_EU::get_GIGA_SUFFIX() const { return "illiard"; }
std::string NumberWords_EU::get_MEGA_SUFFIX() const { return "illion"; }

std::vector<std::string> NumberWords_EU::gen_high_numwords(const std::vector<std::string>& units,
                                                           const std::vector<std::string>& tens,
                                                           const std::vector<std::string>& lows) const {
  std::vector<std::string> out;
  for (const std::string& t : tens)
    for (const std::string& u : units) out.push_back(u + t);
  // The loops produce the smallest names first, while set_high_numwords assigns powers from the
  // largest down. Units "" and "un" with "dec" give "dec", "undec", reversed to "undec", "dec".
  std::reverse(out.begin(), out.end());
  return merge_vectors(out, lows);
}

namespace {
unsigned long long powerOfTen(long long n) {
  unsigned long long out = 1;
  for (long long i = 0; i < n; ++i) out *= 10;
  return out;
}
}  // namespace

void NumberWords_EU::set_high_numwords(const std::vector<std::string>& words) {
  // Each word covers two powers, n and n - 3, and n falls by 6 per word, so the last word always
  // meets n = 9. Those before it are at 15 or more and get no entry, which keeps the keys within
  // 64 bits.
  long long n = 3 + 6 * static_cast<long long>(words.size());
  for (const std::string& word : words) {
    if (n <= 9) {
      // An empty suffix leaves that power out of the table.
      if (!get_GIGA_SUFFIX().empty()) numwords[powerOfTen(n)] = word + get_GIGA_SUFFIX();
      if (!get_MEGA_SUFFIX().empty() && n >= 3) numwords[powerOfTen(n - 3)] = word + get_MEGA_SUFFIX();
    }
    n -= 6;
  }
}

void NumberWords_EU::setup() {
  // Position decides the power, so "m" must stay last: there it yields "million" at 10^6 and
  // "milliard" at 10^9 with the suffixes above. A word added after it would push it out of the
  // table.
  high_numwords = merge_vectors(
      std::vector<std::string>{"cent"},
      gen_high_numwords({"", "un", "duo", "tre", "quattuor", "quin", "sex", "sept", "octo", "novem"},
                        {"dec", "vigint", "trigint", "quadragint", "quinquagint", "sexagint", "septuagint",
                         "octogint", "nonagint"},
                        {"non", "oct", "sept", "sext", "quint", "quadr", "tr", "b", "m"}));
}

}  // namespace lexon
