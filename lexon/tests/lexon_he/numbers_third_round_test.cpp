// Numbers of ordinary Hebrew text through lexon_PhoneticizeUTF8, in both
// names: "he_il" (the rule-based engine) and "he_il_ipa" (libmarknet, whose
// resources the folder holds). Signs, fraction characters and a number glued
// to a unit sign are read, and a seeded sweep over the common written forms
// of numbers finds each number's reading in the phonemes, once, alike whether
// grouped by thousands or not.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_folder.h"
#include "lexon.h"

namespace {

const char* const kNames[] = {"he_il", "he_il_ipa"};

class HeNumbers : public testing::Test {
protected:
  static void SetUpTestSuite() {
    resources_ = new lexon_fixtures::FixtureFolder({"he_il", "he_il_ipa", "marknet_resources"});
    lexon_Finalize();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    const std::string dataPath = resources_->string();
    options.dataPath = dataPath.c_str();
    lexon_InitializeEx(&options);
    testing::internal::CaptureStderr();  // the engines' loading lines
    for (const char* name : kNames) lexon_EnableLanguage(name);
    testing::internal::GetCapturedStderr();
  }
  static void TearDownTestSuite() {
    lexon_Finalize();
    delete resources_;
    resources_ = nullptr;
  }

  // The phonemes without pause marks, words apart by single spaces.
  static std::string phonemes(const std::string& text, const char* name) {
    int err = -1;
    testing::internal::CaptureStderr();  // the pointing model's progress lines
    char* out = lexon_PhoneticizeUTF8(text.c_str(), name, &err);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, LEXON_OK) << name << " " << text;
    std::string result = out ? out : "<null>";
    lexon_Free(out);
    return joined(wordsOf(result));
  }

  static std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
      if (word != "_") words.push_back(word);
    return words;
  }
  static std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
  }
  static bool holds(const std::string& phonemes, const std::string& reading) {
    return (" " + phonemes + " ").find(" " + reading + " ") != std::string::npos;
  }
  static size_t doubled(const std::string& phonemes) {
    const std::vector<std::string> words = wordsOf(phonemes);
    size_t count = 0;
    for (size_t i = 1; i < words.size(); ++i) count += words[i] == words[i - 1] ? 1 : 0;
    return count;
  }

  static inline lexon_fixtures::FixtureFolder* resources_ = nullptr;
};

const std::string kDegrees = "\u05DE\u05E2\u05DC\u05D5\u05EA";  // "degrees"
const std::string kCup = "\u05DB\u05D5\u05E1";                   // "cup"
const std::string kHalf = "\u05D7\u05E6\u05D9";                  // "half"
const std::string kQuarter = "\u05E8\u05D1\u05E2";               // "quarter"

