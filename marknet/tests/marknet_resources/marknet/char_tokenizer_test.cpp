// The diacritisation model's character tokenizer: reading the vocabulary of
// tokenizer.json, encoding texts, and the shared UTF-8 and point helpers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CharTokenizer.h"
#include "ResourceFixtures.h"

using mkn::CharTokenizer;
using mkn::Encoding;
using mkn::ResourceFileRef;
using Offsets = std::vector<std::pair<int32_t, int32_t>>;
using Ids = std::vector<int64_t>;

namespace {

const char* const kPath = "marknet_resources/dictabert-char-menaked/tokenizer.json";

// A tokenizer.json as the model's tools write it, trimmed to a few entries.
const char* const kTokenizerJson = R"({
  "version": "1.0",
  "added_tokens": [{"id": 0, "content": "[UNK]"}],
  "model": {
    "type": "WordPiece",
    "vocab": {
      "[UNK]": 0, "[CLS]": 1, "[SEP]": 2, "[PAD]": 3, "[MASK]": 4,
      " ": 6,
      "a": 7, "b": 8, "c": 9,
      "\u05d0": 10, "\u05D1": 11,
      "\u05e9": 12,
      "x": 5,
      "ab": 40,
      "\"": 13, "\\": 14, "\t": 15, "\n": 16, "\/": 17,
      "d": 19, "d": 20,
      "e":-7,
      "f": 21,
      "\u05d2":
 18,
      "g": 22
    }
  }
})";

struct LoadedTokenizer {
  marknettest::TempFolder tmp;
  CharTokenizer tokenizer;
  std::string log;
  bool ok = false;

  explicit LoadedTokenizer(const std::string& json) {
    auto archive = marknettest::openArchive(tmp, "res", marknettest::Form::Zip, {{kPath, json}});
    ResourceFileRef file(archive->root, kPath);
    testing::internal::CaptureStderr();
    ok = tokenizer.load(file);
    log = testing::internal::GetCapturedStderr();
  }
};

std::string u8(std::initializer_list<uint32_t> cps) {
  std::string out;
  for (uint32_t c : cps) mkn::appendUtf8(c, out);
  return out;
}

}  // namespace

TEST(CharTokenizer, ReadsTheVocabularyObjectOnly) {
  LoadedTokenizer t(kTokenizerJson);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.log, "CharTokenizer: loaded 14 vocab entries from " + std::string(kPath) + "\n");
  const std::vector<std::pair<uint32_t, int32_t>> expected = {
      {' ', 6}, {'a', 7}, {'b', 8}, {'c', 9}, {0x05D0, 10}, {0x05D1, 11}, {0x05E9, 12},
      {'"', 13}, {'\\', 14}, {'\t', 15}, {'\n', 16}, {'/', 17}, {'d', 20}, {'f', 21}};
  for (const auto& [cp, id] : expected) {
    ASSERT_TRUE(t.tokenizer.vocab.count(cp)) << cp;
    EXPECT_EQ(t.tokenizer.vocab.at(cp), id) << cp;
  }
  // ids 0..5, a key of two characters and a negative value are left out; a
  // value on the line after its ':' reads as 0, and reading stops there.
  EXPECT_FALSE(t.tokenizer.vocab.count('x'));
  EXPECT_FALSE(t.tokenizer.vocab.count('e'));
  EXPECT_FALSE(t.tokenizer.vocab.count(0x05D2));
  EXPECT_FALSE(t.tokenizer.vocab.count('g'));
  EXPECT_TRUE(t.tokenizer.lowercase);
}

TEST(CharTokenizer, FilesWithoutAVocabulary) {
  struct Case {
    const char* json;
    const char* log;
  };
  const Case cases[] = {
      {"{\"model\": {\"vocabulary\": {\"a\": 7}}}", "CharTokenizer: 'vocab' not found in "},
      {"vocab", "CharTokenizer: 'vocab' not found in "},
      {"", "CharTokenizer: 'vocab' not found in "},
      {"{\"vocab\": []}", ""},
  };
  for (const auto& c : cases) {
    LoadedTokenizer t(c.json);
    EXPECT_FALSE(t.ok) << c.json;
    const std::string expected = *c.log ? c.log + std::string(kPath) + "\n" : "";
    EXPECT_EQ(t.log, expected) << c.json;
  }

  // A missing file: no line of its own.
  marknettest::TempFolder tmp;
  auto archive = marknettest::openArchive(tmp, "res", marknettest::Form::Folder, {{"other.txt", "x\ty"}});
  ResourceFileRef file(archive->root, kPath);
  CharTokenizer tokenizer;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(tokenizer.load(file));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CharTokenizer, LoadsFromEveryArchiveForm) {
  for (auto form : {marknettest::Form::Folder, marknettest::Form::Zip, marknettest::Form::Memory}) {
    marknettest::TempFolder tmp;
    auto archive = marknettest::openArchive(tmp, "res", form, {{kPath, "{\"vocab\":{\"a\":9}}"}});
    ResourceFileRef file(archive->root, kPath);
    CharTokenizer tokenizer;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(tokenizer.load(file)) << marknettest::formName(form);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tokenizer.vocab.size(), 1u);
  }
}

