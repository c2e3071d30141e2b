// Decision nodes, leaves and the tree walk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "G2P/BigEndianReader.h"
#include "G2P/CCART.h"
#include "G2P/CCartFileReader.h"
#include "he_fixtures.h"

using namespace lexon::he_il;
using namespace he_fixtures;

namespace {

// Byte features 0 ("letter", 3 values) and 1 ("predicted-string", 130
// values), short feature 2 ("stress", 3 values), continuous feature 3.
CFeatureDefinition definition() {
  // The definition is written to bytes and read back, since it is built from a reader. The 130
  // predicted strings give codes above 127, the largest value of a signed byte, which a later test
  // needs.
  FeatureDefinitionSpec spec;
  ValuedFeature predicted{"predicted-string", {}};
  for (int i = 0; i < 130; ++i) predicted.values.push_back("|p" + std::to_string(i) + "|");
  spec.byteFeatures = {{"letter", {"null", "a", "b"}}, predicted};
  spec.shortFeatures = {{"stress", {"0", "1", "2"}}};
  spec.continuousFeatures = {{"position", "linear"}};
  BigEndianWriter out;
  spec.write(out);
  BigEndianReader in(reinterpret_cast<const unsigned char*>(out.bytes.data()), out.bytes.size());
  return CFeatureDefinition(in);
}

// Nothing here checks a code against the definition, so tests can pass letters such as 3 or 200
// that have no value. The predicted-string code is always 0.
CFeatureVector vectorOf(uint8_t letter, int16_t stress, float position) {
  return CFeatureVector({letter, 0}, {stress}, {position}, 0);
}

}  // namespace

TEST(DecisionNodes, EachKindAnswersItsQuestion) {
  const CFeatureDefinition d = definition();
  CIdListLeaf a({1}), b({2}), c({3});
  // The second argument is what the node compares with: code 2, value -1 or threshold 0.5. For the
  // two branch nodes it is the number of daughters.
  CByteYesNoNode byteYesNo(0, 2, d);
  CShortYesNoNode shortYesNo(2, -1, d);
  CFloatYesNoNode floatYesNo(3, 0.5f, d);
  CByteBranchNode byteBranch(0, 3, d);
  CShortBranchNode shortBranch(2, 3, d);
  // The first daughter added is the "yes" answer and the second the "no". The same leaves hang
  // under all five nodes, which works because the nodes do not own them and the checks compare
  // addresses only.
  for (CQuestionNode* yesNo : {static_cast<CQuestionNode*>(&byteYesNo), static_cast<CQuestionNode*>(&shortYesNo),
                               static_cast<CQuestionNode*>(&floatYesNo)}) {
    yesNo->AddDaughter(&a);
    yesNo->AddDaughter(&b);
  }
  for (CQuestionNode* branch : {static_cast<CQuestionNode*>(&byteBranch), static_cast<CQuestionNode*>(&shortBranch)}) {
    branch->AddDaughter(&a);
    branch->AddDaughter(&b);
    branch->AddDaughter(&c);
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const CQuestionNode& node;
    CFeatureVector vector;
    const CNode* expected;
  };
  // Not-a-number goes to the "yes" daughter although it is not below 0.5, so the node must send
  // only values of at least 0.5 to "no". Asking "is it below" instead would change that row. Code
  // 200 would be -56 as a signed byte, and must be treated as a place beyond the last daughter.
  const Case cases[] = {
      {"byte equal", byteYesNo, vectorOf(2, 0, 0), &a},
      {"byte differs", byteYesNo, vectorOf(1, 0, 0), &b},
      {"short equal", shortYesNo, vectorOf(0, -1, 0), &a},
      {"short differs", shortYesNo, vectorOf(0, 1, 0), &b},
      {"float below", floatYesNo, vectorOf(0, 0, 0.4f), &a},
      {"float equal", floatYesNo, vectorOf(0, 0, 0.5f), &b},
      {"float above", floatYesNo, vectorOf(0, 0, 7.0f), &b},
      {"float not a number", floatYesNo, vectorOf(0, 0, nan), &a},
      {"byte branch 0", byteBranch, vectorOf(0, 0, 0), &a},
      {"byte branch 2", byteBranch, vectorOf(2, 0, 0), &c},
      {"byte branch beyond its daughters", byteBranch, vectorOf(3, 0, 0), nullptr},
      {"byte branch code 200 is no negative place", byteBranch, vectorOf(200, 0, 0), nullptr},
      {"short branch 1", shortBranch, vectorOf(0, 1, 0), &b},
      {"short branch negative", shortBranch, vectorOf(0, -2, 0), nullptr},
  };
  for (const Case& t : cases) EXPECT_EQ(t.node.GetNextNode(t.vector), t.expected) << t.what;

  // A vector without the feature a node asks about is refused, not read past.
  const CFeatureVector lettersOnly({1}, {}, {}, 0);
  EXPECT_THROW(shortYesNo.GetNextNode(lettersOnly), std::runtime_error);
  EXPECT_THROW(floatYesNo.GetNextNode(lettersOnly), std::runtime_error);
  // This vector has a single byte, which is feature 0, so even a byte question is refused when it
  // asks for feature 1.
  EXPECT_THROW(CByteYesNoNode(1, 0, d).GetNextNode(lettersOnly), std::runtime_error);
}