TEST_F(HeNumbers, SignsFractionCharactersAndGluedUnitsAreRead) {
  for (const char* name : kNames) {
    const std::string minus = std::string(name) == "he_il" ? ".mi#nus" : "m\u02C8inus";
    // A minus sign before a number, as the word written out reads.
    for (const std::string number : {"5", "30", "3.5"}) {
      const std::string plain = phonemes(kDegrees + " " + number + " " + kCup, name);
      const std::string reading = phonemes(number, name);
      for (const std::string sign : {"-", "\u2212"}) {
        const std::string signed_ = phonemes(kDegrees + " " + sign + number + " " + kCup, name);
        EXPECT_TRUE(holds(signed_, minus + " " + reading)) << name << " " << sign << number << ": " << signed_;
      }
      // Also before a symbol written apart (which leaves the number out of the
      // normaliser's reach in "he_il").
      const std::string beforeSymbol = phonemes(kDegrees + " -" + number + " \u20AA " + kCup, name);
      const std::string whole = phonemes(number.substr(0, number.find('.')), name);
      EXPECT_TRUE(holds(beforeSymbol, minus + " " + whole)) << name << ": " << beforeSymbol;
      // A hyphen between two numbers, or after a prefix letter, is no sign.
      EXPECT_FALSE(holds(phonemes("10-" + number, name), minus)) << name;
      EXPECT_FALSE(holds(phonemes("\u05D1-" + number, name), minus)) << name;
      EXPECT_TRUE(holds(plain, reading)) << name;
    }
    // A fraction character reads as its words; after a whole number, joined to it.
    struct Fraction {
      std::string character;
      std::string words;
    };
    for (const Fraction& f : {Fraction{"\u00BD", kHalf}, Fraction{"\u00BC", kQuarter}}) {
      const std::string alone = phonemes(kCup + " " + f.character + " " + kCup, name);
      EXPECT_NE(alone, phonemes(kCup + " " + kCup, name)) << name << " " << f.character;
      if (std::string(name) == "he_il") {
        EXPECT_TRUE(holds(alone, phonemes(f.words, name))) << alone;
      }
      const std::string mixed = phonemes(kCup + " 1" + f.character + " " + kCup, name);
      EXPECT_TRUE(holds(mixed, phonemes("1", name))) << name << ": " << mixed;
      EXPECT_NE(mixed, phonemes(kCup + " 1 " + kCup, name)) << name;
    }
    // In a sentence of Latin letters too.
    for (const std::string sign : {"-", "\u2212"}) {
      const std::string english = phonemes("It was " + sign + "5 \u00B0C there.", name);
      EXPECT_TRUE(holds(english, minus + " " + phonemes("5", name))) << name << ": " << english;
    }
    const std::string cup = phonemes("Add cups.", name);
    for (const std::string fraction : {"Add \u00BD cups.", "Add 1\u00BD cups.", "Add \u00BC cups.", "Add \u00BE cups."}) {
      const std::string read = phonemes(fraction, name);
      EXPECT_NE(read, cup) << name << ": " << fraction;
      EXPECT_EQ(read.find_first_of("0123456789"), std::string::npos) << name << ": " << read;
      EXPECT_EQ(read.find("\u00BD"), std::string::npos) << name << ": " << read;
    }
    EXPECT_TRUE(holds(phonemes("Add 1\u00BD cups.", name), phonemes("1", name))) << name;
    // A number glued to the degree sign keeps its reading, as when apart.
    const std::string seen = "\u05E8\u05D0\u05D9\u05E0\u05D5";  // "we saw"
    const std::string there = "\u05E9\u05DD";                    // "there"
    EXPECT_EQ(phonemes(seen + " 15\u00B0C " + there + ".", name), phonemes(seen + " 15 \u00B0C " + there + ".", name))
        << name;
    EXPECT_TRUE(holds(phonemes(seen + " 15\u00B0C " + there + ".", name), phonemes("15", name))) << name;
  }
}

// Readings the number pass and the pointed path must give for these rows: a
// dash after a number and a space is the dash of a range, a point or a colon
// is read only between two digits, a minus sign only before a number, and an
// ISO date keeps its year, month and day as written.
TEST_F(HeNumbers, RangesPointsSignsAndIsoDatesReadAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::string sameAs;                   // reads exactly as this text, when set
    std::vector<std::string> holds;       // texts whose readings it holds
    std::vector<std::string> lacks;       // texts whose readings it must not hold
    std::vector<std::string> lacksWords;  // phoneme words it must not hold
  };
  const std::string between = "\u05D1\u05D9\u05DF ";             // "between "
  const std::string degrees = " \u05DE\u05E2\u05DC\u05D5\u05EA.";  // " degrees."
  const std::string label = "\u05E2\u05DC \u05D4\u05EA\u05D5\u05D5\u05D9\u05EA \u05D4\u05D9\u05D4 "
                            "\u05DB\u05EA\u05D5\u05D1 ";           // "on the label was written "
  const std::string said = "\u05D4\u05DD \u05D0\u05DE\u05E8\u05D5 ";  // "they said "
  const std::string left = " \u05D5\u05D4\u05DC\u05DB\u05D5.";         // " and left."
  const Case cases[] = {
      {"he_il", between + "10 -20" + degrees, between + "10 - 20" + degrees, {"10", "20"}, {}, {".mi#nus"}},
      {"he_il", between + "10-20" + degrees, between + "10 - 20" + degrees, {}, {}, {".mi#nus"}},
      {"he_il", between + "10\t-20" + degrees, "", {"10", "20"}, {}, {".mi#nus"}},
      {"he_il", label + "10 - 20.", "", {"10", "20"}, {}, {"ne#ku.da", ".mi#nus"}},
      {"he_il", label + "20.", "", {"20"}, {}, {"ne#ku.da"}},
      {"he_il", label + "3 -72:", "", {"3", "72"}, {}, {".mi#nus", ".Ae#fes", "ne#ku#do.ta#yim"}},
      {"he_il", "-999x/0/0", "", {"999", "0"}, {}, {".Ae#lef"}},
      {"he_il", "-5", "", {"5"}, {}, {}},
      {"he_il_ipa", between + "10 -20" + degrees, between + "10 - 20" + degrees, {"10", "20"}, {}, {"m\u02C8inus"}},
      {"he_il_ipa", said + "2003-02-24" + left, "", {"2003", "24"}, {"203", "2024"}, {}},
      {"he_il_ipa", "1999-01-24", "", {"1999", "24"}, {"2024"}, {}},
      {"he_il_ipa", said + "1984-11-25" + left, "", {"1984", "25"}, {"2025"}, {}},
      {"he_il_ipa", said + "2002-12-20" + left, "", {"2002", "20"}, {"202"}, {}},
      {"he_il_ipa", said + "24/67/21" + left, "", {"24", "67", "21"}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string result = phonemes(c.text, c.name);
    const std::string context = std::string(c.name) + ": " + c.text + " -> " + result;
    if (!c.sameAs.empty()) {
      EXPECT_EQ(result, phonemes(c.sameAs, c.name)) << context;
    }
    for (const std::string& number : c.holds)
      EXPECT_TRUE(holds(result, phonemes(number, c.name))) << number << " " << context;
    for (const std::string& number : c.lacks)
      EXPECT_FALSE(holds(result, phonemes(number, c.name))) << number << " " << context;
    for (const std::string& word : c.lacksWords) EXPECT_FALSE(holds(result, word)) << word << " " << context;
  }
  // The sign before a number is still read.
  EXPECT_TRUE(holds(phonemes("-999x/0/0", "he_il"), ".mi#nus " + phonemes("999", "he_il")));
}

