// CRF letter-to-sound: item attributes, the label encoding, label splitting
// and whole conversions through models trained here with CRFsuite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>

#include "G2P_CRF.h"
#include "StringUtils.h"
#include "data_utils.h"
#include "lexon_fixtures.h"
#include "talvex_vfs_loader.h"

using lexon::crf::G2P_CRF;
using lexon_fixtures::ScratchDir;

namespace {

// Returns the attribute names in the order they were added, so the comparisons below pin that
// order too. The weights are checked here and do not reach the caller.
std::vector<std::string> names(const CRFSuite::Item& item) {
  std::vector<std::string> out;
  for (const auto& a : item) {
    EXPECT_EQ(a.value, 1.0) << a.attr;
    out.push_back(a.attr);
  }
  return out;
}

std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(G2PCrfFeatures, Attributes) {
  struct Case {
    std::u16string word;
    int i;
    std::vector<std::string> expected;
  };
  // A letter is written as the base64 of its UTF-8 bytes: c is 0x63, which gives "Yw==".
  // Neighbours are listed nearest first, the left side before the right, up to three away or to
  // the edge of the word. At index 0 "begin" stands where the left neighbours would, and at the
  // last index "end" stands for the right ones, so the single letter "a" has both.
  const std::vector<Case> cases = {
      {u"cat", 0, {"bias", "grapheme:Yw==", "begin", "grapheme+1:YQ==", "grapheme+2:dA=="}},
      {u"cat", 1, {"bias", "grapheme:YQ==", "grapheme-1:Yw==", "grapheme+1:dA=="}},
      {u"cat", 2, {"bias", "grapheme:dA==", "grapheme-1:YQ==", "grapheme-2:Yw==", "end"}},
      {u"a", 0, {"bias", "grapheme:YQ==", "begin", "end"}},
      {u"abcdefg", 3,
       {"bias", "grapheme:ZA==", "grapheme-1:Yw==", "grapheme-2:Yg==", "grapheme-3:YQ==", "grapheme+1:ZQ==",
        "grapheme+2:Zg==", "grapheme+3:Zw=="}},
      {u"abcdefg", 0, {"bias", "grapheme:YQ==", "begin", "grapheme+1:Yg==", "grapheme+2:Yw==", "grapheme+3:ZA=="}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(lexon::crf::grapheme2features(c.word, c.i, true, true, 3, 3)), c.expected) << c.i;

  // Flags and window sizes.
  EXPECT_EQ(names(lexon::crf::grapheme2features(u"abc", 0, false, false, 1, 1)),
            (std::vector<std::string>{"bias", "grapheme:YQ==", "grapheme+1:Yg=="}));
  EXPECT_EQ(names(lexon::crf::grapheme2features(u"a", 0, false, false, 3, 3)),
            (std::vector<std::string>{"bias", "grapheme:YQ=="}));
}

TEST(G2PCrfEncoding, EncodeAndDecode) {
  struct Encode {
    std::u16string text;
    std::string expected;
  };
  // The surrogate 0xD83D becomes the bytes ED A0 BD, which read as base64 are "7aC9". Strict UTF-8
  // has no such sequence, so a standard encoder cannot stand in for encode_string(). The bar in
  // "k|s" is encoded like any other character; splitting happens after decoding.
  const std::vector<Encode> encodes = {
      {u"", ""},
      {u"a", "YQ=="},
      {u"\u00e9", "w6k="},
      {u"abc", "YWJj"},
      {u"\u20ac", "4oKs"},
      // Surrogates are encoded one by one in their three-byte form.
      {std::u16string(1, char16_t(0xD83D)), "7aC9"},
      {u"k|s", "a3xz"},
  };
  for (const auto& e : encodes) EXPECT_EQ(lexon::crf::encode_string(e.text), e.expected) << e.expected;

  struct Decode {
    std::string base64;
    std::string expected;  // or the error text
  };
  // The length must be a multiple of 4, and no more than two signs may pad the end. A sign further
  // in is not padding but a wrong character: "YQ==YQ==" holds four, yet two of them are at the
  // end, so the error is about the inner ones. Blanks are not skipped either.
  const std::vector<Decode> decodes = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"w6k=", "\xC3\xA9"},
      {"YWJjZA==", "abcd"},
      {"YQ=", "Invalid base64 encoded data - Size not divisible by 4"},
      {"Y===", "Invalid base64 encoded data - Found more than 2 padding signs"},
      {"Y!==", "Invalid base64 encoded data - Invalid character"},
      {"YQ==YQ==", "Invalid base64 encoded data - Invalid character"},
      {"Y=Q=", "Invalid base64 encoded data - Invalid character"},
      {"YW J", "Invalid base64 encoded data - Invalid character"},
  };
  for (const auto& d : decodes) {
    std::string got;
    try {
      got = lexon::crf::decode_string(d.base64);
    } catch (const std::runtime_error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, d.expected) << d.base64;
  }
}

