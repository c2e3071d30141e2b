// Numbers in ordinary French sentences, in both French names, through the
// built liblexon.so (loaded as voxhost loads it) over a fixture folder. The
// French names give phonemes only, so the words are checked on libspellnet's
// normaliser (linked here: the same passes the library runs) and the sounds
// on the phonemes. The fixture model reads letter by letter, so the words'
// sounds stand in the phonemes as the letters stand in the words.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FrenchPasses.h"
#include "NormalizeFrench.h"
#include "NumberReading.h"
#include "fixture_folder.h"
#include "lexon.h"
#include "../BuiltLexon.h"

namespace {

using lexon_built::bind;
using lexon_built::binDir;

// Each check on phonemes runs once for each of these names; one fixture folder, made for
// "fr_fr_ipa", serves both.
const char* const kFrenchNames[] = {"fr_fr_ipa", "fr_ca_ipa"};

// Loads liblexon.so once for the suite and calls it through pointers looked up by name, while the
// normaliser linked into this program is called directly. A test can therefore compare words from
// the linked passes with sounds from the built library.
class FrenchNumbers : public testing::Test {
protected:
  static void SetUpTestSuite() {
    resources_ = new lexon_fixtures::FixtureFolder({"fr_fr_ipa"});
    handle_ = dlopen((binDir() + "/liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // Each early return leaves ready_ false, so the tests stop in SetUp instead of calling through
    // a null pointer.
    if (!handle_) return;
    const auto initializeOptions = bind<decltype(&lexon_InitializeOptions)>(handle_, "lexon_InitializeOptions");
    const auto initializeEx = bind<decltype(&lexon_InitializeEx)>(handle_, "lexon_InitializeEx");
    const auto enable = bind<decltype(&lexon_EnableLanguage)>(handle_, "lexon_EnableLanguage");
    phoneticize_ = bind<decltype(&lexon_PhoneticizeUTF8)>(handle_, "lexon_PhoneticizeUTF8");
    free_ = bind<decltype(&lexon_Free)>(handle_, "lexon_Free");
    finalize_ = bind<decltype(&lexon_Finalize)>(handle_, "lexon_Finalize");
    if (!initializeOptions || !initializeEx || !enable || !phoneticize_ || !free_ || !finalize_) return;
    // Kept in a static member because the options take only the pointer, and the library goes on
    // being used after this function returns.
    dataPath_ = resources_->string();
    lexon_InitOptions options{};
    initializeOptions(&options);
    options.dataPath = dataPath_.c_str();
    initializeEx(&options);
    // No result is looked at here: a name that did not load shows up in phonemes(), where err is
    // then not LEXON_OK.
    for (const char* name : kFrenchNames) enable(name);
    ready_ = true;
  }
  static void TearDownTestSuite() {
    // finalize_ may still be null after a start that broke off, so it is called only when
    // everything was bound.
    if (ready_) finalize_();
    ready_ = false;
    delete resources_;
    resources_ = nullptr;
  }
  // A fatal failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(ready_) << dlerror(); }

  // The result is copied before the library's string is released. A failed call is recorded
  // without ending the test, and "<null>" stands in for the sounds in the comparisons that follow.
  static std::string phonemes(const std::string& text, const char* name) {
    int err = -1;
    char* out = phoneticize_(text.c_str(), name, &err);
    std::string result = out ? out : "<null>";
    free_(out);
    EXPECT_EQ(err, LEXON_OK) << name << ": " << text;
    return result;
  }

  static inline lexon_fixtures::FixtureFolder* resources_ = nullptr;
  static inline void* handle_ = nullptr;
  static inline bool ready_ = false;
  static inline std::string dataPath_;
  static inline decltype(&lexon_PhoneticizeUTF8) phoneticize_ = nullptr;
  static inline decltype(&lexon_Free) free_ = nullptr;
  static inline decltype(&lexon_Finalize) finalize_ = nullptr;
};

// The normalised text's words, without the marks "_" that stand for
// punctuation, nor the quotes (apostrophes) glued to a word's ends.
std::vector<std::string> wordsOf(const std::string& text) {
  // Splits at white space, then strips apostrophes from both ends of each word only: "'5,2"
  // becomes "5,2", while "d'euros" keeps its inner one.
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    while (!word.empty() && word.front() == '\'') word.erase(0, 1);
    while (!word.empty() && word.back() == '\'') word.pop_back();
    // A word made of apostrophes alone is empty by now and is dropped like a punctuation mark.
    if (!word.empty() && word != "_") words.push_back(word);
  }
  return words;
}

// The separator goes in only once out holds something, so there is no space at either end;
// holdsInARow relies on that when it adds its own.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The spaces put around both sides make whole words match: "deux" is found in "cent deux cents"
// but not in "deuxième". The reading goes through wordsOf as well, so both sides lose the same
// marks. With words present, an empty reading turns into two spaces and is not found.
bool holdsInARow(const std::vector<std::string>& words, const std::string& reading) {
  return (" " + joined(words) + " ").find(" " + joined(wordsOf(reading)) + " ") != std::string::npos;
}

// Counts neighbours that are equal, so "un un un" gives 2. Starting at 1 also covers a list with
// no word or only one.
size_t doubled(const std::vector<std::string>& words) {
  size_t count = 0;
  for (size_t i = 1; i < words.size(); ++i) count += words[i] == words[i - 1] ? 1 : 0;
  return count;
}

// Counts without overlap, as each search resumes behind the last match: "aa" stands once in "aaa".
// The test for an empty part is needed because find would match it at the same place again and the
// loop would not end.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); !part.empty() && p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

// The rows that lost a number or read a letter for a unit: each reading's
// sounds stand in the phonemes as often as listed, and the letter name that
// was read instead is gone.
TEST_F(FrenchNumbers, MixedWordsAndWholeDaysAreReadInBothNames) {
  struct Case {
    const char* text;
    const char* reading;  // its sounds stand in the phonemes...
    size_t times;         // ...this often
    const char* absent;   // words whose sounds must not stand there ("" for none)
  };
  // "4x4" has to give the sounds of "quatre" twice, so losing either number shows in the count. In
  // the second row "ach" is what would be heard if "h" were read as a letter instead of "heures".
  const Case cases[] = {
      {"J'ai une 4x4.", "quatre", 2, ""},
      {"Ouvert 24 h sur 24.", "vingt-quatre heures sur vingt-quatre", 1, "ach"},
      {"Il fait −5 °C.", "moins cinq degrés celsius", 1, ""},
  };
  for (const char* name : kFrenchNames) {
    for (const Case& c : cases) {
      const std::string got = phonemes(c.text, name);
      // The expected sounds come from the same library by reading the words themselves, so no
      // phonemes are written out here. This works because the fixture model reads letter by letter
      // and a word sounds the same inside a sentence.
      EXPECT_EQ(occurrences(got, phonemes(c.reading, name)), c.times) << name << ": " << c.text << " -> " << got;
      // Rows without an absent word are skipped, since a search for an empty string succeeds at 0
      // and the check would fail.
      if (*c.absent) {
        EXPECT_EQ(got.find(phonemes(c.absent, name)), std::string::npos) << name << ": " << c.text;
      }
    }
  }
}

// Numbers that another rule took for something else: a list of numbers
// joined by commas, a dotted address, a scale and a currency sign joined, a
// group of a grouped number that is also an emergency number. Each reads in
// both names as the same sentence written plainly, and its words stand in
// the normalised text.
TEST_F(FrenchNumbers, ListsAddressesScalesAndGroupsReadTheirNumbers) {
  struct Case {
    const char* text;
    // Must give exactly the same normalised text and phonemes as text, not just the same number.
    const char* plainly;  // the same sentence written so that no rule can mistake it
    const char* reading;  // words that stand in a row in the normalised text
  };
  const Case cases[] = {
      {"Les codes 100,200,300 sont là.", "Les codes 100, 200, 300 sont là.", "cent deux cents trois cents"},
      {"Les notes 1,2,3 suivent.", "Les notes 1, 2, 3 suivent.", "un deux trois"},
      {"L'adresse 192.168.100.200 répond.", "L'adresse 192 point 168 point 100 point 200 répond.",
       "cent quatre-vingt-douze point cent soixante-huit point cent point deux cents"},
      {"L'adresse 10.0.0.1 répond.", "L'adresse 10 point 0 point 0 point 1 répond.",
       "dix point zéro point zéro point un"},
      {"Il y a 1.000.000.000 d'étoiles.", "Il y a 1000000000 d'étoiles.", "un milliard"},
      {"Le budget est de 8 M€ cette année.", "Le budget est de 8 millions d'euros cette année.",
       "huit millions d'euros"},
      {"Le budget est de 1,5 m€ cette année.", "Le budget est de 1,5 million d'euros cette année.",
       "un virgule cinq million d'euros"},
      {"Le budget est de 3 Md€ cette année.", "Le budget est de 3 milliards d'euros cette année.",
       "trois milliards d'euros"},
      {"Le contrat vaut 12 k€.", "Le contrat vaut 12 mille euros.", "douze mille euros"},
      {"Le contrat vaut US$5M.", "Le contrat vaut 5 millions de dollars américains.",
       "cinq millions de dollars américains"},
      {"Il y a 94 911 habitants.", "Il y a 94911 habitants.", "quatre-vingt-quatorze mille neuf cent onze"},
      {"Il y a 94\u00A0911 habitants.", "Il y a 94911 habitants.", "quatre-vingt-quatorze mille neuf cent onze"},
      {"Il y a 12 811 habitants.", "Il y a 12811 habitants.", "douze mille huit cent onze"},
      {"Il y a 911 234 habitants.", "Il y a 911234 habitants.", "neuf cent onze mille deux cent trente-quatre"},
      {"Le 14.07.24 est férié.", "Le 14/07/24 est férié.", "quatorze juillet vingt-quatre"},
      {"La section 3.2.1 suit.", "La section 3 point 2 point 1 suit.", "trois point deux point un"},
      {"Appelez le 01.23.45.07.89.", "Appelez le 0 1 23 45 0 7 89.", "zéro un vingt-trois quarante-cinq zéro sept"},
      {"Il a couru «12 km» puis ‘5,2 m’.", "Il a couru « 12 kilomètres » puis '5,2 mètres'.",
       "douze kilomètres"},
      {"Les 3 m'ont aidé.", "Les 3 m'ont aidé.", "trois m'ont"},
      {"Composez le 911.", "Composez le 9 1 1.", "neuf un un"},
      {"Composez le 811 ou le 9-1-1.", "Composez le 8 1 1 ou le 9 1 1.", "huit un un"},
  };
  for (const Case& c : cases) {
    const std::string words = spellnet::normalizeFrench(c.text);
    // Checked besides the equality below, which would also hold if both sentences lost their
    // number in the same way.
    EXPECT_TRUE(holdsInARow(wordsOf(words), c.reading)) << c.text << " -> " << words << "; wanted " << c.reading;
    EXPECT_EQ(words, spellnet::normalizeFrench(c.plainly)) << c.text;
    for (const char* name : kFrenchNames) {
      // Repeats the comparison on the loaded library, so a difference between it and the
      // normaliser linked here does not go unnoticed.
      EXPECT_EQ(phonemes(c.text, name), phonemes(c.plainly, name)) << name << ": " << c.text;
    }
  }
}

// One generated sentence: the number as written, the same number written
// plainly (empty: no other form), and the readings that must stand in it.
struct Sentence {
  std::string form;                   // what kind of writing, for the failure message
  std::string text;                   // the sentence with its number
  std::string plain;                  // the sentence with the number written plainly, or ""
  std::string bare;                   // the sentence without the number
  std::vector<std::string> readings;  // each must stand in a row among the words and in the sounds
};

// Builds sentences around random numbers together with the words expected for them. All the
// methods draw from one generator in a fixed order, so adding, removing or moving a single draw
// changes every case drawn after it. The engine's sequence is fixed by the standard, but the
// distribution's is not, so another standard library may give other cases from the same seed.
class Generator {
public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // One round adds 53 sentences, so the 12 rounds asked for below give 636.
  std::vector<Sentence> sentences(size_t perForm) {
    std::vector<Sentence> out;
    for (size_t i = 0; i < perForm; ++i) {
      integers(out);
      decimals(out);
      amounts(out);
      percentages(out);
      signedNumbers(out);
      fractions(out);
      dates(out);
      times(out);
      slashPairs(out);
      decades(out);
      units(out);
      ordinals(out);
      mixedWords(out);
      placedForms(out);
      scaledAmounts(out);
      dottedForms(out);
      joinedForms(out);
      ordinalForms(out);
      telephoneNumbers(out);
    }
    return out;
  }

private:
  // Both ends are included, and low must not be above high.
  long long between(long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(rng_);
  }
  // N comes from the array, so a table can grow without a change here. The result is a reference
  // into that table, which is why the callers keep their tables static.
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[static_cast<size_t>(between(0, static_cast<long long>(N) - 1))];
  }

