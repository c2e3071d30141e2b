// English part-of-speech tagger: normalisation, feature keys, prediction
// ties, the tag dictionary and loading the three files.
#include <gtest/gtest.h>

#include <stdexcept>

#include "data_utils.h"
#include "lexon_fixtures.h"
#include "pos_tagger.h"

using lexon::FeatureBag;
using lexon::PosTagger;
using lexon_fixtures::FeatureWeights;
using lexon_fixtures::ScratchDir;

namespace {

struct LoadedTagger {
  ScratchDir dir;
  PosTagger tagger;

  LoadedTagger(const std::vector<FeatureWeights>& weights, const std::string& tagdict, const std::string& classes,
               const std::string& folder = "lexon_resources/en_us/pos") {
    dir.write(folder + "/pos_tagger_weight.txt.bin", lexon_fixtures::taggerWeights(weights));
    dir.write(folder + "/pos_tagger_tagdict.txt", tagdict);
    dir.write(folder + "/pos_tagger_classes.txt", classes);
    auto root = lexon::openArchive(dir.path().string());
    tagger.load(root, folder);
  }
};

TEST(PosTagger, Normalize) {
  struct Case {
    std::string word;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"well-known", "!HYPHEN"}, {"-ly", "-ly"},        {"1999", "!YEAR"},   {"19999", "!DIGITS"},
      {"12", "!DIGITS"},         {"4th", "!DIGITS"},    {"Apple", "apple"},  {"\u0661\u0669\u0669\u0669", "!YEAR"},
      {"ÉCOLE", "école"},        {"1-2", "!HYPHEN"},    {"", ""},            {"ab12", "ab12"},
  };
  for (const auto& c : cases) EXPECT_EQ(PosTagger::normalize(c.word), c.expected) << c.word;
  EXPECT_THROW(PosTagger::normalize("a\xC3"
                                    "b"),
               std::range_error);
}

TEST(PosTagger, FeatureKeysInOrder) {
  PosTagger tagger;
  const std::vector<std::string> context = {"-START-", "-START2-", "the", "walking", "!digits", "-END-", "-END2-"};
  struct Case {
    int i;
    std::string word;
    std::string prev, prev2;
    std::vector<std::string> keys;  // the fourteen rows, in table order
  };
  const std::vector<Case> cases = {
      {0, "The", "-START-", "-START2-",
       {"bias", "i suffix The", "i pref1 T", "i-1 tag -START-", "i-2 tag -START2-",
        "i tag+i-2 tag -START- -START2-", "i word the", "i-1 tag+i word -START- the", "i-1 word -START2-",
        "i-1 suffix T2-", "i-2 word -START-", "i+1 word walking", "i+1 suffix ing", "i+2 word !digits"}},
      {2, "12", "VBG", "DT",
       {"bias", "i suffix 12", "i pref1 1", "i-1 tag VBG", "i-2 tag DT", "i tag+i-2 tag VBG DT",
        "i word !digits", "i-1 tag+i word VBG !digits", "i-1 word walking", "i-1 suffix ing", "i-2 word the",
        "i+1 word -END-", "i+1 suffix ND-", "i+2 word -END2-"}},
  };
  for (const auto& c : cases) {
    FeatureBag bag = tagger._get_features(c.i, c.word, context, c.prev, c.prev2);
    FeatureBag expected;
    for (const auto& key : c.keys) ++expected[key];
    EXPECT_EQ(bag, expected) << "position " << c.i;
    EXPECT_EQ(bag.size(), 14u);
  }
  // Suffixes are the last three bytes: a two-byte letter may be split.
  auto bag = tagger._get_features(0, "café", {"-START-", "-START2-", "café", "-END-", "-END2-"}, "a", "b");
  EXPECT_EQ(bag.count("i suffix f\xC3\xA9"), 1u);
  EXPECT_EQ(bag.count("i pref1 c"), 1u);
  bag = tagger._get_features(0, "at", {"-START-", "-START2-", "at", "-END-", "-END2-"}, "a", "a");
  EXPECT_EQ(bag.count("i suffix at"), 1u);
}

