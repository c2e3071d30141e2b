// A seeded sweep over the common written forms of numbers in ordinary English
// sentences (grouped integers and decimals, sums of money, percentages, signed
// numbers, fractions, dates, times, pairs, decades, units, ordinals), read in
// every English name. For each sentence:
//   1. the number does not vanish: the sentence reads with more number words
//      than the same sentence without the number;
//   2. no ASCII digit is left in the normalised text;
//   3. a number grouped with commas reads as the same number written plainly;
//   4. no word but a number word stands twice in a row.
// A second sweep does the same over wider written forms (see WiderGenerator).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../OrdinaryText.h"
#include "english_session.h"
#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace {

using english_session::kEnglishNames;

using lexon_ordinary_text::wordsOf;

constexpr unsigned kSeed = 20240577;
constexpr int kSentences = 300;

class EnglishNumberSweep : public english_session::Session {};

// Words that say a number or part of one (cardinals, ordinals, decades,
// fractions, the decimal point, the sign words).
bool isNumberWord(std::string word) {
  static const std::set<std::string> kWords = {
      "zero",     "one",      "two",      "three",    "four",     "five",    "six",     "seven",
      "eight",    "nine",     "ten",      "eleven",   "twelve",   "thirteen", "fourteen", "fifteen",
      "sixteen",  "seventeen", "eighteen", "nineteen", "twenty",   "thirty",  "forty",   "fifty",
      "sixty",    "seventy",  "eighty",   "ninety",   "hundred",  "thousand", "million", "billion",
      "first",    "second",   "third",    "fifth",    "eighth",   "ninth",   "twelfth", "half",
      "halves",   "quarter",  "quarters", "point",    "minus",    "plus"};
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word.size() > 2 && word.back() == 's') {
    const std::string singular = word.substr(0, word.size() - 1);
    if (kWords.count(singular) || isNumberWord(singular)) return true;  // "thousands", "thirds"
    if (word.size() > 3 && word.compare(word.size() - 3, 3, "ies") == 0 &&
        kWords.count(word.substr(0, word.size() - 3) + "y"))
      return true;  // "nineties"
  }
  if (kWords.count(word)) return true;
  if (word.size() > 4 && word.compare(word.size() - 4, 4, "ieth") == 0)
    return kWords.count(word.substr(0, word.size() - 4) + "y") > 0;  // "twentieth"
  if (word.size() > 2 && word.compare(word.size() - 2, 2, "th") == 0)
    return kWords.count(word.substr(0, word.size() - 2)) > 0;  // "fourth", "hundredth"
  return false;
}

size_t numberWords(const std::vector<std::string>& words) {
  size_t count = 0;
  for (const std::string& word : words) count += isNumberWord(word) ? 1 : 0;
  return count;
}

// One number as written, and (for property 3) the same number written plainly.
struct Written {
  std::string text;
  std::string plain;  // empty: no grouped form to compare
};