  // "1234567" grouped by threes with separator.
  static std::string grouped(const std::string& digits, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
      // The digits still to come decide where a separator goes. For "1234567" they are 6 at i = 1
      // and 3 at i = 4, which gives "1 234 567". Without i > 0, "123456" would begin with a
      // separator.
      if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
      out += digits[i];
    }
    return out;
  }

  // The expected words come from libspellnet's own number reader. The generated cases therefore
  // test whether a written form is recognised as its number, not whether the reader spells that
  // number correctly.
  static std::string cardinal(long long n) { return spellnet::readNumber(n, "cardinal"); }

  // Sets the number between the two halves of a random frame. An empty plain stays empty instead
  // of becoming the bare frame, because the test takes "" to mean that there is no other form to
  // compare. The bare sentence keeps both spaces around the gap, which does not matter once
  // wordsOf has split it.
  void add(std::vector<Sentence>& out, const std::string& form, const std::string& number, const std::string& plain,
           std::vector<std::string> readings) {
    static const char* const frames[][2] = {
        {"Il y a ", " ici."}, {"Nous avons vu ", " hier."}, {"Le total fait ", " selon eux."}, {"Voici ", " pour vous."}};
    const auto& frame = pick(frames);
    const std::string before = frame[0], after = frame[1];
    out.push_back({form, before + number + after, plain.empty() ? "" : before + plain + after, before + after,
                   std::move(readings)});
  }

