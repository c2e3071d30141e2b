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

  // Digits of value grouped by threes with `separator` between the groups.
  static std::string spaced(long long value, const std::string& separator) {
    std::string digits = std::to_string(value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
      out += digits[i];
    }
    return out;
  }

  // Written forms no list of cases named: groups parted by spaces, amounts
  // with scale words and country prefixes, ISO dates, numbers joined to
  // letters and units, ordinals of every form.
  Written nextWider() {
    switch (between(0, 13)) {
      case 0: {
        const long long value = std::uniform_int_distribution<long long>(1000, 999999999)(random_);
        return {spaced(value, pick<std::string>({" ", "\u00A0", "\u202F", "\u2009"})), grouped(value)};
      }
      case 1: {
        const long long value = std::uniform_int_distribution<long long>(1000, 9999999)(random_);
        const std::string d = decimals();
        return {spaced(value, pick<std::string>({" ", "\u00A0", "\u202F"})) + "," + d, grouped(value) + "," + d,
                true};
      }
      case 2: {
        const long long value = std::uniform_int_distribution<long long>(1000, 9999999)(random_);
        const std::string sign = pick<std::string>({" €", " EUR", " Euro", " %", " km"});
        return {spaced(value, pick<std::string>({" ", "\u00A0"})) + sign, grouped(value) + sign};
      }
      case 3: {
        const std::string amount = std::to_string(between(1, 999)) + pick<std::string>({"", ",5", ",25"});
        const std::string scale = pick<std::string>({"Mio.", "Mrd.", "Millionen", "Milliarden", "Tsd."});
        return {amount + " " + scale + pick<std::string>({" €", " Euro", " EUR", " Dollar", " US-Dollar", ""}),
                "", amount.find(',') != std::string::npos};
      }
      case 4: {
        const std::string amount = std::to_string(between(1, 999)) + pick<std::string>({"", ",50", ",5"});
        return {pick<std::string>({"€", "€ ", "EUR ", "$", "US$", "US-$ ", "CHF ", "£"}) + amount +
                    pick<std::string>({"", " Mio.", " Mrd.", " Millionen"}),
                "", amount.find(',') != std::string::npos};
      }
      case 5: return {std::to_string(between(1950, 2030)) + "-" + twoDigits(between(1, 12)) + "-" + twoDigits(between(1, 28))};
      case 6: {
        const std::string day = std::to_string(between(1, 28)), month = std::to_string(between(1, 12));
        return {pick<std::string>({"am ", "vom ", "bis ", "zum ", "ab ", "seit ", "den ", "Montag, "}) + day + "." +
                month + "."};
      }
      case 7: return {twoDigits(between(1, 28)) + "." + twoDigits(between(1, 12)) + "." + std::to_string(between(1950, 2030))};
      case 8: return {std::to_string(between(1, 99)) + pick<std::string>({"er", "x", "fach", "-fach", "mal", "-mal", "%ig", "-jährig"})};
      case 9: {
        const std::string unit = pick<std::string>({"km", "kg", "cm", "mm", "ml", "l", "g", "m", "m²", "°C", "kWh", "MB", "GB", "h", "Min.", "s", "km/h"});
        return {std::to_string(between(1, 999)) + pick<std::string>({"", " ", "\u00A0"}) + unit};
      }
      case 10: return {pick<std::string>({"der ", "die ", "am ", "zum ", "beim ", ""}) + std::to_string(between(1, 99)) + ". " +
                       pick<std::string>({"Platz", "Mal", "Stock", "Runde", "Jahrhundert", "Mai"})};
      case 11: return {std::to_string(between(1, 12)) + "." + std::to_string(between(0, 20)) + pick<std::string>({"", ".", "." + std::to_string(between(0, 9))})};
      case 12: return {std::to_string(between(1, 99)) + pick<std::string>({" -", " - ", "-", "–", " – ", " bis "}) + std::to_string(between(1, 99))};
      default: return {std::to_string(between(0, 99)) + "," + std::to_string(between(0, 9))};
    }
  }

