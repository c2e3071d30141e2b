// The trained letter-to-sound rules: the tree's properties, the letter
// window, the leaf strings, syllables, and the trees it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "G2P/CTreeLts.h"
#include "he_fixtures.h"
#include "he_il_fixture.h"
#include "StringUtils.h"
#include "lexon_fixtures.h"

using namespace lexon::he_il;
using namespace he_fixtures;

namespace {

// A tree over a window of 2 × context + 1 letters whose root asks feature
// `asked` and predicts the value list's strings by letter: "null" -> leaf 0,
// value k -> leaf k.
std::string windowTree(const std::string& properties, int context, int asked,
                       const std::vector<std::string>& letters, const std::vector<std::string>& predicted) {
  CartSpec cart;
  cart.properties = properties;
  for (int j = 0; j <= 2 * context; ++j) cart.definition.byteFeatures.push_back({"l" + std::to_string(j), letters});
  cart.definition.byteFeatures.push_back({"predicted-string", predicted});
  std::vector<int32_t> daughters;
  for (size_t k = 0; k < letters.size(); ++k) {
    cart.leaves.push_back({TextScore, {static_cast<int32_t>(k)}, {1.0f}});
    daughters.push_back(leafRef(static_cast<int32_t>(k)));
  }
  cart.nodes.push_back({asked, ByteBranch, static_cast<uint32_t>(letters.size()), daughters});
  return cart.write();
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

const std::string kAllophones = he_il_fixture::kAllophones;

}  // namespace

TEST(TreeLts, PredictsAndSyllabifiesWithTheGeneratedTree) {
  const std::string tree = he_il_fixture::letterToSoundTree();
  const CTreeLts lts(view(kAllophones), view(tree));
  EXPECT_EQ(lts.Context(), 1);
  EXPECT_TRUE(lts.ConvertsToLowercase());
  struct Case {
    std::string word, phones, syllables;
  };
  const Case cases[] = {
      {"", "", ""},
      {"data", "data1", "d a - ' t a"},         // the final "a" is told apart by the window
      {"DATA", "data1", "d a - ' t a"},         // "lowercase" is on
      {"shalom", "shalom", "' s h a - l o m"},
      {"jay", "dZaj", "' dZ a j"},              // several phones per letter
      {"a'b", "ab", "' a b"},                  // a bare pair of delimiters adds nothing
      {"a7b", "a1b", "' a b"},                  // a letter no feature lists reads as "null"
      {"\xD7\xA9", "", ""},                     // each byte of a UTF-8 letter on its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lts.PredictPronunciation(c.word), c.phones) << c.word;
    EXPECT_EQ(lts.Syllabify(lts.PredictPronunciation(c.word)), c.syllables) << c.word;
  }
}

TEST(TreeLts, ReadsItsTwoPropertiesAndTheWindow) {
  const std::vector<std::string> letters{"null", "a", "b"};
  const std::vector<std::string> predicted{"<>", "<A>", "<B>"};
  // Context 2: a one-letter word sees null, null, the letter, null, null;
  // asking the feature two to the right gives "null" for every letter.
  {
    const std::string tree = windowTree("context=2", 2, 2, letters, predicted);
    const CTreeLts lts(view(kAllophones), view(tree));
    EXPECT_EQ(lts.Context(), 2);
    EXPECT_EQ(lts.PredictPronunciation("a"), "A");
    EXPECT_EQ(lts.PredictPronunciation("ab"), "AB");
    const std::string right = windowTree("context=2", 2, 4, letters, predicted);
    const CTreeLts rightLts(view(kAllophones), view(right));
    EXPECT_EQ(rightLts.PredictPronunciation("a"), "");
    EXPECT_EQ(rightLts.PredictPronunciation("aab"), "B");  // only the first letter has b two places on
  }
  // The root asks feature 0: the letter itself with context 0, its left
  // neighbour with context 1.
  struct Case {
    std::string properties;
    int context;
    bool lowercase;
    std::string predictedForB;
  };
  const Case cases[] = {
      {"lowercase=TRUE", 0, true, "B"},  {"lowercase=True\ncontext=0", 0, true, "B"},
      {"lowercase=yes", 0, false, ""},   {"context= 1x", 1, false, ""},
      {"context=abc", 0, false, ""},     {"other=1", 0, false, ""},
  };
  for (const Case& c : cases) {
    const std::string tree = windowTree(c.properties, 1, 0, letters, predicted);
    const CTreeLts lts(view(kAllophones), view(tree));
    EXPECT_EQ(lts.Context(), c.context) << c.properties;
    EXPECT_EQ(lts.ConvertsToLowercase(), c.lowercase) << c.properties;
    EXPECT_EQ(lts.PredictPronunciation("B"), c.predictedForB) << c.properties;
  }
}

TEST(TreeLts, RefusesBadTreesAndFailsBadPredictions) {
  const std::vector<std::string> letters{"null", "a", "b"};
  {
    const std::string tree = windowTree("", 0, 0, letters, {"<>", "<A>", "<B>"});
    EXPECT_EQ(errorOf([&] { CTreeLts(view(kAllophones), view(tree)); }),
              "Prediction tree does not contain properties");
  }
  {
    CartSpec cart;
    cart.definition.byteFeatures = {{"letter", letters}};
    cart.leaves.push_back({TextScore, {0}, {1.0f}});
    const std::string tree = cart.write();
    EXPECT_EQ(errorOf([&] { CTreeLts(view(kAllophones), view(tree)); }),
              "No int value known for the specified string");
  }
  EXPECT_NE(errorOf([&] { CTreeLts(view("<broken"), view(he_il_fixture::letterToSoundTree())); }), "no error");
  {
    // A one-character leaf value adds nothing; an empty one is an error.
    const std::string tree = windowTree("context=0", 0, 0, letters, {"<>", "x", ""});
    const CTreeLts lts(view(kAllophones), view(tree));
    EXPECT_EQ(lts.PredictPronunciation("a"), "");
    EXPECT_THROW(lts.PredictPronunciation("b"), std::out_of_range);
    EXPECT_EQ(lts.PredictPronunciation("a"), "");  // still usable
  }
  {
    // A window wider than the byte features, and a negative context.
    const std::string wide = windowTree("context=5", 0, 0, letters, {"<>", "<A>", "<B>"});
    const CTreeLts lts(view(kAllophones), view(wide));
    EXPECT_EQ(errorOf([&] { lts.PredictPronunciation("a"); }), "The requested feature is not a byte-valued feature");
    const std::string negative = windowTree("context=-1", 0, 0, letters, {"<>", "<A>", "<B>"});
    const CTreeLts negativeLts(view(kAllophones), view(negative));
    EXPECT_EQ(negativeLts.PredictPronunciation(""), "");
    EXPECT_THROW(negativeLts.PredictPronunciation("a"), std::length_error);
  }
  {
    // A feature that knows neither the letter nor "null".
    const std::string tree = windowTree("context=0", 0, 0, {"a", "b"}, {"<>", "<A>"});
    const CTreeLts lts(view(kAllophones), view(tree));
    EXPECT_EQ(errorOf([&] { lts.PredictPronunciation("c"); }), "No byte value known for the specified string");
  }
  {
    // A walk that ends on a leaf of another kind fails the prediction.
    CartSpec cart;
    cart.properties = "context=0";
    cart.definition.byteFeatures = {{"letter", letters}, {"predicted-string", {"<>"}}};
    cart.leaves.push_back({IdList, {0}, {}});
    const std::string tree = cart.write();
    const CTreeLts lts(view(kAllophones), view(tree));
    EXPECT_THROW(lts.PredictPronunciation("a"), std::runtime_error);
  }
}

TEST(TreeLts, ReadAllTextReadsWholeFiles) {
  lexon_fixtures::ScratchDir dir;
  const std::string path = dir.write("model.lts", std::string("ab\0cd", 5));
  std::string bytes;
  EXPECT_TRUE(ReadAllText(StringUtils::stringUTF8_to_wstring(path), bytes));
  EXPECT_EQ(bytes, std::string("ab\0cd", 5));
  EXPECT_FALSE(ReadAllText(u"/nonexistent/model.lts", bytes));
}