TEST(DecisionNodes, PredictedFeatureName) { EXPECT_EQ(PREDICTED_STRING_FEATURENAME, "predicted-string"); }

TEST(DecisionNodes, DaughtersFillInOrderAndDataIsCounted) {
  const CFeatureDefinition d = definition();
  CIdListLeaf two({1, 2});
  CIdScoreListLeaf three({1, 2, 3}, {0.1f, 0.2f, 0.3f});
  CTextScoreLeaf none({}, {});
  CScoreLeaf score(0.5f, 0.25f);
  EXPECT_EQ(score.GetNumberOfData(), 1);
  EXPECT_EQ(three.GetNumberOfData(), 3);
  EXPECT_EQ(none.GetNumberOfData(), 0);

  CByteYesNoNode node(0, 1, d);
  EXPECT_EQ(node.GetFeatureName(), "letter");
  node.AddDaughter(&two);
  node.AddDaughter(&three);
  // Adding daughters does not touch the count; it stays 0 until CountData runs.
  EXPECT_EQ(node.GetNumberOfData(), 0);
  EXPECT_EQ(two.GetMother(), &node);
  EXPECT_EQ(three.GetPositionInMother(), 1);
  try {
    node.AddDaughter(&score);
    ADD_FAILURE() << "a third daughter was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can not add daughter");
  }
  // A refused daughter must be left as it was, without a link to the node that turned it away.
  EXPECT_EQ(score.GetMother(), nullptr);
  node.CountData();
  EXPECT_EQ(node.GetNumberOfData(), 5);

  CByteBranchNode top(0, 3, d);
  CByteYesNoNode empty(0, 1, d);
  // A null daughter still takes up a place, so the ones after it keep their position. It adds
  // nothing to the count.
  empty.AddDaughter(nullptr);
  empty.AddDaughter(nullptr);
  top.AddDaughter(&node);
  top.AddDaughter(nullptr);
  top.AddDaughter(&score);
  top.CountData();
  // 5 from the node, 0 from the missing daughter and 1 from the score leaf, which counts as one
  // datum whatever its two numbers are.
  EXPECT_EQ(top.GetNumberOfData(), 6);
  empty.CountData();
  EXPECT_EQ(empty.GetNumberOfData(), 0);
  EXPECT_THROW(CByteBranchNode(0, -1, d), std::length_error);
}