class Generator {
public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }

  // A value of 1 to `digits` digits without leading zeros.
  long long value(int digits) {
    long long high = 1;
    for (int i = 0; i < digits; ++i) high *= 10;
    return std::uniform_int_distribution<long long>(0, high - 1)(random_);
  }
  static std::string grouped(long long v) {
    std::string plain = std::to_string(v), out;
    for (size_t i = 0; i < plain.size(); ++i) {
      if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
      out += plain[i];
    }
    return out;
  }
  std::string decimals() {
    std::string out;
    for (int i = between(1, 2); i > 0; --i) out += static_cast<char>('0' + between(0, 9));
    return out;
  }

  Written number() {
    switch (between(0, 27)) {
      case 0: return {std::to_string(value(between(1, 9))), ""};
      case 1: {  // grouped: five digits or more, so the plain form is no year
        const long long v = 10000 + value(between(5, 9)) % 999990000;
        return {grouped(v), std::to_string(v)};
      }
      case 2: {
        const long long v = value(between(1, 6));
        const std::string d = decimals();
        return {grouped(v) + "." + d, std::to_string(v) + "." + d};
      }
      case 3: {
        const long long v = value(between(1, 7));
        const std::string sign = pick<std::string>({"$", "\u20ac", "\u00a3", "\u00a5"});
        const std::string cents = between(0, 1) ? "." + decimals() : "";
        return {sign + grouped(v) + cents, sign + std::to_string(v) + cents};
      }
      case 4: return {std::to_string(value(between(1, 4))) + pick<std::string>({"\u20ac", "\u00a2", "$"}), ""};
      case 5: return {std::to_string(value(3)) + pick<std::string>({" USD", " EUR", "GBP"}), ""};
      case 6: return {std::to_string(value(2)) + pick<std::string>({"%", " %", ".5%"}), ""};
      case 7: return {pick<std::string>({"-", "+", "\u2212"}) + std::to_string(1 + value(2)), ""};
      case 8: return {"-" + std::to_string(value(2)) + "." + decimals(), ""};
      case 9: {
        const int denominator = between(2, 10);
        return {std::to_string(between(1, denominator - 1)) + "/" + std::to_string(denominator), ""};
      }
      case 10: {
        const std::string fraction = pick<std::string>({"\u00bc", "\u00bd", "\u00be", "\u2153", "\u2154", "\u215b"});
        return {(between(0, 1) ? std::to_string(between(1, 9)) : "") + fraction, ""};
      }
      case 11:
        return {std::to_string(between(1, 12)) + "/" + std::to_string(between(1, 28)) + "/" +
                    std::to_string(between(0, 1) ? between(1950, 2030) : between(10, 99)),
                ""};
      case 12:
        return {pick<std::string>({"Jan.", "Feb", "March", "Apr.", "May", "June", "Aug.", "Sep", "Oct.", "Dec."}) + " " +
                    std::to_string(between(1, 28)) + pick<std::string>({"", "th", ", 2023", " 1999"}),
                ""};
      case 13: return {std::to_string(between(1, 28)) + " " + pick<std::string>({"May", "June", "July"}) + " 20" +
                           std::to_string(between(10, 30)),
                       ""};
      case 14: {
        const std::string minutes = std::to_string(between(10, 59));
        return {std::to_string(between(0, 23)) + ":" + minutes + pick<std::string>({"", " PM", "am", "pm"}), ""};
      }
      case 15:
        return {std::to_string(between(0, 23)) + ":" + std::to_string(between(10, 59)) + ":" +
                    std::to_string(between(10, 59)),
                ""};
      case 16: {  // a pair that is no simple fraction
        const int first = between(11, 99);
        int second = between(1, 99);
        if (second == first) ++second;
        return {std::to_string(first) + pick<std::string>({"/", ":"}) + std::to_string(second), ""};
      }
      case 17: {
        const int decade = between(1, 9) * 10;
        const std::string year = std::to_string(1900 + decade);
        const std::vector<std::string> forms = {year + "s", "'" + std::to_string(decade) + "s",
                                                std::to_string(decade) + "s", year + "'s"};
        return {pick(forms), ""};
      }
      case 18: {
        const std::string unit =
            pick<std::string>({"km", "kg", "m", "cm", "mm", "mi", "ft", "lb", "\u00b0C", "\u00b0F", "\u00b0", "ml",
                               "L", "h", "min", "s", "W", "kW", "V", "Hz", "MHz", "m\u00b2", "km/h"});
        return {std::to_string(1 + value(between(1, 3))) + (between(0, 1) ? " " : "") + unit, ""};
      }
      case 19: {
        const long long v = 1000 + value(between(4, 6)) % 998000;
        const std::string unit = pick<std::string>({" km", " kg", " m"});
        return {grouped(v) + unit, std::to_string(v) + unit};
      }
      case 20: {
        const int n = between(1, 999);
        const int last = n % 10, tens = n % 100;
        const std::string suffix = (tens >= 11 && tens <= 13) ? "th"
                                   : last == 1                ? "st"
                                   : last == 2                ? "nd"
                                   : last == 3                ? "rd"
                                                              : "th";
        return {std::to_string(n) + suffix, ""};
      }
      case 21: return {std::to_string(between(1, 99)) + "," + std::to_string(between(1, 99)), ""};
      case 22: return {std::to_string(between(1, 9)) + "," + std::to_string(between(1, 9)) + "," +
                           std::to_string(between(1, 9)),
                       ""};
      case 23: return {"." + std::to_string(between(1, 99)), ""};
      case 24: return {"#" + std::to_string(between(1, 99)), ""};
      case 25: return {std::to_string(between(1, 99)) + "-" + std::to_string(between(1, 99)), ""};
      case 26: return {"$" + std::to_string(between(1, 99)) + pick<std::string>({"M", "B", " million", " billion"}), ""};
      default: return {std::to_string(between(1000, 2099)), ""};
    }
  }

  std::string sentence(const std::string& number) {
    const std::string templates[] = {"We saw {} today.", "It was {} there.", "{} is the figure.",
                                     "The value, {}, was new.", "Take {}!", "Is it {}?",
                                     "They said \"{}\" twice.", "(about {}) then", "Then {}; later."};
    std::string text = templates[between(0, 8)];
    text.replace(text.find("{}"), 2, number);
    return text;
  }