// One written form in a sentence: the numbers whose readings it must hold,
// and the form the same number takes written plainly (when it has another).
struct Form {
  std::string written;
  std::vector<std::string> numbers;
  std::string plain;
};

std::string grouped(long n) {
  std::string plain = std::to_string(n);
  for (int at = static_cast<int>(plain.size()) - 3; at > 0; at -= 3) plain.insert(static_cast<size_t>(at), ",");
  return plain;
}

TEST_F(HeNumbers, SweepOfWrittenFormsReadsEveryNumberOnce) {
  std::mt19937 random(5784u);
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::string shekel = "\u20AA", euro = "\u20AC";
  const std::string kg = "\u05E7\"\u05D2";  // kilograms, abbreviated
  const std::string years = "\u05E9\u05E0\u05D5\u05EA \u05D4-";  // "the years of the", hyphen

  std::vector<Form> forms;
  for (int round = 0; round < 8; ++round) {
    const int n = pick(1, 99999), small = pick(1, 999), decimals = pick(1, 99);
    const std::string s = std::to_string(small), d = std::to_string(decimals), N = std::to_string(n);
    const int day = pick(1, 28), month = pick(1, 12), year = pick(1990, 2030);
    const int hour = pick(1, 23), minute = pick(10, 59), second = pick(10, 59);
    const int over = pick(32, 99);
    forms.push_back({N, {N}, ""});
    forms.push_back({grouped(n), {N}, N});
    forms.push_back({s + "." + d, {s, d}, ""});
    forms.push_back({"$" + s, {s}, ""});
    forms.push_back({s + "$", {s}, ""});
    forms.push_back({shekel + s, {s}, ""});
    forms.push_back({s + " " + shekel, {s}, ""});
    forms.push_back({grouped(n) + " " + shekel, {N}, N + " " + shekel});
    forms.push_back({euro + s, {s}, ""});
    forms.push_back({s + "%", {s}, ""});
    forms.push_back({s + "." + d + "%", {s, d}, ""});
    forms.push_back({"-" + s, {s}, ""});
    forms.push_back({"-" + s + " " + shekel, {s}, ""});
    forms.push_back({grouped(n) + " $", {N}, N + " $"});
    forms.push_back({s + "/" + std::to_string(over), {s, std::to_string(over)}, ""});
    forms.push_back({"\u00BD", {}, ""});
    forms.push_back({s + "\u00BE", {s}, ""});
    forms.push_back({std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year),
                     {std::to_string(year)}, ""});
    forms.push_back({std::to_string(day) + "/" + std::to_string(month), {}, ""});
    forms.push_back({std::to_string(hour) + ":" + std::to_string(minute), {}, ""});
    forms.push_back({std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second), {}, ""});
    forms.push_back({years + std::to_string(pick(2, 9) * 10), {}, ""});
    forms.push_back({s + " " + kg, {s}, ""});
    forms.push_back({s + "kg", {s}, ""});
  }

  const std::string before = "\u05D4\u05DE\u05D7\u05D9\u05E8";  // "the price"
  const std::string after = "\u05D4\u05D9\u05D5\u05DD.";       // "today."
  for (const char* name : kNames) {
    const std::string without = phonemes(before + " " + after, name);
    for (const Form& form : forms) {
      const std::string text = before + " " + form.written + " " + after;
      const std::string result = phonemes(text, name);
      const std::string context = std::string(name) + ": " + text + " -> " + result;
      EXPECT_NE(result, without) << context;
      EXPECT_EQ(result.find_first_of("0123456789"), std::string::npos) << context;
      for (const std::string& number : form.numbers) EXPECT_TRUE(holds(result, phonemes(number, name))) << context;
      if (!form.plain.empty()) {
        EXPECT_EQ(result, phonemes(before + " " + form.plain + " " + after, name)) << context;
      }
      EXPECT_EQ(doubled(result), doubled(phonemes(form.written, name))) << context;
    }
  }
}