private:
  std::mt19937 random_;
};

// Where a sentence puts its number: the text before and after it and, for a
// number in quotation marks, the same frame without them.
struct Frame {
  std::string before, after;
  std::string bareBefore = "", bareAfter = "";  // empty: not quoted
};

// The words of a reading without the apostrophes at their ends and without
// the words that are nothing else.
std::vector<std::string> wordsWithoutQuotes(const std::string& reading) {
  std::vector<std::string> out;
  for (std::string word : wordsOf(reading)) {
    while (!word.empty() && word.front() == '\'') word.erase(0, 1);
    while (!word.empty() && word.back() == '\'') word.pop_back();
    if (!word.empty()) out.push_back(word);
  }
  return out;
}

// Checks `count` sentences, each one written number in one of the frames,
// in "de" and "de_ipa"; `next` writes the numbers. Besides the properties
// above, a number in quotation marks reads as it does without them.
void checkSentences(const std::vector<Frame>& frames, int count, const std::function<Written()>& next,
                    const std::function<std::string(const char*, const char*)>& normalized) {
  int failures = 0;
  for (int n = 0; n < count; ++n) {
    const Written written = next();
    const Frame& frame = frames[static_cast<size_t>(n) % frames.size()];
    const std::string& before = frame.before;
    const std::string& after = frame.after;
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
      bool asWithoutQuotes = true;
      if (!frame.bareBefore.empty()) {
        const std::string bare = frame.bareBefore + written.text + frame.bareAfter;
        asWithoutQuotes = wordsWithoutQuotes(out) == wordsWithoutQuotes(normalized(bare.c_str(), language));
        EXPECT_TRUE(asWithoutQuotes) << "reads unlike \"" << bare << "\": " << context;
      }
      failures += kept && noDigits && noDoubles && sameAsPlain && decimalKept && asWithoutQuotes ? 0 : 1;
      if (failures > 40) FAIL() << "too many failures to list";
    }
  }
}

TEST_F(GermanNumbersSweep, GeneratedSentencesKeepTheirNumbers) {
  // The number stands inside a sentence, at its end, or before a comma.
  const std::vector<Frame> frames = {
      {"Es waren ", " heute."}, {"Wir sahen ", " dort."}, {"Das sind ", "."}, {"Sie sagte ", ", dann ging sie."},
  };
  Generator generate(20261218);
  checkSentences(frames, 400, [&generate] { return generate.next(); }, normalized);
}

TEST_F(GermanNumbersSweep, WiderFormsBesideEveryMarkKeepTheirNumbers) {
  // Every punctuation mark after the number, mid-sentence and at the end, and
  // every quotation mark around it, ASCII and typographic.
  const std::vector<Frame> frames = {
      {"Es waren ", " heute."},
      {"Das sind ", "."},
      {"Das sind ", "!"},
      {"Das sind ", "?"},
      {"Das sind ", "…"},
      {"Das sind ", "..."},
      {"Sie sagte ", ", dann ging sie."},
      {"Sie sagte ", "; dann ging sie."},
      {"Sie sagte ", ": dann ging sie."},
      {"Er schrieb \"", "\" hin.", "Er schrieb ", " hin."},
      {"Er schrieb '", "' hin.", "Er schrieb ", " hin."},
      {"Er schrieb „", "“ hin.", "Er schrieb ", " hin."},
      {"Er schrieb »", "« hin.", "Er schrieb ", " hin."},
      {"Er schrieb «", "» hin.", "Er schrieb ", " hin."},
      {"Er schrieb ‚", "‘ hin.", "Er schrieb ", " hin."},
      {"Er schrieb “", "” hin.", "Er schrieb ", " hin."},
      {"Er schrieb (", ") hin.", "Er schrieb ", " hin."},
      {"Er schrieb „", ".“", "Er schrieb ", "."},
      {"Er schrieb »", "!«", "Er schrieb ", "!"},
  };
  Generator generate(20261219);
  checkSentences(frames, 500, [&generate] { return generate.nextWider(); }, normalized);
}

}  // namespace
