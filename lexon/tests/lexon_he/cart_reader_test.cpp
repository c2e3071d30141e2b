// The tree file reader: header checks, properties, nodes and leaves, and the
// refusal of files whose kinds, indices or links do not hold together.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "G2P/CCartFileReader.h"
#include "he_fixtures.h"

using namespace lexon::he_il;
using namespace he_fixtures;

namespace {

// Loads the bytes and drops the tree, keeping only the error text, so a table row can expect
// either a message or "no error".
std::string errorOf(const std::string& bytes) {
  try {
    CCartFileReader::Load(view(bytes));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// Letter window of one byte feature, the predicted strings, a short and a
// continuous feature; node 0 asks whether the letter is "a".
CartSpec smallTree() {
  // Feature indices run on through the byte, short and continuous lists: letter is 0,
  // predicted-string 1, stress 2 and position 3. The tests below rely on these places when they
  // change a node's featureIndex.
  CartSpec spec;
  spec.properties = "context=0\nlowercase=true";
  spec.definition.byteFeatures = {{"letter", {"null", "a", "b"}}, {"predicted-string", {"||", "|A|", "|B|"}}};
  spec.definition.shortFeatures = {{"stress", {"0", "1"}}};
  spec.definition.continuousFeatures = {{"position", "linear"}};
  // Node 0 sends "a" to leaf 0 and other letters to node 1. The 3 in node 1 is its number of
  // branches and has to match the three values of "letter". Leaf 2 hangs under node 1 twice, so
  // its data counts twice.
  spec.nodes = {{0, ByteYesNo, 1, {leafRef(0), nodeRef(1)}}, {0, ByteBranch, 3, {leafRef(2), leafRef(2), leafRef(1)}}};
  spec.leaves = {{TextScore, {1}, {1.0f}}, {TextScore, {2}, {0.9f}}, {TextScore, {0}, {0.5f}}};
  return spec;
}

}  // namespace

TEST(CartReader, HeaderIsChecked) {
  struct Case {
    int32_t magic, version, fileType;
    std::string message;
  };
  // Types 0 and 501 fail as a bad header, while 200 is accepted as a header and then refused
  // because the file holds no tree. Each row has one wrong field, so no row depends on the order
  // of the checks.
  const Case cases[] = {
      {0x5952414D, 40, 100, "Ill-formed CART header!"},  // magic bytes reversed
      {0x4D415259, 40, 200, "No CARTs file"},
      {0x4D415259, 41, 100, "Wrong version of the database file"},
      {0x4D415259, 40, 0, "Ill-formed CART header!"},
      {0x4D415259, 40, 501, "Ill-formed CART header!"},
  };
  for (const Case& c : cases) {
    CartSpec spec = smallTree();
    spec.magic = c.magic;
    spec.version = c.version;
    spec.fileType = c.fileType;
    EXPECT_EQ(errorOf(spec.write()), c.message) << c.magic << " " << c.version << " " << c.fileType;
  }
  // One byte short of three 32-bit header values, so the result is a read error and not one of the
  // header messages.
  EXPECT_EQ(errorOf(smallTree().write().substr(0, 11)), "Read Error");
}

TEST(CartReader, PropertiesAreLinesCutAtEqualsSigns) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    std::string text;
    Map expected;
  };
  // A line counts only when cutting it leaves exactly two pieces. Empty pieces vanish, so "a==b"
  // still gives a pair, while "a=b=c", a lone key and a lone "=" are dropped. Spaces stay part of
  // the key and value, a carriage return does not, and the last of two equal keys wins.
  const Case cases[] = {
      {"context=2\r\nlowercase=true", {{"context", "2"}, {"lowercase", "true"}}},
      {"context=2\nlowercase=true\n", {{"context", "2"}, {"lowercase", "true"}}},
      {"a = b", {{"a ", " b"}}},
      {"a==b", {{"a", "b"}}},
      {"a=b=c\njust-a-key\n=\nk=1\nk=2", {{"k", "2"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CartSpec spec = smallTree();
    spec.properties = c.text;
    EXPECT_EQ(CCartFileReader::Load(view(spec.write())).GetProperties(), c.expected) << c.text;
  }
  EXPECT_EQ(Tokenize("==a=b==", "="), (std::vector<std::string>{"a", "b"}));
}

TEST(CartReader, BuildsAndCountsTheTree) {
  const std::string bytes = smallTree().write();
  // The reader takes what the counts in the file ask for and ignores the rest, so extra bytes at
  // the end are no error.
  const CCART tree = CCartFileReader::Load(view(bytes + "trailing bytes are not read"));
  ASSERT_EQ(tree.GetDecisionNodes().size(), 2u);
  ASSERT_EQ(tree.GetLeaves().size(), 3u);
  EXPECT_EQ(tree.GetRoot(), tree.GetDecisionNodes()[0]);
  EXPECT_EQ(tree.GetRoot()->GetNumberOfData(), 4);  // 1 + (1 + 1 + 1)
  EXPECT_EQ(tree.GetDecisionNodes()[1]->GetNumberOfData(), 3);
  // The kind stored in the file decides which node class is built, and the cast checks that
  // choice.
  const auto* root = dynamic_cast<const CByteYesNoNode*>(tree.GetRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetValue(), 1);
  EXPECT_EQ(root->GetFeatureName(), "letter");
  EXPECT_EQ(root->GetDaughters()[0], tree.GetLeaves()[0]);
  EXPECT_EQ(tree.GetLeaves()[0]->GetMother(), root);
  // Node 1 is the second child of node 0, and places count from 0.
  EXPECT_EQ(tree.GetDecisionNodes()[1]->GetPositionInMother(), 1);
  EXPECT_EQ(tree.GetFeatureDefinition().GetNumberOfFeatures(), 4);
}

TEST(CartReader, OneLeafAndNoNodesMakesTheLeafTheRoot) {
  CartSpec spec = smallTree();
  spec.nodes.clear();
  // With no decision nodes nothing links the leaves. The first one becomes the root, and the
  // second is still loaded and owned by the tree although no walk can reach it.
  spec.leaves = {{Score, {}, {0.25f, 0.75f}}, {IdList, {4, 5}, {}}};
  const CCART tree = CCartFileReader::Load(view(spec.write()));
  EXPECT_TRUE(tree.GetDecisionNodes().empty());
  ASSERT_EQ(tree.GetLeaves().size(), 2u);
  EXPECT_EQ(tree.GetRoot(), tree.GetLeaves()[0]);
  EXPECT_EQ(dynamic_cast<const CScoreLeaf&>(*tree.GetRoot()).GetValues(), (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(tree.GetLeaves()[1]->GetNumberOfData(), 2);
}

TEST(CartReader, InconsistentFilesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(CartSpec&)> change;
    std::string message;
  };
  const std::string inconsistent = "Inconsistent cart file";
  // Each row breaks a sound tree in one respect. Kinds 4 and 5 are known leaf kinds with messages
  // of their own, unlike 6 and -1. INT32_MIN is the one reference whose negation does not fit in
  // 32 bits. The last two rows are links that would keep a walk or a count going round for ever.
  const Case cases[] = {
      {"no node at all", [](CartSpec& s) { s.nodes.clear(), s.leaves.clear(); }, inconsistent},
      {"branch count differs from the values", [](CartSpec& s) { s.nodes[1].criterion = 2, s.nodes[1].children.pop_back(); }, inconsistent},
      {"branch on a continuous feature", [](CartSpec& s) { s.nodes[1].featureIndex = 4; },
       "The feature is not a byte-valued or short-valued feature"},
      {"decision kind 5", [](CartSpec& s) { s.nodes[0].kind = 5; }, inconsistent},
      {"decision kind -1", [](CartSpec& s) { s.nodes[0].kind = -1; }, inconsistent},
      {"leaf kind 4", [](CartSpec& s) { s.leaves[2].kind = FeatureVectorLeaf; },
       "Reading feature vector leaf nodes is not yet implemented"},
      {"leaf kind 5", [](CartSpec& s) { s.leaves[2].kind = PdfLeaf; }, "Reading pdf leaf nodes is not yet implemented"},
      {"leaf kind 6", [](CartSpec& s) { s.leaves[2].kind = 6; }, inconsistent},
      {"leaf kind -1", [](CartSpec& s) { s.leaves[2].kind = -1; }, inconsistent},
      {"leaf beyond the last", [](CartSpec& s) { s.nodes[0].children[0] = leafRef(3); }, inconsistent},
      {"node beyond the last", [](CartSpec& s) { s.nodes[0].children[1] = nodeRef(2); }, inconsistent},
      {"lowest reference", [](CartSpec& s) { s.nodes[0].children[1] = INT32_MIN; }, inconsistent},
      {"feature beyond the definition", [](CartSpec& s) { s.nodes[0].featureIndex = 5; }, inconsistent},
      {"negative feature", [](CartSpec& s) { s.nodes[0].featureIndex = -1; }, inconsistent},
      {"byte question on a short feature", [](CartSpec& s) { s.nodes[0].featureIndex = 2; }, inconsistent},
      {"short question on a byte feature", [](CartSpec& s) { s.nodes[0].kind = ShortYesNo; }, inconsistent},
      {"float question on a byte feature", [](CartSpec& s) { s.nodes[0] = floatNode(0, 0.5f, {0, 0}); }, inconsistent},
      {"a node that is its own daughter", [](CartSpec& s) { s.nodes[1].children[0] = nodeRef(1); }, inconsistent},
      {"two nodes in a cycle", [](CartSpec& s) { s.nodes[1].children[2] = nodeRef(0); }, inconsistent},
  };
  for (const Case& c : cases) {
    // A fresh tree for each row, so that one change cannot hide or cause the error of the next.
    CartSpec spec = smallTree();
    c.change(spec);
    EXPECT_EQ(errorOf(spec.write()), c.message) << c.what;
  }
}

TEST(CartReader, ShortFilesAndImpossibleCountsGiveReadError) {
  const std::string full = smallTree().write();
  // Every proper prefix must fail in the same way: a cut at a field boundary may not pass for a
  // smaller tree, nor give a message about its content.
  for (size_t cut = 0; cut < full.size(); ++cut) EXPECT_EQ(errorOf(full.substr(0, cut)), "Read Error") << cut;

  // Counts far beyond the bytes that follow are refused before anything is
  // sized by them; negative counts are length errors.
  CartSpec spec = smallTree();
  spec.nodes.clear();
  spec.leaves.clear();
  const std::string head = spec.write();
  // Without nodes and leaves the file ends in two 32-bit counts of zero. Cutting those 8 bytes
  // leaves a valid beginning to which each row adds its own counts.
  const std::string beforeNodes = head.substr(0, head.size() - 8);
  struct Case {
    std::string bytes;
    std::string message;
  };
  // This is the wording of libstdc++'s own std::length_error for a vector that is too large, so
  // the rows that use it depend on that text.
  const std::string lengthMessage = "cannot create std::vector larger than max_size()";
  // In the first four rows the node count, then the leaf count, is too large or negative. The next
  // two do the same to the entries of a leaf. The last two put an infinity, given by its IEEE 754
  // bits, first and then second in a score leaf, so both values have to be checked.
  const Case cases[] = {
      {beforeNodes + BigEndianWriter().int32(0x7FFFFFFF).bytes, "Read Error"},
      {beforeNodes + BigEndianWriter().int32(-1).bytes, lengthMessage},
      {beforeNodes + BigEndianWriter().int32(0).int32(0x7FFFFFFF).bytes, "Read Error"},
      {beforeNodes + BigEndianWriter().int32(0).int32(-1).bytes, lengthMessage},
      {beforeNodes + BigEndianWriter().int32(0).int32(1).int32(TextScore).int32(0x10000000).bytes, "Read Error"},
      {beforeNodes + BigEndianWriter().int32(0).int32(1).int32(IdList).int32(-4).bytes, lengthMessage},
      {beforeNodes + BigEndianWriter().int32(0).int32(1).int32(Score).floatBits(0x7F800000).float32(0).bytes,
       "The number is positive infinity"},
      {beforeNodes + BigEndianWriter().int32(0).int32(1).int32(Score).float32(0).floatBits(0xFF800000).bytes,
       "The number is negative infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.bytes), c.message);
}

TEST(CartReader, DeepAndHeavilySharedTreesLoadWithoutRecursion) {
  // A chain far deeper than a call stack could follow node by node.
  CartSpec chain = smallTree();
  const int depth = 200000;
  chain.nodes.clear();
  for (int i = 0; i < depth; ++i)
    chain.nodes.push_back({0, ByteYesNo, 1, {leafRef(0), i + 1 < depth ? nodeRef(i + 1) : leafRef(1)}});
  const CCART deep = CCartFileReader::Load(view(chain.write()));
  // Each of the 200000 nodes links leaf 0 once and the last one also links leaf 1, each leaf
  // holding one datum, which makes 200001. The tree is also destroyed at the end of the test, so
  // that may not recurse either.
  EXPECT_EQ(deep.GetRoot()->GetNumberOfData(), depth + 1);

  // Each node points at the next one twice: counted place by place the sum
  // doubles at every level; it stops at the largest count.
  CartSpec shared = smallTree();
  shared.nodes.clear();
  for (int i = 0; i < 64; ++i)
    shared.nodes.push_back({0, ByteYesNo, 1, i + 1 < 64 ? std::vector<int32_t>{nodeRef(i + 1), nodeRef(i + 1)}
                                                         : std::vector<int32_t>{leafRef(0), leafRef(1)}});
  const CCART wide = CCartFileReader::Load(view(shared.write()));
  // Node 63 holds 2 data and each node above it twice as many: 4, 8, then 16 at node 60. The root
  // would reach 2 to the power of 64, so the count has to stop at INT32_MAX. Visiting every place
  // separately would never finish, so a node's sum must be reused.
  EXPECT_EQ(wide.GetDecisionNodes()[60]->GetNumberOfData(), 16);
  EXPECT_EQ(wide.GetRoot()->GetNumberOfData(), INT32_MAX);
}
