#pragma once
// Numbers read aloud in English ("en"), Spanish ("es"), German ("de") and
// Portuguese ("pt", "pt_br"): cardinals, ordinals and years, as UTF-8 words.
//
//   std::string a = lexon::number_words("en", 1984LL, "year");      // "nineteen eighty-four"
//   std::string b = lexon::number_words("de", 21LL, "ordinal");      // "einundzwanzigste"
//   std::string c = lexon::number_words("es", 2.5, "cardinal");      // "dos punto cinco"
//   std::string d = lexon::number_words_as_int("en", "12", "cardinal");
//
// Every converter decomposes a value into a nested list of table entries
// (splitnum) and folds it back into words with the language's pairwise merge
// rule (clean + merge). Magnitudes above a converter's max_value are read digit
// by digit, each digit followed by a space.
//
// Errors (all std::exception family, never caught here): std::runtime_error
// "invalid 'lang'" / "invalid 'to'"; std::invalid_argument "stoll" / "stod" for
// short digit texts that hold no number; std::out_of_range "stod" for a
// fractional text that overflows a double; lexon::key_not_found_exception for a
// missing table entry; for fractional values std::invalid_argument
// "number is not finite" and std::out_of_range "integer part out of range"
// (integer part beyond 2147483647).
//
// Threads: the number_words functions read one converter per language, built
// on first use and never changed afterwards, so they may be called from
// several threads at once. getConverter hands out a private converter.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lexicon.h"

namespace lexon {

// A (words, value) pair of the decomposition.
using NumWordsPair = std::tuple<std::string, unsigned long long>;

class NumberWords_Base {
public:
  // One node of a decomposition: a leaf (no children) stands for the pair
  // (words, value); a group (value 0, words empty) for the list of its children.
  struct SplitNumEntry {
    unsigned long long value = 0;
    std::string words;
    std::vector<SplitNumEntry> children;
  };

  virtual ~NumberWords_Base() = default;

  // Enters the words for the large powers of ten into numwords.
  virtual void set_high_numwords(const std::vector<std::string>& words) = 0;
  virtual std::string to_cardinal(long long value) const;
  virtual std::string to_ordinal(unsigned long long value) const;
  virtual std::string to_year(long long value, std::string suffix, bool longForm) const;
  // Joins two adjacent pairs into one.
  virtual NumWordsPair merge(const NumWordsPair& left, const NumWordsPair& right) const = 0;
  // Fills the language's word lists and tables.
  virtual void setup() {}

  // Called once, right after construction; the converter is read-only afterwards.
  void init();
  std::vector<SplitNumEntry> splitnum(unsigned long long value) const;
  NumWordsPair clean(std::vector<SplitNumEntry> entries) const;
  std::string to_cardinal_float(double value) const;
  std::string _to_splitnum(long long high, long long low, std::string highText, const std::string& lowText,
                           const std::string& joiningText, bool longForm, bool lowAsCardinal) const;
  std::string inflect(long long value, const std::string& text) const;

  unsigned long long get_max_value() const { return max_value; }

protected:
  std::string negative_word = "(-) ";
  std::string point_word = "(.)";
  std::vector<std::string> high_numwords;
  std::vector<std::tuple<int, std::string>> mid_numwords;
  std::vector<std::string> low_numwords;
  std::map<unsigned long long, std::string> numwords;
  unsigned long long max_value = 0;

  // The magnitude of a negative value in words, the most negative value included.
  std::string magnitude_words(long long negativeValue) const;
};

class NumberWords_EU : public NumberWords_Base {
public:
  void set_high_numwords(const std::vector<std::string>& words) override;
  void setup() override;
  // Suffix that turns a high-number stem into the word for 10^n / 10^(n-3).
  virtual std::string get_GIGA_SUFFIX() const;
  virtual std::string get_MEGA_SUFFIX() const;