private:
  std::mt19937 random_;
};

std::string withoutNumber(std::string sentence, const std::string& number) {
  return sentence.replace(sentence.find(number), number.size(), "");
}

// The four properties above, for one sentence holding one written number.
void checkSentence(const std::string& name, const std::string& text, const Written& number,
                   std::string (*read)(const std::string&, const char*)) {
  const std::string out = read(text, name.c_str());
  SCOPED_TRACE(name + ": " + text + " -> " + out);
  const std::vector<std::string> words = wordsOf(out);

  // 1. The number is read.
  const std::vector<std::string> without = wordsOf(read(withoutNumber(text, number.text), name.c_str()));
  EXPECT_GT(numberWords(words), numberWords(without)) << "the number vanished";
  // 2. No digit is left.
  for (char c : out) EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(c))) << "digit left over";
  // 3. Grouped as written plainly.
  if (!number.plain.empty()) {
    const std::string plainText = withoutNumber(text, number.text).insert(text.find(number.text), number.plain);
    EXPECT_EQ(words, wordsOf(read(plainText, name.c_str()))) << "grouped and plain differ";
  }
  // 4. Nothing but number words said twice in a row.
  for (size_t w = 1; w < words.size(); ++w) {
    if (words[w] == words[w - 1]) {
      EXPECT_TRUE(isNumberWord(words[w])) << "said twice: " << words[w];
    }
  }
}

TEST_F(EnglishNumberSweep, NumbersInSentencesKeepTheirWordsAndValue) {
  for (const char* name : kEnglishNames) {
    Generator generate(kSeed);
    for (int i = 0; i < kSentences; ++i) {
      const Written number = generate.number();
      checkSentence(name, generate.sentence(number.text), number, &EnglishNumberSweep::normalized);
    }
  }
}

// Written forms a native writer uses beyond those above: groups of three
// digits after a space, no-break space, narrow no-break space or thin space;
// sums with a scale letter in either case (read as with the capital) and with
// a country before the dollar sign; ISO and dotted dates; numbers joined to
// letters and units; ordinals of every form; each beside every punctuation
// mark and quotation mark, mid-sentence and at the sentence's end.
class WiderGenerator : public Generator {
public:
  using Generator::Generator;