  void integers(std::vector<Sentence>& out) {
    const long long n = between(0, 9999999);
    add(out, "integer", std::to_string(n), "", {cardinal(n)});
    // From 1000 upwards, so that grouping puts in at least one separator.
    const long long big = between(1000, 999999999);
    const std::string digits = std::to_string(big);
    // A plain space, a no-break space and a narrow no-break space must all group alike.
    static const char* const separators[] = {" ", "\u00A0", "\u202F"};
    add(out, "grouped integer", grouped(digits, pick(separators)), digits, {cardinal(big)});
    // Grouped by points or commas: two groups or more, or decimals after the
    // other mark. By commas only a round number (a group of 000): numbers
    // joined by commas are otherwise a list.
    static const char* const marks[] = {".", ","};
    const std::string mark = pick(marks);
    long long million = between(1000000, 999999999);
    // Clears the last three digits: 1234567 becomes 1234000 and is written "1,234,000". The lower
    // bound of a million still holds afterwards, so there are two commas.
    if (mark == ",") million -= million % 1000;
    const std::string millionDigits = std::to_string(million);
    add(out, "integer grouped by marks", grouped(millionDigits, mark), millionDigits, {cardinal(million)});
    // Each number is at least 1 and is written without padding, so the list cannot end in the
    // group 000 that marks a number grouped by commas.
    const long long first = between(1, 999), second = between(1, 999), third = between(1, 999);
    add(out, "list joined by commas",
        std::to_string(first) + "," + std::to_string(second) + "," + std::to_string(third),
        std::to_string(first) + ", " + std::to_string(second) + ", " + std::to_string(third),
        {cardinal(first), cardinal(second), cardinal(third)});
    const long long fraction = between(1, 99);
    // "1.234.567,05" has to read like "1234567,05": the points group and the comma starts the
    // decimals.
    add(out, "decimal grouped by points", decimalText(big, fraction, "."), decimalText(big, fraction, ""),
        {spellnet::readDecimal(decimalText(big, fraction, ""))});
  }