  std::vector<std::string> gen_high_numwords(const std::vector<std::string>& units,
                                             const std::vector<std::string>& tens,
                                             const std::vector<std::string>& lows) const;
};

class NumberWords_EN : public NumberWords_EU {
public:
  void set_high_numwords(const std::vector<std::string>& words) override;
  std::string to_ordinal(unsigned long long value) const override;
  std::string to_year(long long value, std::string suffix, bool longForm) const override;
  NumWordsPair merge(const NumWordsPair& left, const NumWordsPair& right) const override;
  void setup() override;

protected:
  std::map<std::string, std::string> ordinal_words;
};

class NumberWords_ES : public NumberWords_EU {
public:
  std::string to_ordinal(unsigned long long value) const override;
  NumWordsPair merge(const NumWordsPair& left, const NumWordsPair& right) const override;
  void setup() override;
  std::string get_GIGA_SUFFIX() const override;
  std::string get_MEGA_SUFFIX() const override;

protected:
  std::string gender_suffix;
  std::map<unsigned long long, std::string> ordinal_words;

private:
  std::string ordinal_or_throw(unsigned long long value) const;
};

class NumberWords_DE : public NumberWords_EU {
public:
  std::string to_ordinal(unsigned long long value) const override;
  std::string to_year(long long value, std::string suffix, bool longForm) const override;
  NumWordsPair merge(const NumWordsPair& left, const NumWordsPair& right) const override;
  void setup() override;

protected:
  std::map<std::string, std::string> ordinal_words;
};

class NumberWords_PT : public NumberWords_EU {
public:
  std::string to_cardinal(long long value) const override;
  std::string to_ordinal(unsigned long long value) const override;
  std::string to_year(long long value, std::string suffix, bool longForm) const override;
  NumWordsPair merge(const NumWordsPair& left, const NumWordsPair& right) const override;
  void setup() override;
  std::string get_GIGA_SUFFIX() const override;
  std::string get_MEGA_SUFFIX() const override;

protected:
  // Ordinal words of a digit in the units, tens and hundreds place.
  std::vector<std::map<int, std::string>> ordinal_words;
  // Ordinal word of a thousand group, by the position of its lowest digit.
  std::map<unsigned long long, std::string> thousand_ordinals;
  std::map<int, std::string> hundreds_words;

  // The merge rule; european selects the "milião" -> "milhão" replacement.
  NumWordsPair merge_pt(const NumWordsPair& left, const NumWordsPair& right, bool european) const;
};

class NumberWords_PT_BR : public NumberWords_PT {
public:
  void set_high_numwords(const std::vector<std::string>& words) override;
  std::string to_cardinal(long long value) const override;
  NumWordsPair merge(const NumWordsPair& left, const NumWordsPair& right) const override;
  void setup() override;
};

// A new, initialised converter for the language (lower-cased code point by
// code point, nothing else normalised); std::runtime_error "invalid 'lang'".
std::unique_ptr<NumberWords_Base> getConverter(std::string language);

// to: "cardinal", "ordinal" (the value taken as unsigned 64-bit) or "year".
std::string number_words(const std::string language, long long value, const std::string to);
std::string number_words(long long value, const std::string to, const std::string language);
// Fractional numbers; only "cardinal".
std::string number_words(const std::string language, double value, const std::string to);
std::string number_words(double value, const std::string to, const std::string language);
// Digit texts of at most 9 bytes are parsed (std::stoll / std::stod) and read;
// longer ones are read digit by digit, whatever reading was asked for.
std::string number_words_as_int(const std::string language, std::string digits, const std::string to);
std::string number_words_as_double(const std::string language, std::string digits, const std::string to);
// Each ASCII digit of the text as a cardinal followed by one space; other bytes skipped.
std::string digitByDigit(const std::string language, std::string digits);

// Pieces between occurrences of separator (empty pieces kept, except an empty
// last one); the text alone when the separator does not occur.
std::vector<std::string> split(const std::string text, const std::string separator);

template <typename T>
std::vector<T> merge_vectors(const std::vector<T>& first, const std::vector<T>& second) {
  std::vector<T> out(first);
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// A copy of the mapped value; key_not_found_exception when the key is absent.
template <typename Map, typename Key>
typename Map::mapped_type map_get_throw(const Map& map, const Key& key) {
  auto it = map.find(key);
  if (it == map.end()) throw key_not_found_exception();
  return it->second;
}

}  // namespace lexon