TEST(DecisionNodes, MostProbableValueIsTheFirstStrictlyBest) {
  struct Case {
    std::vector<int32_t> ids;
    std::vector<float> probabilities;
    int32_t expected;
  };
  // The search starts from id 0 with probability 0 and moves only to a strictly larger one. So 9
  // wins over the later 4 with the same 0.5, and a list without a positive probability gives 0.
  const Case cases[] = {
      {{7, 9, 4}, {0.2f, 0.5f, 0.5f}, 9},
      {{7, 9}, {0.0f, 0.0f}, 0},
      {{}, {}, 0},
      {{3, 5}, {-1.0f, 0.1f}, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(CIdScoreListLeaf(c.ids, c.probabilities).MostProbableInt(), c.expected);

  const CFeatureDefinition d = definition();
  EXPECT_EQ(CTextScoreLeaf({5, 127}, {0.1f, 0.6f}).MostProbableString(d, 1), "|p127|");
  // Code 128 read back as a signed byte would be -128: refused.
  EXPECT_THROW(CTextScoreLeaf({128}, {0.6f}).MostProbableString(d, 1), std::out_of_range);
  // Feature 3 is continuous and has no strings to choose from.
  EXPECT_THROW(CTextScoreLeaf({0}, {0.6f}).MostProbableString(d, 3), std::runtime_error);
  EXPECT_THROW(CIdScoreListLeaf({1, 2}, {0.5f}), std::invalid_argument);
}

TEST(TreeWalk, StopsWhereTheTreeSays) {
  // Node 0 asks "letter is a?": yes -> node 1, no -> leaf 0 (2 data).
  // Node 1 branches on stress: 0 -> leaf 1 (3 data), 1 -> none, 2 -> leaf 2 (1 datum).
  CartSpec spec;
  spec.definition.byteFeatures = {{"letter", {"null", "a", "b"}}};
  spec.definition.shortFeatures = {{"stress", {"0", "1", "2"}}};
  // A reference of 0 means no daughter, which is why node 1 has nothing for stress 1.
  spec.nodes = {{0, ByteYesNo, 1, {nodeRef(1), leafRef(0)}}, {1, ShortBranch, 3, {leafRef(1), 0, leafRef(2)}}};
  spec.leaves = {{TextScore, {1, 2}, {0.5f, 0.5f}}, {IdList, {1, 2, 3}, {}}, {TextScore, {0}, {1.0f}}};
  const std::string bytes = spec.write();
  const CCART tree = CCartFileReader::Load(view(bytes));
  const CNode* node0 = tree.GetDecisionNodes()[0];
  const CNode* node1 = tree.GetDecisionNodes()[1];
  const std::vector<CNode*>& leaf = tree.GetLeaves();
  ASSERT_EQ(node0->GetNumberOfData(), 6);
  // 3 from leaf 1, none from the gap and 1 from leaf 2. The root adds the 2 of leaf 0 to these 4.
  ASSERT_EQ(node1->GetNumberOfData(), 4);

  struct Case {
    const char* what;
    uint8_t letter;
    int16_t stress;
    int32_t minimum;
    const CNode* expected;
  };
  // A walk that ends on too few data goes back to the mother. With letter 1, stress 2 and minimum
  // 3 it passes the root (6) and node 1 (4), finds leaf 2 with only 1, and answers node 1. The
  // root has no mother, so it is the answer even when it is below the minimum itself.
  const Case cases[] = {
      {"down to a leaf", 2, 0, 0, leaf[0]},
      {"through two levels", 1, 0, 0, leaf[1]},
      {"missing daughter stops at its node", 1, 1, 0, node1},
      {"leaf below the minimum gives its mother", 1, 2, 3, node1},
      {"leaf at the minimum is kept", 1, 0, 3, leaf[1]},
      {"node at the minimum stops the walk", 1, 0, 4, node1},
      {"root above every count", 1, 0, 100, node0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree.InterpretToNode(CFeatureVector({c.letter}, {c.stress}, {}, 0), c.minimum), c.expected) << c.what;

  // Only a text score leaf answers a letter-to-sound question.
  EXPECT_NO_THROW(RequireTextScoreLeaf(tree.InterpretToNode(CFeatureVector({2}, {0}, {}, 0), 0)));
  // The three wrong results a walk can give: an inner node where it stopped early, a leaf of
  // another kind, and null from a tree without a root.
  for (const CNode* wrong : {node1, static_cast<const CNode*>(leaf[1]), static_cast<const CNode*>(nullptr)})
    EXPECT_THROW(RequireTextScoreLeaf(wrong), std::runtime_error);

  // A copy shares the nodes and owns none of them.
  {
    const CCART copy(tree);
    EXPECT_EQ(copy.GetRoot(), tree.GetRoot());
    // Only the root pointer is carried over. The copy's own lists stay empty, so it can be walked
    // only while the original tree is alive.
    EXPECT_TRUE(copy.GetDecisionNodes().empty());
    EXPECT_EQ(copy.InterpretToNode(CFeatureVector({1}, {0}, {}, 0), 0), leaf[1]);
  }
  // The copy has been destroyed by now. Had it deleted the nodes, this walk would read freed
  // memory.
  EXPECT_EQ(tree.InterpretToNode(CFeatureVector({1}, {0}, {}, 0), 0), leaf[1]);

  CartSpec single = spec;
  single.nodes.clear();
  const std::string singleBytes = single.write();
  const CCART leafOnly = CCartFileReader::Load(view(singleBytes));
  // A leaf as root asks no question, so even a vector without any features is enough.
  EXPECT_EQ(leafOnly.InterpretToNode(CFeatureVector({}, {}, {}, 0), 0), leafOnly.GetLeaves()[0]);
  const CCART noRoot(nullptr, CFeatureDefinition(), {}, {}, {});
  EXPECT_EQ(noRoot.InterpretToNode(CFeatureVector({}, {}, {}, 0), 0), nullptr);
}