  // Writes the fraction with two digits, so 12 and 5 give "12,05" and not "12,5". It has to lie
  // between 0 and 99 for that. An empty separator leaves the integer ungrouped; with a space, 1234
  // and 5 give "1 234,05".
  std::string decimalText(long long integer, long long fraction, const std::string& groupSeparator) {
    const std::string digits = std::to_string(integer);
    return (groupSeparator.empty() ? digits : grouped(digits, groupSeparator)) + "," +
           (fraction < 10 ? "0" : "") + std::to_string(fraction);
  }

  void decimals(std::vector<Sentence>& out) {
    const long long integer = between(0, 99999), fraction = between(1, 99);
    const std::string plain = decimalText(integer, fraction, "");
    add(out, "decimal", plain, "", {spellnet::readDecimal(plain)});
    const long long big = between(1000, 9999999);
    const std::string bigPlain = decimalText(big, fraction, "");
    // The words are taken from the ungrouped text, so the spaces in the written number must not
    // change the reading.
    add(out, "grouped decimal", decimalText(big, fraction, " "), bigPlain, {spellnet::readDecimal(bigPlain)});
  }

  void amounts(std::vector<Sentence>& out) {
    struct Sign {
      const char* sign;
      const char* words;
    };
    static const Sign signs[] = {{"€", "euros"}, {"$", "dollars"}, {"£", "livres"}};
    const Sign& sign = pick(signs);
    const long long integer = between(1, 9999999), fraction = between(1, 99);
    // Half the amounts carry decimals; this one choice also decides the plain form, the grouped
    // form and the words, which have to stay in step.
    const bool withDecimals = between(0, 1) == 1;
    const std::string plain = withDecimals ? decimalText(integer, fraction, "") : std::to_string(integer);
    const std::string words = (withDecimals ? spellnet::readDecimal(plain) : cardinal(integer)) + " " + sign.words;
    const std::string groupedText =
        withDecimals ? decimalText(integer, fraction, " ") : grouped(std::to_string(integer), " ");
    add(out, "amount, sign after", groupedText + " " + sign.sign, plain + " " + sign.sign, {words});
    // The sign stands before the number, but its word is still expected after it: "$5" reads as
    // "cinq dollars".
    add(out, "amount, sign before", sign.sign + groupedText, sign.sign + plain, {words});
    add(out, "amount, sign glued after", plain + sign.sign, "", {words});
    struct Code {
      const char* code;
      const char* words;
    };
    static const Code codes[] = {{"USD", "dollars américains"}, {"EUR", "euros"}, {"CHF", "francs suisses"},
                                 {"CAD", "dollars canadiens"}};
    // A code has words of its own, more exact than a sign's: "USD" gives "dollars américains"
    // where "$" gives "dollars".
    const Code& code = pick(codes);
    add(out, "amount with a currency code", groupedText + " " + code.code, plain + " " + code.code,
        {(withDecimals ? spellnet::readDecimal(plain) : cardinal(integer)) + " " + code.words});
    // high is drawn from low + 1, so the range rises; "3-7" is then read with "à" and not as a
    // minus.
    const long long low = between(1, 500), high = between(low + 1, 1000);
    add(out, "range", std::to_string(low) + "-" + std::to_string(high), "", {cardinal(low) + " à " + cardinal(high)});
  }

  void percentages(std::vector<Sentence>& out) {
    const long long n = between(0, 1000), fraction = between(1, 99);
    // The sign stands apart from the whole number here and is glued to the decimal below, so both
    // spacings are covered.
    add(out, "percentage", std::to_string(n) + " %", "", {cardinal(n) + " pour cent"});
    const std::string decimal = decimalText(n, fraction, "");
    add(out, "decimal percentage", decimal + "%", "", {spellnet::readDecimal(decimal) + " pour cent"});
  }

  void signedNumbers(std::vector<Sentence>& out) {
    const long long n = between(1, 99999);
    add(out, "negative", "-" + std::to_string(n), "", {"moins " + cardinal(n)});
    // U+2212, the typographic minus, must read exactly like the hyphen.
    add(out, "negative, minus sign", "\u2212" + std::to_string(n), "-" + std::to_string(n), {"moins " + cardinal(n)});
    add(out, "positive", "+" + std::to_string(n), "", {"plus " + cardinal(n)});
  }

