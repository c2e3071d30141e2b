// Lexicons: the ".lexdict" reader's edge cases, row lexicons, ordered
// combinations and the case-insensitive table.
#include <gtest/gtest.h>

#include <stdexcept>

#include "StringUtils.h"
#include "data_utils.h"
#include "lexon_fixtures.h"
#include "lexicon.h"

using lexon_fixtures::lexdict;
using lexon_fixtures::ScratchDir;

namespace {

// The scratch folder lives only as long as this call, so callers do their lookups after it has
// gone out of scope. An exception from the load passes straight through, which the failing-key
// test relies on.
std::shared_ptr<lexon::BinaryLexicon> loadBytes(const std::string& bytes) {
  ScratchDir dir;
  dir.write("lexon_resources/en/words.lexdict", bytes);
  auto root = lexon::openArchive(dir.path().string());
  return lexon::BinaryLexicon::load(root, "lexon_resources/en/words.lexdict");
}

TEST(BinaryLexicon, Records) {
  struct Lookup {
    std::string word;
    std::optional<std::string> expected;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Lookup> lookups;
  };
  // The header counts one record, yet the appended second one must be read too. The literals are
  // split because "d" is a hex digit and would otherwise join the escape before it; the explicit 7
  // is 1 + 3 + 1 + 2 bytes.
  std::string shortValue = lexdict(1, {{"cat", "k"}});
  shortValue += std::string("\x03" "dog" "\x05" "dO", 7);  // value declared 5 bytes, 2 left
  // The count in the header doesn't limit reading: 0 still gives three records and 0xFFFFFFFF
  // gives one, so the end of the data decides. Byte strings holding zeros need an explicit length,
  // or they would stop at the first zero.
  const std::vector<Case> cases = {
      {"four bytes", std::string("\x05\x00\x00\x00", 4), {{"", std::nullopt}, {"cat", std::nullopt}}},
      {"shorter than a count", std::string("\x01\x00", 2), {{"", std::nullopt}}},
      {"first of a key wins", lexdict(2, {{"read", "rEd"}, {"read", "ri:d"}}), {{"read", "rEd"}}},
      {"count 0 still reads every record", lexdict(0, {{"a", "1"}, {"b", "2"}, {"c", "3"}}),
       {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"count larger than the file", lexdict(0xFFFFFFFFu, {{"a", "1"}}), {{"a", "1"}}},
      {"short last value kept", shortValue, {{"cat", "k"}, {"dog", "dO"}}},
      {"empty key and value", lexdict(2, {{"", "nothing"}, {"x", ""}}), {{"", "nothing"}, {"x", ""}}},
      {"case kept", lexdict(1, {{"cat", "k{t"}}), {{"cat", "k{t"}, {"Cat", std::nullopt}, {"CAT", std::nullopt}}},
      {"UTF-8 bytes", lexdict(1, {{"naïve", "nai:v"}}), {{"naïve", "nai:v"}, {"naive", std::nullopt}}},
  };
  for (const auto& c : cases) {
    auto lexicon = loadBytes(c.bytes);
    // The optional keeps an empty value apart from a missing key: "x" must give "", not nullopt.
    for (const auto& l : c.lookups) EXPECT_EQ(lexicon->at(l.word), l.expected) << c.what << ": " << l.word;
  }
}

TEST(BinaryLexicon, KeyRunningToTheEndFails) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A short value is kept, but a record that ends before its value's length is an error: 9 key
  // bytes declared with 3 left, 3 declared with exactly 3 left, or an empty key with nothing after
  // it.
  const std::vector<Case> cases = {
      {"key cut short", lexdict(1, {{"a", "1"}}) + std::string("\x09" "abc", 4)},
      {"key ends exactly at the end", lexdict(1, {{"a", "1"}}) + std::string("\x03" "abc", 4)},
      {"length byte alone", lexdict(1, {{"a", "1"}}) + std::string("\x00", 1)},
  };
  for (const auto& c : cases) EXPECT_THROW(loadBytes(c.bytes), std::out_of_range) << c.what;
}

TEST(BinaryLexicon, MissingFile) {
  ScratchDir dir;
  auto root = lexon::openArchive(dir.path().string());
  try {
    lexon::BinaryLexicon::load(root, "lexon_resources/en/none.lexdict");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "file doesn't exist: |lexon_resources/en/none.lexdict|");
  }
}

TEST(VectorAndCombinedLexicon, LookupOrder) {
  // Covers an empty row, a single column and a third column that is ignored. Unlike the binary
  // reader, a repeated key takes its last value.
  auto letters = lexon::VectorLexicon::load({{"a", "eI"}, {}, {"b"}, {"a", "{", "extra"}, {"c", "si:"}});
  EXPECT_EQ(letters->at("a"), "{");  // the later row wins
  EXPECT_EQ(letters->at("b"), std::nullopt);  // rows of one column are skipped
  EXPECT_EQ(letters->at(""), std::nullopt);
  EXPECT_EQ(letters->at("c"), "si:");

  lexon::CombinedLexicon combined;
  EXPECT_EQ(combined.at("a"), std::nullopt);
  // Order of insertion is priority: both lexicons hold "a" and the first one answers, while "c"
  // falls through to the second.
  combined.lexicons.push_back(lexon::VectorLexicon::load({{"a", "first"}}));
  combined.lexicons.push_back(letters);
  EXPECT_EQ(combined.at("a"), "first");
  EXPECT_EQ(combined.at("c"), "si:");
  EXPECT_EQ(combined.at("zz"), std::nullopt);

  // A lexicon used through the interface, as the text type asks it.
  std::shared_ptr<lexon::ILexicon> asInterface = letters;
  EXPECT_TRUE(lexon::SuperStringU32("c").in(asInterface));
  EXPECT_FALSE(lexon::SuperStringU32("C").in(asInterface));
}

TEST(CaseInsensitiveDict, LowerCasesPerCodePoint) {
  using lexon::SuperStringU32;
  // Four entries leave three keys: the two spellings of "äpfel" fold together and the later value
  // stays, but "ß" isn't expanded to "ss", so "straße" and "strasse" remain apart.
  lexon::CaseInsensitiveDict<SuperStringU32> dict{
      {"Straße", "first"}, {"STRASSE", "second"}, {"ÄPFEL", "apples"}, {"äpfel", "later apples"}};
  EXPECT_EQ(dict.size(), 3u);
  struct Case {
    SuperStringU32 key;
    SuperStringU32 expected;
  };
  const std::vector<Case> cases = {
      {"STRAßE", "first"}, {"strasse", "second"}, {"Äpfel", "later apples"}, {"Strase", "none"}};
  for (const auto& c : cases)
    EXPECT_EQ(lexon::map_get_default(dict, c.key, "none"), c.expected) << StringUtils::u32_to_u8(c.key);
}

TEST(KeyNotFound, Message) {
  try {
    throw lexon::key_not_found_exception();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "key not found");
  }
}

}  // namespace