TEST(G2PCrfEncoding, SplitLabels) {
  struct Case {
    std::string text;
    std::vector<std::u16string> expected;
  };
  // A piece that is exactly "_" stands for a silent letter and is dropped, while "__" and "_x" are
  // kept. Empty pieces survive: "|" gives two and "" gives one.
  const std::vector<Case> cases = {
      {"k|s", {u"k", u"s"}},
      {"_", {}},
      {"a", {u"a"}},
      {"|", {u"", u""}},
      {"k|_", {u"k"}},
      {"", {u""}},
      {"__|_x", {u"__", u"_x"}},
      {"t\u0283|\u00e6", {u"t\u0283", u"\u00e6"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lexon::crf::tiny_utf8_string_split(c.text), c.expected) << c.text;
}

// The model is trained once for the suite and shared by its tests, both as bytes in model_ and as
// a file below dir_. Tests that damage or hand over the bytes work on a copy, since a change to
// *model_ would reach the tests after it.
class G2PCrfModel : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir();
    std::vector<lexon_fixtures::TrainingWord> words;
    for (const auto& w : lexon_fixtures::toyWords()) words.push_back(lexon_fixtures::spell(w));
    // A word with a letter outside the Basic Multilingual Plane: one label per surrogate.
    words.push_back({u"a\U0001D49Ca", {"a", "m", "_", "a"}});
    auto path = dir_->path() / "lexon_resources" / "en_us" / "en_us.crf";
    std::filesystem::create_directories(path.parent_path());
    model_ = new std::string(lexon_fixtures::trainModel(words, path.string()));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    delete model_;
    model_ = nullptr;
  }
  static ScratchDir* dir_;
  static std::string* model_;
};
ScratchDir* G2PCrfModel::dir_ = nullptr;
std::string* G2PCrfModel::model_ = nullptr;

// Reads four bytes with the lowest first, whatever the byte order of the machine. The cast to
// uint8_t matters: a char of 0x80 or more may be negative and would set the upper bits of v.
uint32_t readU32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}
void writeU32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

TEST_F(G2PCrfModel, DamagedModelsAreNotOpened) {
  const std::string& good = *model_;
  const size_t features = readU32(good, 28), labelRefs = readU32(good, 40), attrRefs = readU32(good, 44);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Each change is made to a copy of the good model, so one thing is wrong at a time. Fixed
  // positions lie in the header; the others start from the table offsets read out of it above. The
  // last case goes one step further: it reads where the first attribute's list begins and
  // overwrites the count found there.
  const std::vector<Case> cases = {
      {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }},
      {"cut by one byte", [](std::string& b) { b.pop_back(); }},
      {"wrong magic", [](std::string& b) { b[0] = 'X'; }},
      {"label database past the end", [](std::string& b) { writeU32(b, 32, 0xFFFFFF00u); }},
      {"attribute database past the end", [](std::string& b) { writeU32(b, 36, uint32_t(b.size()) - 8); }},
      {"feature table past the end", [](std::string& b) { writeU32(b, 28, uint32_t(b.size())); }},
      {"feature count too large", [&](std::string& b) { writeU32(b, features + 8, 0x10000000u); }},
      {"feature target out of range", [&](std::string& b) { writeU32(b, features + 12 + 8, 0xFFFFu); }},
      {"label count too large", [](std::string& b) { writeU32(b, 20, 0x00FFFFFFu); }},
      {"label reference past the end", [&](std::string& b) { writeU32(b, labelRefs + 12, 0xFFFFFFF0u); }},
      {"attribute reference list too long",
       [&](std::string& b) { writeU32(b, readU32(b, attrRefs + 12), 0x0FFFFFFFu); }},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    // Creating a converter from a refused model raises nothing; the error comes with the first
    // process() call, so that call is what has to be checked.
    auto g2p = G2P_CRF::create_from_memory(std::move(bytes));
    EXPECT_EQ(errorOf([&] { g2p->process("chat"); }), "The tagger is not opened") << c.what;
  }

  // Single damaged bytes anywhere: each model either opens and converts or
  // is refused; none may crash the process.
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> position(0, good.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int n = 0; n < 400; ++n) {
    std::string bytes = good;
    bytes[position(rng)] = char(value(rng));
    bytes[position(rng)] = char(value(rng));
    auto g2p = G2P_CRF::create_from_memory(std::move(bytes));
    // The result is dropped on purpose: a conversion and an error text are both fine here. What
    // fails the test is a crash or an exception not derived from std::exception.
    errorOf([&] { g2p->process("shine"); });
  }
}