  void fractions(std::vector<Sentence>& out) {
    static const int denominators[] = {2, 3, 4, 5, 6, 8, 10, 16, 20, 32, 100};
    const int denominator = pick(denominators);
    // The numerator stays below the denominator, which makes the pair a fraction; slashPairs
    // covers the other case, where the first number is not the smaller one.
    const int numerator = static_cast<int>(between(1, denominator - 1));
    add(out, "fraction", std::to_string(numerator) + "/" + std::to_string(denominator), "",
        {spellnet::readFraction(numerator, denominator, true)});
    struct Character {
      const char* text;
      int numerator, denominator;
    };
    // Holds a zero numerator as well as the usual parts, so "0 over 3" has to be read and not
    // dropped.
    static const Character characters[] = {{"½", 1, 2}, {"¼", 1, 4}, {"¾", 3, 4}, {"⅓", 1, 3}, {"⅛", 1, 8},
                                           {"⅐", 1, 7}, {"⅑", 1, 9}, {"⅒", 1, 10}, {"↉", 0, 3}};
    const Character& c = pick(characters);
    const long long whole = between(1, 9);
    add(out, "fraction character", c.text, "", {spellnet::readFraction(c.numerator, c.denominator, true)});
    // The whole number and the fraction are looked for separately, which leaves open whether a
    // word stands between them.
    add(out, "whole and fraction character", std::to_string(whole) + c.text, "",
        {cardinal(whole), spellnet::readFraction(c.numerator, c.denominator, true)});
  }

  void dates(std::vector<Sentence>& out) {
    // No day above 28, so that every month, February included, has it.
    const int day = static_cast<int>(between(1, 28)), month = static_cast<int>(between(1, 12));
    const int year = static_cast<int>(between(1900, 2099));
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    add(out, "date", two(day) + "/" + two(month) + "/" + std::to_string(year), "",
        {spellnet::readDate(day, month, year)});
    add(out, "ISO date", std::to_string(year) + "-" + two(month) + "-" + two(day), "",
        {spellnet::readDate(day, month, year)});
    // "le" is part of both the text and the reading: without a word before it, a pair such as 5/3
    // would not be taken for a date. The -1 asks readDate for a date with no year.
    add(out, "date without a year", "le " + std::to_string(day) + "/" + std::to_string(month), "",
        {"le " + spellnet::readDate(day, month, -1)});
  }

  // "heure" is feminine, so 1 gives "une heure" and not the cardinal "un"; every other hour, 0
  // included, takes the plural.
  static std::string hourWords(int hours) {
    return hours == 1 ? std::string("une heure") : cardinal(hours) + " heures";
  }

  void times(std::vector<Sentence>& out) {
    // Minutes start at 1, so no full hour written with 00 comes up; the bare hour has its own form
    // below.
    const int hours = static_cast<int>(between(0, 23)), minutes = static_cast<int>(between(1, 59));
    const int seconds = static_cast<int>(between(1, 59));
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::string reading = hourWords(hours) + " " + cardinal(minutes);
    add(out, "time", std::to_string(hours) + "h" + two(minutes), "", {reading});
    add(out, "time with a colon", std::to_string(hours) + ":" + two(minutes), "", {reading});
    add(out, "hour", std::to_string(hours) + " h", "", {hourWords(hours)});
    add(out, "time with spaces", std::to_string(hours) + " h " + two(minutes), "", {reading});
    // The seconds are a reading of their own, since the words between minutes and seconds are left
    // open.
    add(out, "time with seconds", two(hours) + ":" + two(minutes) + ":" + two(seconds), "",
        {reading, cardinal(seconds)});
  }

  void slashPairs(std::vector<Sentence>& out) {
    // The first above the second: no fraction, and no date without a word before it.
    const long long second = between(1, 60), first = between(second, 99);
    // Only the two numbers are required, not what is said between them. Equal numbers such as 7/7
    // can occur, because first is drawn from second upwards.
    add(out, "slash pair", std::to_string(first) + "/" + std::to_string(second), "",
        {cardinal(first), cardinal(second)});
  }

  void decades(std::vector<Sentence>& out) {
    // Gives 20 to 90 for the short form and 1900 to 2090 for the form with its century.
    const long long decade = between(2, 9) * 10, century = between(19, 20) * 100 + between(0, 9) * 10;
    add(out, "decade", "les années " + std::to_string(decade), "", {cardinal(decade)});
    add(out, "decade with its century", "les années " + std::to_string(century), "", {cardinal(century)});
  }

  void units(std::vector<Sentence>& out) {
    struct Unit {
      const char* abbreviation;
      const char* words;
    };
    static const Unit units[] = {{"km", "kilomètres"}, {"kg", "kilogrammes"}, {"cm", "centimètres"},
                                 {"°C", "degrés celsius"}, {"km/h", "kilomètres-heure"}, {"g", "grammes"},
                                 {"m", "mètres"}, {"mm", "millimètres"}, {"ml", "millilitres"}};
    const Unit& unit = pick(units);
    // From 2 upwards, because the table holds only plural words.
    const long long n = between(2, 99999);
    // One draw decides whether the unit is glued to the number, so "5km" and "5 km" both come up.
    const std::string spaced = between(0, 1) == 1 ? " " : "";
    add(out, "unit", std::to_string(n) + spaced + unit.abbreviation, "", {cardinal(n) + " " + unit.words});
    const long long integer = between(0, 999), fraction = between(1, 9);
    const std::string decimal = std::to_string(integer) + "," + std::to_string(fraction);
    // The plural is expected for decimals below 2 as well, so "0,5 km" ends in "kilomètres".
    add(out, "decimal unit", decimal + " " + unit.abbreviation, "",
        {spellnet::readDecimal(decimal) + " " + unit.words});
  }

