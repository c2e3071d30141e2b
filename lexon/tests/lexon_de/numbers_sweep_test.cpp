// A seeded sweep over the ways German sentences write numbers (grouped
// integers, decimal commas, amounts, percentages, signs, fractions, dates,
// times, pairs, decades, units), through lexon_NormalizeUTF8 in "de" and
// "de_ipa". Every generated sentence must keep its number:
//   1. it reads differently from the sentence without it, by number words;
//   2. no ASCII digit is left in the normalised text;
//   3. a number grouped with points reads as the same number written plainly,
//      and a decimal comma is read as "Komma";
//   4. no word but a number word stands twice in a row (number words may,
//      where the digits repeat: "Komma neun neun").
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using namespace lexon_ordinary_text;

class GermanNumbersSweep : public Session {
protected:
  static void SetUpTestSuite() { start("de", {"de", "de_ipa"}); }
};

// Whether a word (of the normaliser's output) says a number or part of one.
bool isNumberWord(std::string word) {
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  static const char* const kMorphemes[] = {"null", "ein",   "zwei",    "drei",    "vier",  "fünf",  "sechs",
                                           "sieb", "acht",  "neun",    "zehn",    "elf",   "zwölf", "zig",
                                           "ßig",  "hundert", "tausend", "million", "milliard", "halb", "viertel",
                                           "dritt", "ers"};
  for (const char* morpheme : kMorphemes)
    if (word.find(morpheme) != std::string::npos) return true;
  return false;
}

size_t numberWords(const std::vector<std::string>& words) {
  return static_cast<size_t>(std::count_if(words.begin(), words.end(), isNumberWord));
}

size_t doubledOtherThanNumbers(const std::vector<std::string>& words) {
  size_t count = 0;
  for (size_t i = 1; i < words.size(); ++i) count += words[i] == words[i - 1] && !isNumberWord(words[i]) ? 1 : 0;
  return count;
}

// One written number: how the sentence writes it and, where it is grouped,
// the same number written plainly.
struct Written {
  std::string text;
  std::string plain = "";  // empty: nothing to compare
  bool decimal = false;    // its reading says "Komma" unless its decimals are all zeros
};

class Generator {
public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<size_t>(between(0, static_cast<int>(from.size()) - 1))];
  }

  // Digits of value with a point before every group of three.
  static std::string grouped(long long value) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
      out += digits[i];
    }
    return out;
  }
  long long largeValue() {
    // Five digits or more: a plain four-digit token is read as a year.
    return std::uniform_int_distribution<long long>(10000, 999999999)(random_);
  }
  std::string decimals() {
    std::string out;
    for (int n = between(1, 3); n > 0; --n) out += static_cast<char>('0' + between(0, 9));
    return out;
  }
  std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

  Written next() {
    switch (between(0, 21)) {
      case 0: return {std::to_string(between(0, 999))};
      case 1: {
        const long long value = largeValue();
        return {grouped(value), std::to_string(value)};
      }
      case 2: {
        const std::string d = decimals();
        return {std::to_string(between(0, 999)) + "," + d, "", true};
      }
      case 3: {
        const long long value = largeValue();
        const std::string d = decimals();
        return {grouped(value) + "," + d, std::to_string(value) + "," + d, true};
      }
      case 4: return {std::to_string(between(1, 999)) + "," + std::to_string(between(10, 99)) + " €"};
      case 5: {
        const long long value = largeValue();
        return {grouped(value) + " €", std::to_string(value) + " €"};
      }
      case 6: {
        const std::string sign = pick<std::string>({"€", "$", "£"});
        if (between(0, 1)) return {sign + std::to_string(between(1, 999))};
        const long long value = largeValue();
        return {sign + grouped(value), sign + std::to_string(value)};
      }
      case 7: return {std::to_string(between(0, 100)) + "," + std::to_string(between(1, 9)) + pick<std::string>({" %", "%"})};
      case 8: return {pick<std::string>({"-", "+", "\u2212"}) + std::to_string(between(1, 999))};
      case 9: return {pick<std::string>({"-", "\u2212"}) + std::to_string(between(1, 99)) + "," + std::to_string(between(1, 9))};
      case 10: return {std::to_string(between(1, 9)) + "/" + std::to_string(between(2, 12))};
      case 11: return {pick<std::string>({"½", "¼", "¾", "⅓", "⅔", "⅛"})};
      case 12: return {std::to_string(between(1, 9)) + pick<std::string>({"½", "¼", "¾"})};
      case 13: {
        const int day = between(1, 28), month = between(1, 12);
        const std::string d = between(0, 1) ? twoDigits(day) : std::to_string(day);
        const std::string m = between(0, 1) ? twoDigits(month) : std::to_string(month);
        const std::string year = between(0, 1) ? std::to_string(between(1900, 2099)) : twoDigits(between(0, 99));
        return {d + "." + m + "." + year};
      }
      case 14: return {std::to_string(between(1, 31)) + "." + std::to_string(between(1, 12)) + "."};
      case 15: return {std::to_string(between(0, 23)) + ":" + twoDigits(between(0, 59))};
      case 16: return {std::to_string(between(0, 23)) + ":" + twoDigits(between(0, 59)) + ":" + twoDigits(between(0, 59))};
      case 17: return {std::to_string(between(1, 99)) + "/" + std::to_string(between(1, 99))};
      case 18: return {pick<std::string>({"20er", "50er", "90er", "1970er", "1980er"})};
      case 19: {
        const std::string unit = pick<std::string>({"km", "kg", "m", "cm", "g", "l", "°C", "km/h", "m²", "m³", "min",
                                                    "Min.", "Grad", "h", "s", "mA", "kWh"});
        return {std::to_string(between(1, 999)) + pick<std::string>({" ", ""}) + unit};
      }
      case 20: {
        const std::string unit = pick<std::string>({"km", "kg", "°C", "m", "l", "EUR"});
        if (between(0, 1)) return {std::to_string(between(1, 99)) + "," + decimals() + " " + unit, "", true};
        const long long value = largeValue();
        return {grouped(value) + " " + unit, std::to_string(value) + " " + unit};
      }
      default: return {std::to_string(between(1, 31)) + ". " + pick<std::string>({"Mai", "Juni", "Dezember", "Okt."})};
    }
  }

