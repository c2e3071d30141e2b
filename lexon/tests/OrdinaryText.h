// Shared by the tests that read ordinary text (numbers, dates, times, sums)
// through lexon_NormalizeUTF8: a library session over a fixture folder with
// one language's names enabled, and the word helpers their checks use.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_folder.h"
#include "lexon.h"

namespace lexon_ordinary_text {

// Starts the library anew over a fixture folder written for `fixtureLanguage`
// and enables each of `names` (the language's names, e.g. "de", "de_ipa").
class Session : public testing::Test {
protected:
  static void start(const char* fixtureLanguage, std::initializer_list<const char*> names) {
    resources_ = new lexon_fixtures::FixtureFolder({fixtureLanguage});
    lexon_Finalize();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    const std::string dataPath = resources_->string();
    options.dataPath = dataPath.c_str();
    lexon_InitializeEx(&options);
    for (const char* name : names) lexon_EnableLanguage(name);
  }
  static void TearDownTestSuite() {
    lexon_Finalize();
    delete resources_;
    resources_ = nullptr;
  }

  static std::string normalized(const char* text, const char* language) {
    int err = -1;
    char* out = lexon_NormalizeUTF8(text, language, &err);
    std::string result = out ? out : "<null>";
    lexon_Free(out);
    EXPECT_EQ(err, LEXON_OK) << language << " " << text;
    return result;
  }

  static inline lexon_fixtures::FixtureFolder* resources_ = nullptr;
};

// The words of a normalised text, without the commas and points after them
// (a pause comma standing alone is no word).
inline std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// How many words stand right after the same word.
inline size_t doubled(const std::vector<std::string>& words) {
  size_t count = 0;
  for (size_t i = 1; i < words.size(); ++i) count += words[i] == words[i - 1] ? 1 : 0;
  return count;
}

inline std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Whether `reading`'s words stand in a row among the output's words.
inline bool holdsInARow(const std::vector<std::string>& words, const std::string& reading) {
  return (" " + joined(words) + " ").find(" " + joined(wordsOf(reading)) + " ") != std::string::npos;
}

// What a failed check names: the language, the text and what it read.
inline std::string readingContext(const char* language, const char* text, const std::string& out) {
  return std::string(language) + " \"" + text + "\" -> \"" + out + "\"";
}

// Checks that `out` holds `reading`'s words in a row, with no word repeated
// where the reading does not repeat it ("neun neun" of ",99" is repeated);
// returns the output's words for the caller's own checks.
inline std::vector<std::string> expectReadsInARow(const std::string& out, const char* reading,
                                                  const std::string& context) {
  const std::vector<std::string> words = wordsOf(out);
  EXPECT_TRUE(holdsInARow(words, reading)) << context;
  EXPECT_EQ(doubled(words), doubled(wordsOf(reading))) << context;
  return words;
}

}  // namespace lexon_ordinary_text