  void ordinals(std::vector<Sentence>& out) {
    static const char* const endings[] = {"e", "ème", "eme"};
    // Starts at 2 because 1 has an ending and a word of its own, added separately below.
    const long long n = between(2, 999);
    add(out, "ordinal", std::to_string(n) + pick(endings), "", {spellnet::readNumber(n, "ordinal")});
    add(out, "first", "1er", "", {"premier"});
  }

  void mixedWords(std::vector<Sentence>& out) {
    const long long first = between(1, 99), second = between(1, 99);
    // When both numbers are the same, as in "4x4", the two readings are one search, and a single
    // spoken number would satisfy both. The count in MixedWordsAndWholeDaysAreReadInBothNames
    // covers that case.
    add(out, "number, letter, number", std::to_string(first) + "x" + std::to_string(second), "",
        {cardinal(first), cardinal(second)});
  }

  // A number beside a punctuation or quote mark, mid-sentence or at the
  // sentence's end: the mark or the quotes go around both the number as
  // written and the number written plainly.
  void addPlaced(std::vector<Sentence>& out, const std::string& form, const std::string& number,
                 const std::string& plain, std::vector<std::string> readings) {
    // Some pairs have a plain, no-break or narrow no-break space inside them, so the number is not
    // always next to the mark itself.
    static const char* const quotes[][2] = {
        {"\"", "\""},       {"'", "'"},           {"“", "”"},         {"‘", "’"},       {"«", "»"},
        {"«\u00A0", "\u00A0»"}, {"«\u202F", "\u202F»"}, {"« ", " »"}, {"„", "“"},        {"(", ")"},
        {"[", "]"}};
    // The spaced marks follow French typography, with a no-break or narrow no-break space before
    // the mark; that space must not be taken for one that groups digits.
    static const char* const marks[] = {".", ",", ";", ":", "!", "?", "…", "...", "?!", "\u00A0;", "\u202F!",
                                        " ?", "\u00A0:"};
    // Two frames have nothing after the number, which puts the mark at the sentence's end.
    static const char* const frames[][2] = {
        {"Il y a ", " ici."}, {"Nous avons vu ", " hier."}, {"Le total fait ", ""}, {"Voici ", ""}};
    const auto& frame = pick(frames);
    const std::string before = frame[0], after = frame[1];
    std::string opening, closing;
    // Half the sentences have no quotes; opening and closing then stay empty.
    if (between(0, 1) == 0) {
      const auto& quote = pick(quotes);
      opening = quote[0];
      closing = quote[1];
    }
    // Mid-sentence a mark comes after the number; at the end it closes the sentence.
    const std::string tail = pick(marks) + after;
    // For example "Il y a " with 12, straight quotes and a comma gives: Il y a "12", ici.
    const std::string text = before + opening + number + closing + tail;
    const std::string plainText = plain.empty() ? "" : before + opening + plain + closing + tail;
    // Keeps the quotes and the mark, so that it differs from the text by the number alone.
    const std::string bare = before + opening + closing + tail;
    out.push_back({form + ", placed", text, plainText, bare, std::move(readings)});
  }

  void placedForms(std::vector<Sentence>& out) {
    const long long n = between(0, 99999);
    addPlaced(out, "integer", std::to_string(n), "", {cardinal(n)});
    static const char* const separators[] = {" ", "\u00A0", "\u202F"};
    const long long big = between(1000, 999999999);
    addPlaced(out, "grouped integer", grouped(std::to_string(big), pick(separators)), std::to_string(big),
              {cardinal(big)});
    const long long integer = between(0, 9999), fraction = between(1, 99);
    const std::string decimal = decimalText(integer, fraction, "");
    addPlaced(out, "decimal", decimal, "", {spellnet::readDecimal(decimal)});
    // The first entry is appended to the number as it is, so it carries its own space, a no-break
    // one in the third row.
    static const char* const amounts[][2] = {{" €", "euros"}, {"€", "euros"}, {"\u00A0€", "euros"}, {" $", "dollars"}};
    const auto& amount = pick(amounts);
    addPlaced(out, "amount", std::to_string(n) + amount[0], "", {cardinal(n) + " " + amount[1]});
    addPlaced(out, "percentage", std::to_string(n) + pick(separators) + "%", "", {cardinal(n) + " pour cent"});
  }