TEST_F(G2PCrfModel, ConvertsItsTrainingWordsBack) {
  auto root = lexon::openArchive(dir_->path().string());
  auto g2p = lexon::createCRFFromVFS(root, "LEXON_RESOURCES/en_us/EN_US.crf");
  for (const auto& w : lexon_fixtures::toyWords())
    EXPECT_EQ(g2p->process(w), lexon_fixtures::spoken(lexon_fixtures::spell(w))) << w;
  EXPECT_EQ(g2p->process(""), "");
  EXPECT_EQ(g2p->process("a\U0001D49Ca"), "ama");

  // The same model from a file path, and the converter keeps no state between words.
  auto fromFile = G2P_CRF::create_from_file((dir_->path() / "lexon_resources/en_us/en_us.crf").string());
  EXPECT_EQ(fromFile->process("shop"), "Sop");
  EXPECT_EQ(fromFile->process("fox"), "foks");
  EXPECT_EQ(fromFile->process("shop"), "Sop");
}

TEST_F(G2PCrfModel, ModelsThatDoNotOpen) {
  for (size_t size : {size_t(0), size_t(48), size_t(200)}) {
    auto g2p = G2P_CRF::create_from_memory(std::string(size, 'x'));
    EXPECT_EQ(errorOf([&] { g2p->process("cat"); }), "The tagger is not opened") << size;
    // The check for an open model comes before the shortcut for an empty word, which on an opened
    // model simply returns "".
    EXPECT_EQ(errorOf([&] { g2p->process(""); }), "The tagger is not opened") << size;
  }
  G2P_CRF empty;
  EXPECT_EQ(errorOf([&] { empty.process("a"); }), "The tagger is not opened");
  auto missing = G2P_CRF::create_from_file((dir_->path() / "none.crf").string());
  EXPECT_EQ(errorOf([&] { missing->process("a"); }), "The tagger is not opened");
}

TEST_F(G2PCrfModel, ModelFileIsHeldToTheModelLimit) {
  namespace ldr = talvex_vfs_loader;
  const std::string path = (dir_->path() / "lexon_resources/en_us/en_us.crf").string();
  const uint64_t size = std::filesystem::file_size(path);
  struct Case {
    uint64_t limit;
    bool opens;
  };
  // The limit is inclusive: a file of exactly that many bytes still opens, and one byte less
  // refuses it.
  const Case cases[] = {{size, true}, {size - 1, false}};
  for (const Case& c : cases) {
    ldr::ReadLimits limits;
    limits.modelBytes = c.limit;
    ldr::setReadLimits(limits);
    testing::internal::CaptureStderr();
    auto g2p = G2P_CRF::create_from_file(path);
    const std::string log = testing::internal::GetCapturedStderr();
    // The limits are shared by the process, so the defaults return before anything else loads a
    // model. The process() call below runs under them already, which shows that the limit acts on
    // loading, not on converting.
    ldr::setReadLimits(ldr::ReadLimits());
    EXPECT_EQ(errorOf([&] { g2p->process("shop"); }), c.opens ? "no error" : "The tagger is not opened") << c.limit;
    EXPECT_EQ(log.find("is larger than " + std::to_string(size - 1) + " bytes") != std::string::npos, !c.opens) << log;
  }
}

TEST_F(G2PCrfModel, LabelThatIsNotBase64) {
  ScratchDir dir;
  std::vector<lexon_fixtures::TrainingWord> words = {{u"ab", {"a", "b"}}};
  std::string bytes = lexon_fixtures::trainModel(words, (dir.path() / "m.crf").string(), 20);
  // Relabel: "YQ==" (a) becomes "YQ=!" of the same length in the model's label table.
  size_t at = bytes.find("YQ==");
  ASSERT_NE(at, std::string::npos);
  // The length stays the same, so the offsets stored in the model still hold and it opens; the
  // error first appears when process() decodes the label. Attribute names such as "grapheme:YQ=="
  // contain the same text, so this relies on the labels coming first in the file.
  bytes[at + 3] = '!';
  auto g2p = G2P_CRF::create_from_memory(std::move(bytes));
  std::string error = errorOf([&] { g2p->process("a"); });
  EXPECT_TRUE(error.rfind("Invalid base64 encoded data", 0) == 0) << error;
}