  Written number() {
    switch (between(0, 11)) {
      case 0: {  // five digits or more, so the plain form is no year
        const long long v = 10000 + value(between(5, 9)) % 999990000;
        const std::string separator = pick<std::string>({" ", "\u00a0", "\u202f", "\u2009"});
        std::string plain = std::to_string(v), out;
        for (size_t i = 0; i < plain.size(); ++i) {
          if (i > 0 && (plain.size() - i) % 3 == 0) out += separator;
          out += plain[i];
        }
        return {out, plain};
      }
      case 1: {
        const long long v = 10000 + value(between(5, 7)) % 9990000;
        const std::string separator = pick<std::string>({" ", "\u00a0", "\u202f"});
        const std::string d = decimals();
        std::string plain = std::to_string(v), out;
        for (size_t i = 0; i < plain.size(); ++i) {
          if (i > 0 && (plain.size() - i) % 3 == 0) out += separator;
          out += plain[i];
        }
        return {out + "." + d, plain + "." + d};
      }
      case 2: {  // a scale letter or abbreviation: as the capital reads
        const std::vector<std::pair<std::string, std::string>> scales = {
            {"k", "K"}, {"K", "K"}, {"m", "M"}, {"M", "M"}, {"bn", "B"}, {"b", "B"}, {"B", "B"}, {"T", "T"}};
        const auto& scale = pick(scales);
        const std::string sign = pick<std::string>({"$", "\u20ac", "\u00a3"});
        const std::string amount = std::to_string(1 + value(between(1, 3))) + (between(0, 2) ? "" : ".5");
        return {sign + amount + scale.first, sign + amount + scale.second};
      }
      case 3:
        return {pick<std::string>({"US$", "A$", "AU$", "C$", "CA$", "NZ$", "HK$", "S$"}) +
                    std::to_string(1 + value(between(1, 3))) + pick<std::string>({"", ".50", "m", "bn", "k"}),
                ""};
      case 4: {
        char date[16];
        std::snprintf(date, sizeof date, "%d-%02d-%02d", between(1950, 2030), between(1, 12), between(1, 28));
        return {date, ""};
      }
      case 5: {
        char date[16];
        std::snprintf(date, sizeof date, between(0, 1) ? "%d.%d.%d" : "%02d.%02d.%d", between(1, 12), between(1, 28),
                      between(1950, 2030));
        return {date, ""};
      }
      case 6:
        return {std::to_string(between(1, 99)) +
                    pick<std::string>({"am", "pm", "AM", "PM", "mph", "kph", "km", "kg", "cm", "mm", "ml", "GB", "MB",
                                       "Hz", "kW", "h", "min", "s", "x" + std::to_string(between(1, 99)), "K", "G"}),
                ""};
      case 7: {
        const int n = between(1, 999);
        const int last = n % 10, tens = n % 100;
        std::string suffix = (tens >= 11 && tens <= 13) ? "th"
                             : last == 1                ? "st"
                             : last == 2                ? "nd"
                             : last == 3                ? "rd"
                                                        : "th";
        if (between(0, 3) == 0)
          for (char& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool grouped = between(0, 3) == 0;
        const int big = between(1, 99) * 1000 + n;
        return {grouped ? Generator::grouped(big) + suffix : std::to_string(n) + suffix, ""};
      }
      case 8: return {std::to_string(value(between(1, 4)) + 1), ""};
      case 9: return {"$" + std::to_string(1 + value(between(1, 3))) + pick<std::string>({"", ".99"}), ""};
      case 10: {  // decades with an apostrophe, feet and inches, cents and pence, words with digits
        const std::string decade = std::to_string(between(1, 9) * 10);
        const std::vector<std::string> forms = {decade + "'s",
                                                "'" + decade + "s",
                                                "19" + decade + "'s",
                                                std::to_string(between(4, 6)) + "'" + std::to_string(between(0, 11)) + "\"",
                                                std::to_string(between(1, 99)) + "\u00a2",
                                                std::to_string(between(1, 99)) + "p",
                                                pick<std::string>({"A380", "MP3", "G7", "B52", "F16"})};
        return {pick(forms), ""};
      }
      default: return {std::to_string(between(1, 99)) + "." + decimals(), ""};
    }
  }

  std::string sentence(const std::string& number) {
    static const std::vector<std::pair<std::string, std::string>> kQuotes = {
        {"\"", "\""},           {"'", "'"},           {"\u201c", "\u201d"}, {"\u2018", "\u2019"},
        {"\u00ab", "\u00bb"}, {"\u201e", "\u201c"}, {"\u2039", "\u203a"}, {"(", ")"},
        {"[", "]"}};
    static const std::vector<std::string> kMarks = {".", ",", ";", ":", "!", "?", "\u2026", "...", "?!"};
    static const std::vector<std::string> kFrames = {"We saw {} today", "It was {} there", "They said {} and left",
                                                     "The figure {} was new"};
    std::string frame = pick(kFrames);
    const size_t place = frame.find("{}");
    std::string form = number;
    switch (between(0, 3)) {
      case 0: break;
      case 1: {
        const auto& quote = pick(kQuotes);
        form = quote.first + number + quote.second;
        break;
      }
      case 2: form = number + pick(kMarks); break;
      default:  // at the sentence's end, before its mark
        return frame.substr(0, place) + number + pick(kMarks);
    }
    return frame.replace(place, 2, form) + ".";
  }
};

TEST_F(EnglishNumberSweep, WiderWrittenFormsKeepTheirWordsAndValue) {
  for (const char* name : kEnglishNames) {
    WiderGenerator generate(kSeed + 1);
    for (int i = 0; i < kSentences; ++i) {
      const Written number = generate.number();
      checkSentence(name, generate.sentence(number.text), number, &EnglishNumberSweep::normalized);
    }
  }
}

}  // namespace