  // "8 M€", "1,5 md€", "12 k$", "5 M$ CA", "US$5M", "€2,5 Md": the amount, the
  // scale's word and the currency's words.
  void scaledAmounts(std::vector<Sentence>& out) {
    struct Scale {
      // Upper and lower case count alike in this table: "M" and "m" are both millions, "Md" and
      // "md" both milliards. The empty singular marks thousands, which take neither a plural nor
      // "de".
      const char* written;
      const char* singular;  // "" for thousands
      const char* plural;
    };
    static const Scale scales[] = {{"k", "", "mille"},           {"K", "", "mille"},
                                   {"M", "million", "millions"}, {"m", "million", "millions"},
                                   {"Md", "milliard", "milliards"}, {"Mds", "milliard", "milliards"},
                                   {"md", "milliard", "milliards"}, {"G", "milliard", "milliards"}};
    struct Currency {
      const char* sign;
      const char* code;  // after the sign ("" none)
      const char* words;
    };
    static const Currency currencies[] = {{"€", "", "euros"},          {"$", "", "dollars"},
                                          {"£", "", "livres"},         {"$", " CA", "dollars canadiens"},
                                          {"$", " US", "dollars américains"}, {"$", " CAD", "dollars canadiens"}};
    const Scale& scale = pick(scales);
    const Currency& currency = pick(currencies);
    const bool withDecimal = between(0, 2) == 0;
    // Whole numbers start at 2, so the singular comes up only with decimals, such as 0,5 or 1,5.
    const long long integer = withDecimal ? between(0, 99) : between(2, 999), fraction = between(1, 9);
    const std::string amount = withDecimal ? std::to_string(integer) + "," + std::to_string(fraction)
                                           : std::to_string(integer);
    const std::string amountWords = withDecimal ? spellnet::readDecimal(amount) : cardinal(integer);
    std::string words;
    if (!*scale.singular) {
      // "12 k€" gives "douze mille euros", with no "de" after "mille".
      words = amountWords + " mille " + currency.words;
    } else {
      // The integer part decides: 1,5 takes "million" and 2,5 takes "millions".
      const std::string scaleWord = integer < 2 ? scale.singular : scale.plural;
      // "euros" is the only currency word here that begins with a vowel, so testing for 'e' is
      // enough to choose: "huit millions d'euros", but "cinq millions de dollars".
      words = amountWords + " " + scaleWord + (currency.words[0] == 'e' ? " d'" : " de ") + currency.words;
    }
    static const char* const spaces[] = {"", " ", "\u00A0"};
    // A code follows the sign, as in "5 M$ CA". The space, if there is one, stands between the
    // amount and its scale.
    addPlaced(out, "amount with a scale", amount + pick(spaces) + scale.written + currency.sign + currency.code, "",
              {words});
    static const char* const before[][2] = {{"US$", "dollars américains"}, {"CA$", "dollars canadiens"},
                                            {"€", "euros"}, {"$", "dollars"}};
    const auto& sign = pick(before);
    // The same rules for "mille", the singular and "d'" as above, with the words taken from the
    // sign in front: "US$5M" ends in "millions de dollars américains".
    const std::string beforeWords =
        !*scale.singular ? amountWords + " mille " + sign[1]
                         : amountWords + " " + (integer < 2 ? scale.singular : scale.plural) +
                               (sign[1][0] == 'e' ? " d'" : " de ") + sign[1];
    add(out, "sign before an amount with a scale", sign[0] + amount + scale.written, "", {beforeWords});
  }

