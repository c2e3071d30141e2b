/*
 * Checks how a phoneme string becomes full-context label lines, one for each phone with the pauses
 * included. The vowel list does two jobs on that path: the length of its entries sets the width at
 * which the string is cut into symbols, and its entries supply the vowel field of a line. The
 * string reader is tested first with exact lines, then with odd and random strings. After that the
 * file reader is held against the string reader, and the vowel list itself is read from question
 * text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <random>

#include "HtsConverter.h"

namespace {

const std::vector<std::string> kVowels{"aa", "ih", "ow"};
// With width 2 this cuts into nine phones: pause, hh, aa, ll, ow, ww, ih, tt, pause. The comma
// separates phrases but gets no line of its own.
const char* kWorked = "_ .hhaa#llow , .wwih#tt _";

// The spaces in front and the newline at the end must not shift or add a line, so the input is
// wrapped in both before the exact comparison.
TEST(FullContextLabels, WorkedExampleLines) {
  auto lines = ReadPhonemesAsLabFromString(std::string("  ") + kWorked + "\n", false, kVowels);
  ASSERT_EQ(lines.size(), 9u);
  struct Case { size_t index; std::string expected; };
  const Case cases[] = {
      {0, "x^x-pau+hh=aa@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/"
          "G:x_x/H:x=x^x=x|0/I:x=x/J:4+2-1"},
      {3, "hh^aa-ll+ow=ww@1_2/A:1_0_2/B:0-0-2@2-1&2-1#2-1$0-0!1-1;0-0|ow/C:1+0+2/D:0_0/E:0+2@1+1&0+0#0+0/F:0_2/"
          "G:0_0/H:2=1^0=1|0/I:2=1/J:4+2-1"},
      {7, "ww^ih-tt+pau=x@1_1/A:1_0_2/B:0-0-1@2-1&2-1#2-1$0-0!1-0;0-0|novowel/C:0+0+0/D:0_2/E:0+2@1+1&0+0#0+0/"
          "F:0_0/G:2_1/H:2=1^1=0|0/I:0=0/J:4+2-1"},
      {8, "ih^tt-pau+x=x@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/"
          "G:x_x/H:x=x^x=x|0/I:x=x/J:4+2-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(lines[c.index], c.expected) << "line " << c.index + 1;
  // Centre phones in symbol order.
  const char* centres[] = {"-pau+", "-hh+", "-aa+", "-ll+", "-ow+", "-ww+", "-ih+", "-tt+", "-pau+"};
  // The exact cases cover four lines, so this pass pins the order of all nine.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(centres[i]), std::string::npos) << i;
}

// The last number of the J block is the phrase count when the flag is set, here 2 because of the
// comma, and stays 1 when it is not.
TEST(FullContextLabels, PhraseCountOnlyWhenAsked) {
  for (const std::string& line : ReadPhonemesAsLabFromString(kWorked, true, kVowels))
    EXPECT_EQ(line.substr(line.size() - 8), "/J:4+2-2") << line;
  // The tail compared is eight characters long, which holds as long as each J count has one digit.
  for (const std::string& line : ReadPhonemesAsLabFromString(kWorked, false, kVowels))
    EXPECT_EQ(line.substr(line.size() - 8), "/J:4+2-1") << line;
}

// The third string has two spoken syllables plus the inner pause, which gives 3+3 in the J block.
// Index 3 is that pause, after the opening pause, aa and bb.
TEST(FullContextLabels, EdgeStrings) {
  struct Case { std::string phonemes; std::vector<std::string> vowels; size_t index; std::string expected; };
  const Case cases[] = {
      // The wrapped empty string: two pause lines, one unfitted phrase.
      {"_  _", kVowels, 0,
       "x^x-pau+pau=x@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/"
       "G:0_0/H:1=0^0=0|0/I:0=0/J:0+0-1"},
      {"_  _", kVowels, 1,
       "x^pau-pau+x=x@x_x/A:x_x_x/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:x+x+x/D:0_x/E:0+x@x+x&x+x#x+x/F:0_x/"
       "G:0_0/H:1=0^0=0|0/I:0=0/J:0+0-1"},
      // An interior pause is a syllable and a word of its own. Its B block
      // keeps every field of the layout, "#B8-B9" included.
      {"_ .aabb _ ccdd _", {"aa", "dd"}, 3,
       "aa^bb-pau+cc=dd@x_x/A:1_0_2/B:x-x-x@x-x&x-x#x-x$0-0!x-x;x-x|x/C:0+0+2/D:0_1/E:0+x@2+2&0+x#0+0/F:0_1/"
       "G:0_0/H:3=3^0=0|0/I:0=0/J:3+3-1"},
  };
  for (const Case& c : cases) {
    auto lines = ReadPhonemesAsLabFromString(c.phonemes, false, c.vowels);
    // Stops the test before a short result is read past its end.
    ASSERT_GT(lines.size(), c.index) << c.phonemes;
    EXPECT_EQ(lines[c.index], c.expected) << c.phonemes << " line " << c.index;
  }
  EXPECT_EQ(ReadPhonemesAsLabFromString("_  _", false, kVowels).size(), 2u);
}

// The one-letter vowel sets width 1, so each word is a single symbol and no phrase gets fitted to
// its words. Such phrases report one syllable and zero words.
TEST(FullContextLabels, UnfittedPhrasesWithWidthOne) {
  auto lines = ReadPhonemesAsLabFromString("_ b , a , c _", false, {"a"});
  ASSERT_EQ(lines.size(), 5u);
  const std::string& lead = lines.front();
  EXPECT_EQ(lead.substr(lead.find("/G:")), "/G:0_0/H:1=0^0=2|0/I:1=0/J:3+3-1");
  for (const std::string& line : lines) EXPECT_NE(line.find("/H:1=0^"), std::string::npos) << line;
  EXPECT_NE(lines[2].find("|a/"), std::string::npos) << lines[2];
}

// With no vowel to take a length from, the width falls back to 1: ab becomes two phones, and with
// the two pauses that makes four lines.
TEST(FullContextLabels, NoVowelsMeansWidthOneAndNovowel) {
  auto lines = ReadPhonemesAsLabFromString("_ ab _", false, {});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find("x^pau-a+b=pau@1_2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("|novowel/"), std::string::npos);
  // A string without commas has one phrase.
  EXPECT_NE(lines[1].find("/G:0_0/H:1=1^0=0|0/I:0=0/"), std::string::npos) << lines[1];
}

// Short or malformed strings, the empty one included, must give a result and not an exception,
// because the text may come without its surrounding pauses.
TEST(FullContextLabels, StringsWithoutPausesDoNotBreak) {
  for (const char* s : {"", " ", "a", "aa", ",", "_", "._#,", "ab cd", "a , b"})
    EXPECT_NO_THROW(ReadPhonemesAsLabFromString(s, true, {})) << s;
  // An empty vowel would mean a symbol width of zero, which cannot cut a string, so it is refused
  // even though an empty list is accepted.
  EXPECT_THROW(ReadPhonemesAsLabFromString("_ a _", false, {""}), std::invalid_argument);
}

TEST(FullContextLabels, ArbitraryStringsGiveOneLinePerPhone) {
  // Any mix of phones, pauses and boundaries, wrapped or not: every query
  // stays inside the tables (they check their indices) and each phone symbol
  // gets exactly one line with the full layout.
  std::mt19937 rng(7);
  // Holds one vowel letter, one consonant, both pause symbols and the boundaries. The fixed seed
  // above makes a failing string come back on the next run.
  const std::string alphabet = "ab_;, .#";
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    // Lengths run from 0 to 23, so empty strings are drawn too.
    const size_t length = rng() % 24;
    for (size_t i = 0; i < length; ++i) s += alphabet[rng() % alphabet.size()];
    if (round % 2) s = "_ " + s + " _";
    const size_t width = 1 + rng() % 3;
    const std::vector<std::string> vowels{std::string(width, 'a')};
    std::vector<std::string> lines;
    ASSERT_NO_THROW(lines = ReadPhonemesAsLabFromString(s, true, vowels)) << "'" << s << "' width " << width;
    for (const std::string& line : lines) {
      // Ten slashes stand for the ten blocks A to J.
      EXPECT_EQ(std::count(line.begin(), line.end(), '/'), 10) << line;
      // Counts follow a minus sign in several blocks, so a count of -1 would show up as a double
      // minus.
      EXPECT_EQ(line.find("--"), std::string::npos) << "negative count in " << line;
    }
  }
}

TEST(FullContextLabels, PhonemeFileToLabelFile) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that overlap in time out of each other's folder.
  const fs::path dir = fs::path(TALVEX_BINARY_DIR) / "test-home" / ("dnn_labels_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream(dir / "in.txt") << kWorked << "\n";
    std::ofstream(dir / "empty.txt");
  }
  // The first flag asks for the output file, the second for the phrase count. The returned lines
  // must match both the string reader and the written file.
  auto lines = ReadPhonemesAsLab((dir / "in.txt").string(), true, (dir / "out.lab").string(), false, kVowels);
  EXPECT_EQ(lines, ReadPhonemesAsLabFromString(kWorked, false, kVowels));
  std::ifstream written(dir / "out.lab");
  std::string line;
  size_t count = 0;
  while (std::getline(written, line)) EXPECT_EQ(line, lines.at(count++));
  // The loop alone would pass on a file that ends early, so the number of lines read is checked as
  // well.
  EXPECT_EQ(count, 9u);
  // An empty file is an error here, unlike an empty string given to the string reader.
  EXPECT_THROW(ReadPhonemesAsLab((dir / "empty.txt").string(), false, "", false, kVowels), std::runtime_error);
  EXPECT_THROW(ReadPhonemesAsLab((dir / "missing.txt").string(), false, "", false, kVowels), std::runtime_error);
  fs::remove_all(dir);
}

// The first C-Vowel question decides and a later one with the same name is ignored, so zz does not
// appear. Other question names, and text without any question, give an empty list.
TEST(QuestionFileVowels, VowelListFromTheCVowelQuestion) {
  const std::string questions =
      "QS \"C-Stop\" {*-p+*,*-t+*}\n"
      "QS \"C-Vowel\" {*-aa+*,*-ih+*,*-ow+*}\n"
      "QS \"C-Vowel\" {*-zz+*}\n";
  EXPECT_EQ(ReadVowelsFromQuestions(questions), (std::vector<std::string>{"aa", "ih", "ow"}));
  EXPECT_EQ(ReadVowelsFromQuestions("QS \"C-Vowel\" {*-a+*,*-e+*,*-o+*}"), (std::vector<std::string>{"a", "e", "o"}));
  EXPECT_TRUE(ReadVowelsFromQuestions("QS \"L-Vowel\" {a-*}\nCQS \"x\" {(\\d+)}\n").empty());
  EXPECT_TRUE(ReadVowelsFromQuestions("").empty());
  try {
    // The first vowel fixes the length at 2, so i is refused: one list can serve only one symbol
    // width.
    ReadVowelsFromQuestions("QS \"C-Vowel\" {*-aa+*,*-i+*}\n");
    FAIL() << "vowels of two lengths must be refused";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Vowel \"i\" in provided questions file not of length 2 as the vowels before it.");
  }
}

}  // namespace