// The phonemes of letters [from, to) of word through one tagging on a tagger
// of its own, every letter with its attributes in the whole word: what the
// converter did for every word before long words were cut.
std::string taggedOnce(const std::string& model, const std::u16string& word, size_t from, size_t to) {
  CRFSuite::Tagger tagger;
  EXPECT_TRUE(tagger.open(model.data(), model.size()));
  CRFSuite::ItemSequence items;
  // The index runs over the whole word, not the piece, so "begin" and "end" appear at the true
  // edges of the word and letters next to a cut still see their neighbours beyond it.
  for (size_t i = from; i < to; ++i)
    items.push_back(lexon::crf::grapheme2features(word, static_cast<int>(i), true, true, 3, 3));
  tagger.set(items);
  std::u16string phonemes;
  for (const auto& label : tagger.viterbi())
    for (const auto& piece : lexon::crf::tiny_utf8_string_split(lexon::crf::decode_string(label))) phonemes += piece;
  return StringUtils::wstring_to_stringUTF8(phonemes);
}

// Toy words glued together without blanks to about `units` letters, cut to exactly that many.
std::string gluedWords(size_t units, unsigned seed) {
  std::mt19937 rng(seed);
  const auto& words = lexon_fixtures::toyWords();
  std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
  std::string text;
  while (text.size() < units) text += words[pick(rng)];
  text.resize(units);
  return text;
}

TEST_F(G2PCrfModel, WordsUpToTheBoundAreTaggedWhole) {
  const size_t bound = lexon::crf::kMaxTaggedUnits;
  for (size_t units : {size_t(1), size_t(9), size_t(100), bound - 1, bound}) {
    const std::string word = gluedWords(units, static_cast<unsigned>(units));
    // A new converter for each length, so that longest_tagged() speaks of this word alone and not
    // of a longer one before it.
    auto g2p = G2P_CRF::create_from_memory(std::string(*model_));
    const std::u16string wide(word.begin(), word.end());
    EXPECT_EQ(g2p->process(word), taggedOnce(*model_, wide, 0, wide.size())) << units;
    EXPECT_EQ(g2p->longest_tagged(), units);
  }
}

TEST_F(G2PCrfModel, LongerWordsAreTaggedInPiecesOfTheBound) {
  const size_t bound = lexon::crf::kMaxTaggedUnits;
  // Words of different letters, and runs of one word or letter whose
  // pieces repeat.
  auto repeatedTo = [](const std::string& unit, size_t units) {
    std::string text;
    while (text.size() < units) text += unit;
    text.resize(units);
    return text;
  };
  // The lengths cover the ways a word can end: bound + 1 leaves a last piece of one letter, 3 *
  // bound leaves no short piece, and 40 * bound + 17 leaves one of 17.
  const std::vector<std::string> words = {
      gluedWords(bound + 1, 1),          gluedWords(3 * bound, 2),         gluedWords(40 * bound + 17, 3),
      repeatedTo("a", 20 * bound + 5),   repeatedTo("shipfox", 30 * bound), repeatedTo("chase", 12 * bound + 2),
      repeatedTo("he", 8 * bound),
  };
  for (const std::string& word : words) {
    const size_t units = word.size();
    auto g2p = G2P_CRF::create_from_memory(std::string(*model_));
    const std::string got = g2p->process(word);
    EXPECT_EQ(g2p->longest_tagged(), bound) << units;
    // Each piece reads as its letters do inside the whole word: the
    // attributes see across the cuts, only the label sequence restarts.
    const std::u16string wide(word.begin(), word.end());
    std::string expected;
    for (size_t from = 0; from < units; from += bound)
      expected += taggedOnce(*model_, wide, from, std::min(units, from + bound));
    // With both ends given, std::mismatch stops at the end of the shorter text, so differs is
    // never past got.size() and the substr() below cannot throw. The message shows 20 letters from
    // there, where EXPECT_EQ would print both long texts.
    const size_t differs = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
    EXPECT_TRUE(got == expected) << units << " letters: first difference at " << differs << " of " << got.size()
                                 << " / " << expected.size() << ": \"" << got.substr(differs, 20) << "\" for \""
                                 << expected.substr(std::min(differs, expected.size()), 20) << "\"";
  }
  // A piece's cut does not split the letters' context: "sh" across a cut still reads "S".
  std::string word(bound - 1, 'a');
  // The s takes index bound - 1, the last of the first piece, and the h index bound, the first of
  // the second. The final "Sa" therefore comes out of two separate taggings.
  word += "sha";
  auto g2p = G2P_CRF::create_from_memory(std::string(*model_));
  const std::string got = g2p->process(word);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.substr(got.size() - 2), "Sa");
}

}  // namespace