  // Dotted dates, dotted addresses, versions and section numbers.
  void dottedForms(std::vector<Sentence>& out) {
    const int day = static_cast<int>(between(1, 28)), month = static_cast<int>(between(1, 12));
    const int year = static_cast<int>(between(1900, 2099));
    auto two = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    // Day and month are padded to two digits, which sets this form apart from the version number
    // below.
    addPlaced(out, "dotted date", two(day) + "." + two(month) + "." + std::to_string(year), "",
              {spellnet::readDate(day, month, year)});
    addPlaced(out, "ISO date", std::to_string(year) + "-" + two(month) + "-" + two(day), "",
              {spellnet::readDate(day, month, year)});
    long long parts[4];
    std::string address, reading;
    for (int i = 0; i < 4; ++i) {
      parts[i] = between(0, 255);
      address += (i ? "." : "") + std::to_string(parts[i]);
      reading += (i ? " point " : "") + cardinal(parts[i]);
    }
    addPlaced(out, "dotted address", address, "", {reading});
    // The parts are written without padding, so 14.7.20 is expected point by point, whereas
    // 14.07.24 in the table further up is a date.
    const long long major = between(1, 20), minor = between(0, 20), patch = between(0, 20);
    addPlaced(out, "version", std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch), "",
              {cardinal(major) + " point " + cardinal(minor) + " point " + cardinal(patch)});
  }

  // Numbers joined to letters and units.
  void joinedForms(std::vector<Sentence>& out) {
    static const char* const letters[] = {"B", "T", "F", "K", "COVID"};
    const long long n = between(1, 999);
    // Only the number is required; how the letters before it are read is left open.
    addPlaced(out, "letters and a number", pick(letters) + std::to_string(n), "", {cardinal(n)});
    static const char* const units[][2] = {{"km", "kilomètres"}, {"kg", "kilogrammes"}, {"°C", "degrés celsius"},
                                           {"m²", "mètres carrés"}, {"cm", "centimètres"}};
    const auto& unit = pick(units);
    // From 2 upwards, since the unit words are plurals.
    const long long m = between(2, 9999);
    add(out, "number joined to a unit", std::to_string(m) + unit[0], "", {cardinal(m) + " " + unit[1]});
    addPlaced(out, "number and a unit", std::to_string(m) + " " + unit[0], "", {cardinal(m) + " " + unit[1]});
  }

  // Ordinals of every common form but "1ère" (read as written, "un ère").
  void ordinalForms(std::vector<Sentence>& out) {
    // The endings matter as much as the digit: "2nd" is "second", "2nde" is "seconde" and "2e" is
    // "deuxième".
    static const char* const forms[][2] = {{"1er", "premier"}, {"1re", "premier"},  {"1ER", "premier"},
                                           {"2nd", "second"},  {"2nde", "seconde"}, {"2e", "deuxième"},
                                           {"2ème", "deuxième"}};
    const auto& form = pick(forms);
    addPlaced(out, "ordinal form", form[0], "", {form[1]});
    static const char* const romans[][2] = {{"II", "deuxième"},       {"IV", "quatrième"},
                                            {"XIX", "dix-neuvième"},   {"XX", "vingtième"},
                                            {"XXI", "vingt et unième"}, {"XVIII", "dix-huitième"}};
    const auto& roman = pick(romans);
    static const char* const endings[] = {"e", "ème"};
    // The word "siècle" follows in the text and in the reading, so "XIXe siècle" has to give
    // "dix-neuvième siècle" as words in a row.
    add(out, "roman ordinal", std::string(roman[0]) + pick(endings) + " siècle", "", {std::string(roman[1]) + " siècle"});
  }

  // French telephone numbers: "0" and a digit, then four pairs, or "+33" and
  // a digit, then four pairs; read pair by pair with the zeros said.
  void telephoneNumbers(std::vector<Sentence>& out) {
    static const char* const separators[] = {" ", ".", "-", ""};
    // Drawn once for the whole number, so the pairs are separated alike, or not at all when it is
    // empty.
    const std::string separator = pick(separators);
    const long long first = between(1, 9);
    std::string written = "0" + std::to_string(first), reading = "zéro " + cardinal(first);
    for (int i = 0; i < 4; ++i) {
      const long long pair = between(0, 99);
      written += separator + (pair < 10 ? "0" : "") + std::to_string(pair);
      // A pair below 10 has its zero said: 07 gives "zéro sept", and 00 gives "zéro zéro". The
      // second is a true repetition, which the test's check for doubled words has to allow.
      reading += std::string(" ") + (pair < 10 ? "zéro " : "") + cardinal(pair);
    }
    addPlaced(out, "telephone number", written, "", {reading});
  }

  // Not reset between rounds, so each round gets new numbers.
  std::mt19937 rng_;
};

// Every common written form of a number in an ordinary sentence, a few
// hundred seeded cases: the number does not vanish (the sentence reads
// differently without it, and its words stand in it); no digit is left in
// the words, and the number's sounds stand in the phonemes of both names; a
// grouped number reads as the same number written plainly; and no word is
// said twice that the text says once.
TEST_F(FrenchNumbers, EveryWrittenFormKeepsItsNumber) {
  // A fixed seed repeats the same cases on every run, so a failure can be reproduced; its message
  // names the form and the sentence.
  Generator generator(20261218);
  const std::vector<Sentence> sentences = generator.sentences(12);
  // Guards against a generator that yields few or no sentences, with which the loop below would
  // pass without testing much.
  ASSERT_GT(sentences.size(), 300u);
  for (const Sentence& s : sentences) {
    const std::string words = spellnet::normalizeFrench(s.text);
    const std::vector<std::string> got = wordsOf(words);
    const std::string where = s.form + ": " + s.text + " -> " + words;
    // Equal words would mean that the number had vanished without a trace.
    EXPECT_NE(got, wordsOf(spellnet::normalizeFrench(s.bare))) << where;
    EXPECT_EQ(words.find_first_of("0123456789"), std::string::npos) << where;
    // Words the readings themselves say twice in a row ("un" of "1½": "un un
    // sur deux") are no word said twice.
    std::string allReadings;
    for (const std::string& reading : s.readings) {
      EXPECT_TRUE(holdsInARow(got, reading)) << where << "; wanted " << reading;
      allReadings += " " + reading;
    }
    // An upper bound and not an equality, because the readings are put directly one after another
    // here. "4x4" gives "quatre quatre", one repetition, even if another word stands between the
    // two in the sentence.
    EXPECT_LE(doubled(got), doubled(wordsOf(allReadings))) << where;
    if (!s.plain.empty()) {
      // Compares the whole text, so a grouped number may not change the words or marks around it
      // either.
      EXPECT_EQ(words, spellnet::normalizeFrench(s.plain)) << where << "; plainly " << s.plain;
    }
    for (const char* name : kFrenchNames) {
      const std::string sounds = phonemes(s.text, name);
      for (const std::string& reading : s.readings) {
        // The reading is sent through the same name as the sentence, so each name is compared with
        // its own sounds.
        EXPECT_NE(sounds.find(phonemes(reading, name)), std::string::npos) << name << ": " << where << " / " << sounds;
      }
      if (!s.plain.empty()) {
        EXPECT_EQ(sounds, phonemes(s.plain, name)) << name << ": " << where;
      }
    }
  }
}

}  // namespace