private:
  std::mt19937 random_;
};

TEST_F(GermanNumbersSweep, GeneratedSentencesKeepTheirNumbers) {
  // The number stands inside a sentence, at its end, or before a comma.
  const std::vector<std::pair<std::string, std::string>> frames = {
      {"Es waren ", " heute."}, {"Wir sahen ", " dort."}, {"Das sind ", "."}, {"Sie sagte ", ", dann ging sie."},
  };
  Generator generate(20261218);
  int failures = 0;
  for (int n = 0; n < 400; ++n) {
    const Written written = generate.next();
    const auto& [before, after] = frames[static_cast<size_t>(n) % frames.size()];
    const std::string text = before + written.text + after;
    const std::string without = before + after.substr(after[0] == ' ' ? 1 : 0);
    for (const char* language : {"de", "de_ipa"}) {
      const std::string out = normalized(text.c_str(), language);
      const std::vector<std::string> words = wordsOf(out);
      const std::string context = std::string(language) + " \"" + text + "\" -> \"" + out + "\"";
      const bool kept = numberWords(words) > numberWords(wordsOf(normalized(without.c_str(), language)));
      const bool noDigits = out.find_first_of("0123456789") == std::string::npos;
      const bool noDoubles = doubledOtherThanNumbers(words) == 0;
      bool sameAsPlain = true;
      // Written plainly before the final point, digits are an ordinal ("der
      // 3. Platz"), which the grouped form is not: only compared elsewhere.
      if (!written.plain.empty() && after != ".") {
        const std::string plainText = before + written.plain + after;
        sameAsPlain = out == normalized(plainText.c_str(), language);
      }
      EXPECT_TRUE(kept) << "number vanished: " << context;
      EXPECT_TRUE(noDigits) << "digits left: " << context;
      EXPECT_TRUE(noDoubles) << "word said twice: " << context;
      EXPECT_TRUE(sameAsPlain) << "grouped reads unlike \"" << written.plain << "\": " << context;
      // A decimal comma is never lost nor taken for a thousands group ("12,345").
      const size_t comma = written.text.find(',');
      const bool zeros = comma != std::string::npos &&
                         written.text.find_first_not_of("0", comma + 1) >= written.text.find_first_not_of("0123456789", comma + 1);
      const bool decimalKept = !written.decimal || zeros ||
                               std::count(words.begin(), words.end(), std::string("Komma")) == 1;
      EXPECT_TRUE(decimalKept) << "decimal mark lost: " << context;
      failures += kept && noDigits && noDoubles && sameAsPlain && decimalKept ? 0 : 1;
      if (failures > 40) FAIL() << "too many failures to list";
    }
  }
}

}  // namespace