TEST(CharTokenizer, Encodes) {
  LoadedTokenizer t(kTokenizerJson);
  ASSERT_TRUE(t.ok);
  const std::string emoji = u8({0x1F600, 0x1F601, 0x1F602});
  struct Case {
    std::string text;
    Ids ids;
    Offsets offsets;
  };
  const Case cases[] = {
      {"", {1, 2}, {{0, 0}, {0, 0}}},
      // capitals are looked up in lower case; offsets point at the capitals
      {"ABc", {1, 7, 8, 9, 2}, {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {0, 0}}},
      // three emoji in a row: one token spanning all three
      {"a" + emoji + "b", {1, 7, 0, 8, 2}, {{0, 0}, {0, 1}, {1, 4}, {4, 5}, {0, 0}}},
      // a supported character missing from the file: a token of its own
      {u8({0x20AA, 0x20AA}), {1, 0, 0, 2}, {{0, 0}, {0, 1}, {1, 2}, {0, 0}}},
      // points are removed first; offsets count the text without them
      {u8({0x05E9, 0x05C1, 0x05B8, 0x05D0, 0x05BD, ' ', 0x05D1}), {1, 12, 10, 0, 6, 11, 2},
       {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {0, 0}}},
      // a truncated sequence at the end decodes to U+FFFD: one unknown token
      {"a\xD7", {1, 7, 0, 2}, {{0, 0}, {0, 1}, {1, 2}, {0, 0}}},
      // (the cut lead gives U+FFFD, the two bytes after it decode as U+07D8)
      {"a\xF0\x9F\x98", {1, 7, 0, 2}, {{0, 0}, {0, 1}, {1, 3}, {0, 0}}},
  };
  for (const auto& c : cases) {
    const Encoding e = t.tokenizer.encode(c.text);
    EXPECT_EQ(e.ids, c.ids) << c.text;
    EXPECT_EQ(e.offsets, c.offsets) << c.text;
    EXPECT_EQ(e.typeIds, Ids(c.ids.size(), 0)) << c.text;
    EXPECT_EQ(e.attentionMask, Ids(c.ids.size(), 1)) << c.text;
  }
}

TEST(TextHelpers, DecodeUtf8Leniently) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> cps;
  };
  const Case cases[] = {
      {"", {}},
      {"a\x7F", {'a', 0x7F}},
      {"\xD7\x90\xE2\x82\xAA\xF0\x9F\x98\x80", {0x05D0, 0x20AA, 0x1F600}},
      // cut at the end: U+FFFD, then the next byte
      {"\xE2\x82", {0xFFFD, 0xFFFD}},
      // a non-continuation byte inside: U+FFFD, decoding resumes at that byte
      {"\xD7" "a", {0xFFFD, 'a'}},
      {"\xE2\x82" "b", {0xFFFD, 'b'}},
      // a stray continuation byte is a two-byte lead
      {"\x80\x80", {0x00}},
      {"\xBF\xBF", {0x7FF}},
      // overlong forms and surrogates are not rejected
      {"\xC0\x80", {0x00}},
      {"\xED\xA0\x80", {0xD800}},
  };
  for (const auto& c : cases) EXPECT_EQ(mkn::decodeUtf8(c.bytes), c.cps) << c.bytes;
}

TEST(TextHelpers, AppendUtf8RoundTrips) {
  for (uint32_t cp : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string out;
    mkn::appendUtf8(cp, out);
    EXPECT_EQ(out.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp <= 0xFFFF ? 3u : 4u) << cp;
    EXPECT_EQ(mkn::decodeUtf8(out), std::vector<uint32_t>{cp}) << cp;
  }
}

TEST(TextHelpers, StripPointsKeepsMeteg) {
  std::string all;
  for (uint32_t cp = 0x05B0; cp <= 0x05C7; ++cp) mkn::appendUtf8(cp, all);
  EXPECT_EQ(mkn::stripPoints(u8({0x05D0}) + all + "x"), u8({0x05D0, 0x05BD}) + "x");
  // neighbours of the range stay
  EXPECT_EQ(mkn::stripPoints(u8({0x05AF, 0x05C8, 0x05D0})), u8({0x05AF, 0x05C8, 0x05D0}));
}