TEST(PosTagger, PredictScoresAndTies) {
  lexon::PerceptronModel model;
  model.classes = {"DT", "NN", "VB"};
  model.weights["bias"] = {{"NN", 1.0f}, {"VB", 0.5f}};
  model.weights["i word run"] = {{"VB", 0.75f}, {"XX", 100.0f}};
  model.weights["i word tie"] = {{"DT", 0.5f}, {"VB", -0.5f}};
  struct Case {
    FeatureBag bag;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"bias", 1}}, "NN"},
      {{{"bias", 1}, {"i word run", 1}}, "VB"},  // 1.25 beats 1.0; XX is not a class
      {{{"bias", 1}, {"i word tie", 1}}, "NN"},
      {{{"bias", 2}, {"i word tie", 2}}, "NN"},
      {{{"bias", 0}, {"i word run", 1}}, "VB"},  // a zero count adds nothing
      {{{"unknown", 1}}, "VB"},                  // every score 0: the greatest tag
      {{}, "VB"},
      {{{"i word tie", 1}}, "DT"},
      {{{"bias", 1}, {"i word run", 1}, {"i word tie", 1}}, "NN"},  // NN 1.0 vs VB 0.75: NN
  };
  for (const auto& c : cases) EXPECT_EQ(model.predict(c.bag), c.expected);

  model.weights["i word eq"] = {{"DT", 2.0f}, {"NN", 2.0f}};
  EXPECT_EQ(model.predict({{"i word eq", 1}}), "NN");  // equal best scores: the later tag

  lexon::PerceptronModel empty;
  EXPECT_THROW(empty.predict({{"bias", 1}}), std::runtime_error);
}

TEST(PosTagger, TagsSentences) {
  // Weights: nouns by default, "-START-" context makes determiners, a VB
  // before favours NN, the tag of the previous word steers the next.
  LoadedTagger t({{"bias", {{"NN", 1.0f}}},
                  {"i word the", {{"DT", 5.0f}}},
                  {"i-1 tag DT", {{"JJ", 0.5f}, {"NN", 1.0f}}},
                  {"i word runs", {{"VBZ", 3.0f}}},
                  {"i-1 tag MD", {{"VB", 4.0f}}},
                  {"i suffix \xAFve", {{"JJ", 9.0f}}},
                  {"bias", {{"NN", 1.5f}}}},  // listed twice: merged, later weight wins
                 "can\tMD\nempty\t\nshort\n", "NN\nDT\nJJ\nVBZ\nVB\nMD\n", "lexon_resources/en_us/pos/");
  const PosTagger& tagger = t.tagger;
  EXPECT_FLOAT_EQ(tagger.model.weights.at("bias").at("NN"), 1.5f);
  EXPECT_EQ(tagger.model.classes, tagger.classes);
  EXPECT_EQ(tagger.classes.size(), 6u);

  using Tagged = std::vector<std::tuple<std::string, std::string>>;
  struct Case {
    std::vector<std::string> words;
    Tagged expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"The", "dog", "runs"}, {{"The", "DT"}, {"dog", "NN"}, {"runs", "VBZ"}}},
      // The dictionary tag wins over the model and becomes prev for the next word.
      {{"can", "walk"}, {{"can", "MD"}, {"walk", "VB"}}},
      // An empty dictionary entry falls back to the model.
      {{"empty"}, {{"empty", "NN"}}},
      // A suffix that starts inside a character is looked up as its bytes.
      {{"naïve"}, {{"naïve", "JJ"}}},
      {{"naïve", "x"}, {{"naïve", "JJ"}, {"x", "NN"}}},
      // An empty word is tagged too.
      {{"", "The"}, {{"", "NN"}, {"The", "DT"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(tagger.tag(c.words), c.expected);
}

TEST(PosTagger, LoadErrors) {
  ScratchDir dir;
  dir.write("pos/pos_tagger_weight.txt.bin", lexon_fixtures::taggerWeights({{"bias", {{"NN", 1.0f}}}}));
  dir.write("pos/pos_tagger_tagdict.txt", "a\tDT\n");
  auto root = lexon::openArchive(dir.path().string());
  PosTagger tagger;
  try {
    tagger.load(root, "pos");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "file doesn't exist: |pos/pos_tagger_classes.txt|");
  }

  std::string whole = lexon_fixtures::taggerWeights({{"bias", {{"NN", 1.0f}}}, {"i word a", {{"DT", 2.0f}}}});
  for (size_t cut : {size_t(0), size_t(3), size_t(9), whole.size() - 1}) {
    ScratchDir d;
    d.write("pos/pos_tagger_weight.txt.bin", whole.substr(0, cut));
    d.write("pos/pos_tagger_tagdict.txt", "");
    d.write("pos/pos_tagger_classes.txt", "NN\n");
    auto r = lexon::openArchive(d.path().string());
    PosTagger truncated;
    EXPECT_THROW(truncated.load(r, "pos"), std::out_of_range) << "cut at " << cut;
  }

  // A huge feature count with little data neither allocates for it nor reads past the end.
  ScratchDir d;
  std::string lying = whole;
  lying[3] = '\x7F';
  d.write("pos/pos_tagger_weight.txt.bin", lying);
  d.write("pos/pos_tagger_tagdict.txt", "");
  d.write("pos/pos_tagger_classes.txt", "NN\n");
  auto r = lexon::openArchive(d.path().string());
  PosTagger lied;
  EXPECT_THROW(lied.load(r, "pos"), std::out_of_range);
}

}  // namespace
