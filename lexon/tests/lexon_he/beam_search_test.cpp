// The bounded heap and the beam search over tag sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "G2P/CBeamSearch.h"

using namespace lexon::he_il;
using Strings = std::vector<std::u16string>;

namespace {

CSequence scored(double score, const std::u16string& tag = u"") {
  CSequence s;
  s.score = score;
  if (!tag.empty()) s.tags = {tag};
  return s;
}

// With correction constant 1 and no correction, an outcome's probability is
// the softmax of the weights its active predicates give it.
struct Weight {
  std::u16string predicate;
  std::vector<int32_t> outcomes;
  std::vector<double> weights;
};

std::unique_ptr<CMaxEntModel> makeModel(const Strings& outcomes, const std::vector<Weight>& weights) {
  auto m = std::make_unique<CMaxEntModel>();
  m->outcomeNames = outcomes;
  m->numberOfOutcomes = static_cast<int32_t>(outcomes.size());
  for (const Weight& w : weights) {
    m->predicateIndex.emplace(w.predicate, static_cast<int32_t>(m->contexts.size()));
    m->contexts.emplace_back(w.weights, w.outcomes);
  }
  m->correctionConstant = 1.0;
  m->constantInverse = 1.0;
  m->prior = std::make_unique<UniformPrior>(m->numberOfOutcomes);
  return m;
}

}  // namespace

TEST(ListHeap, KeepsTheBestFirstWithASoftCapacity) {
  CListHeap<CSequence> heap(2);
  EXPECT_THROW(heap.extract(), std::runtime_error);
  heap.add(scored(-1.0, u"a"));
  heap.add(scored(-3.0, u"b"));  // worse than the worst so far, heap not full: kept
  heap.add(scored(-5.0, u"c"));  // worse again, heap full: dropped
  heap.add(scored(-0.5, u"d"));  // better: kept past the capacity
  heap.add(scored(-3.0, u"e"));  // equal to the worst: kept
  EXPECT_EQ(heap.size(), 4u);
  Strings order;
  while (!heap.empty()) order.push_back(heap.extract().tags[0]);
  EXPECT_EQ(order, (Strings{u"d", u"a", u"e", u"b"}));  // e, moved to the root, stays above the equal b

  // Equal scores: an inserted element stays below an equal parent, and a
  // sinking root prefers the left child.
  CListHeap<CSequence> ties(10);
  for (const char16_t* tag : {u"1", u"2", u"3", u"4"}) ties.add(scored(-1.0, tag));
  order.clear();
  while (!ties.empty()) order.push_back(ties.extract().tags[0]);
  EXPECT_EQ(order, (Strings{u"1", u"4", u"3", u"2"}));

  ties.add(scored(-1.0));
  ties.clear();
  EXPECT_TRUE(ties.empty());
  ties.add(scored(-9.0));  // no worst element after emptying: accepted
  EXPECT_EQ(ties.size(), 1u);
}

TEST(BeamSearch, FindsTheBestSequenceAGreedyTaggerMisses) {
  // Word "a" slightly prefers N over V; after V the next word is surely V,
  // after N it is anyone's guess. The best pair is V V.
  const auto model = makeModel({u"N", u"V", u"A"}, {{u"w=a", {0, 1}, {1.0, 0.9}}, {u"t=V", {1}, {5.0}}});
  CMaxEntPosTagger tagger(model.get());
  const std::vector<CSequence> best = tagger.BeamSearch().bestSequences(2, {u"a", u"b"}, -100000.0);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].tags, (Strings{u"V", u"V"}));
  EXPECT_NEAR(best[0].score, -0.9343618718320387, 1e-12);
  EXPECT_NEAR(best[0].probabilities[1], 0.986703291042268, 1e-12);
  EXPECT_EQ(best[1].tags[0], u"N");
  EXPECT_NEAR(best[1].score, -1.9195882587786999, 1e-12);
  EXPECT_EQ(tagger.BeamSearch().Probabilities().size(), 3u);
}

TEST(BeamSearch, ThresholdKeepsTiesAndDropsImpossibleTags) {
  // One word, four outcomes, weights chosen so that the probabilities are in
  // the given proportions.
  struct Case {
    std::vector<double> probabilities;
    size_t candidates;
  };
  const Case cases[] = {
      {{0.1, 0.3, 0.3, 0.3}, 3},
      {{0.3, 0.3, 0.3, 0.1}, 3},
      {{0.2, 0.2, 0.2, 0.4}, 4},
      {{0.1, 0.2, 0.3, 0.4}, 3},
  };
  for (const Case& c : cases) {
    std::vector<double> logs;
    for (double p : c.probabilities) logs.push_back(std::log(p));
    const auto model = makeModel({u"A", u"B", u"C", u"D"}, {{u"default", {0, 1, 2, 3}, logs}});
    CMaxEntPosTagger tagger(model.get());
    const std::vector<CSequence> all = tagger.BeamSearch().bestSequences(10, {u"w"}, -100000.0);
    EXPECT_EQ(all.size(), c.candidates);
    for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].score, all[i].score);
  }

  // A tag of probability 0 scores minus infinity and is never added; when no
  // tag survives the minimum, nothing is expanded further.
  const auto zero = makeModel({u"A", u"B"}, {{u"w=z", {1}, {-INFINITY}}});
  CMaxEntPosTagger zeroTagger(zero.get());
  const std::vector<CSequence> onlyA = zeroTagger.BeamSearch().bestSequences(5, {u"z"}, -100000.0);
  ASSERT_EQ(onlyA.size(), 1u);
  EXPECT_EQ(onlyA[0].tags, Strings{u"A"});
  EXPECT_TRUE(zeroTagger.BeamSearch().bestSequences(5, {u"y", u"y"}, 0.0).empty());
}

TEST(BeamSearch, EdgeCounts) {
  const auto model = makeModel({u"N", u"V"}, {});
  CMaxEntPosTagger tagger(model.get());
  const std::vector<CSequence> none = tagger.BeamSearch().bestSequences(1, {}, -100000.0);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].score, 0.0);
  EXPECT_TRUE(none[0].tags.empty());
  EXPECT_TRUE(tagger.BeamSearch().bestSequences(0, {}, -100000.0).empty());
  EXPECT_THROW(tagger.BeamSearch().bestSequences(-1, {u"a"}, -100000.0), std::length_error);
  const CPosContextFeatures generator;
  EXPECT_THROW(CBeamSearch(3, &generator, nullptr), std::invalid_argument);
  // Two outcomes, beam 3: both are candidates for every sequence, and the
  // beam holds at most three (or ties past it) at the end.
  const std::vector<CSequence> three = tagger.BeamSearch().bestSequences(10, {u"a", u"b", u"c"}, -100000.0);
  EXPECT_GE(three.size(), 3u);
  for (const CSequence& s : three) {
    EXPECT_EQ(s.tags.size(), 3u);
    EXPECT_NEAR(s.score, 3 * std::log(0.5), 1e-12);
  }
}