// Every written form beside every mark a writer puts after a number, between
// every pair of quotation marks and brackets, and at the sentence's end, in
// both names: no digit is left unread, each number's reading is there in a
// row, and no word is said twice where the form alone says it once.
TEST_F(HeNumbers, SweepOfFormsBesideMarksKeepsEveryValue) {
  const std::string shekel = "\u20AA", euro = "\u20AC";
  const std::string shekels = "\u05E9\"\u05D7";     // the shekel's abbreviation
  const std::string km = "\u05E7\"\u05DE";          // kilometres, abbreviated
  const std::string in = "\u05D1-", the = "\u05D4-";  // prefix letters with a hyphen
  std::vector<Form> forms = {
      {"7", {"7"}, ""},
      {"842", {"842"}, ""},
      {"12,345", {"12345"}, ""},
      {"3.25", {"3", "25"}, ""},
      {"2003-02-24", {"2003", "24"}, ""},
      {"1999-11-30", {"1999", "30"}, ""},
      {"24.2.2003", {"2003"}, ""},
      {"24/2/2003", {"2003"}, ""},
      {shekel + "120", {"120"}, ""},
      {"120 " + shekel, {"120"}, ""},
      {"120" + shekel, {"120"}, ""},
      {"$120", {"120"}, ""},
      {"120$", {"120"}, ""},
      {"120 " + shekels, {"120"}, ""},
      {euro + "45", {"45"}, ""},
      {"1,200 " + shekel, {"1200"}, ""},
      {"15%", {"15"}, ""},
      {"15.5%", {"15", "5"}, ""},
      {"5km", {"5"}, ""},
      {"5 " + km, {"5"}, ""},
      {"15\u00B0C", {"15"}, ""},
      {in + "5", {"5"}, ""},
      {the + "20", {"20"}, ""},
      {"10-20", {"10", "20"}, ""},
      {"10 - 20", {"10", "20"}, ""},
      {"10 -20", {"10", "20"}, ""},
      {"-5", {"5"}, ""},
  };
  const std::string before = "\u05D4\u05D5\u05D0 \u05D0\u05DE\u05E8";  // "he said"
  const std::string after = "\u05D5\u05D4\u05DC\u05DA.";            // "and left."
  const char* const marksAfter[] = {",", ";", ":", "!", "?", ".", "\u2026", "...", "?!", ")"};
  const char* const quotes[][2] = {{"\"", "\""},           {"'", "'"},           {"\u201C", "\u201D"},
                                   {"\u2018", "\u2019"},   {"\u00AB", "\u00BB"}, {"\u201E", "\u201C"},
                                   {"(", ")"},             {"[", "]"},           {"\u05F4", "\u05F4"},
                                   {"\u05F3", "\u05F3"}};
  for (const char* name : kNames) {
    for (const Form& form : forms) {
      std::vector<std::string> texts;
      for (const char* mark : marksAfter) {
        texts.push_back(before + " " + form.written + mark + " " + after);  // mid-sentence
        texts.push_back(before + " " + form.written + mark);                 // at the end
      }
      for (const auto& quote : quotes) texts.push_back(before + " " + quote[0] + form.written + quote[1] + " " + after);
      const size_t doubledAlone = doubled(phonemes(form.written, name));
      for (const std::string& text : texts) {
        const std::string result = phonemes(text, name);
        const std::string context = std::string(name) + ": " + text + " -> " + result;
        EXPECT_EQ(result.find_first_of("0123456789"), std::string::npos) << context;
        for (const std::string& number : form.numbers)
          EXPECT_TRUE(holds(result, phonemes(number, name))) << number << " " << context;
        EXPECT_LE(doubled(result), doubledAlone) << context;
      }
    }
  }
}

}  // namespace
