/*
 * Reads a binary tree file and builds a CCART from it. The parts must be read in file order:
 * header, properties, feature definition, decision nodes, leaves. Daughters are stored as numbers
 * that may refer to nodes further on, so they are linked only after both node lists are complete.
 * The links are then checked for cycles, the data is counted from the root, and the raw nodes are
 * handed to the CCART. Until that point unique pointers own them, so an exception on the way frees
 * everything read so far.
 */
#include "CCartFileReader.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "BigEndianReader.h"

namespace lexon::he_il {

namespace {

[[noreturn]] void inconsistent() { throw std::runtime_error("Inconsistent cart file"); }
[[noreturn]] void lengthError() { throw std::length_error("cannot create std::vector larger than max_size()"); }

// Smallest stored sizes, to check counts before sizing anything by them.
constexpr uint64_t kDecisionNodeBytes = 12;
// A list leaf without entries is the smallest leaf: its kind and a zero count, 4 + 4 bytes. A
// decision node has at least a feature index, a kind and one more 32-bit value, hence 12.
constexpr uint64_t kLeafBytes = 8;

// The values of both enums are the numbers stored in the file, so their order must not change.
enum DecisionKind : int32_t { kByteYesNo = 0, kShortYesNo, kFloatYesNo, kByteBranch, kShortBranch };
enum LeafKind : int32_t { kIdList = 0, kScore, kIdScoreList, kTextScore, kFeatureVectorLeaf, kPdfLeaf };

std::map<std::string, std::string> parseProperties(const std::string& text) {
  std::map<std::string, std::string> properties;
  for (const std::string& line : Tokenize(text, "\r\n")) {
    const std::vector<std::string> pieces = Tokenize(line, "=");
    // Only lines that split into exactly two pieces count: "a=" gives one piece and "a=b=c" three,
    // and both are skipped. A repeated key keeps its last value.
    if (pieces.size() == 2) properties[pieces[0]] = pieces[1];
  }
  return properties;
}

// The feature index must name a feature of the kind the node tests, so that
// a vector laid out by the definition holds the value the node reads.
void checkFeatureIndex(const CFeatureDefinition& definition, int32_t kind, int32_t featureIndex) {
  // Features are numbered with the byte ones first, then the short ones, then the float ones. With
  // 10 byte, 4 short and 17 features in all, the ranges are 0 to 9, 10 to 13 and 14 to 16. The
  // 64-bit type keeps the sums from overflowing.
  const int64_t bytes = definition.GetNumberOfByteFeatures();
  const int64_t shorts = definition.GetNumberOfShortFeatures();
  const int64_t all = definition.GetNumberOfFeatures();
  const int64_t f = featureIndex;
  bool ok = false;
  switch (kind) {
    case kByteYesNo:
    case kByteBranch: ok = f >= 0 && f < bytes; break;
    case kShortYesNo:
    case kShortBranch: ok = f >= bytes && f < bytes + shorts; break;
    case kFloatYesNo: ok = f >= bytes + shorts && f < all; break;
    default: break;
  }
  if (!ok) inconsistent();
}

struct PendingDecisionNode {
  std::unique_ptr<CQuestionNode> node;
  std::vector<int32_t> children;
};

// Reads one node and leaves its daughters as raw numbers in children, because the nodes they refer
// to may not have been read yet. Load links them later.
std::unique_ptr<CQuestionNode> readDecisionNode(BigEndianReader& in, const SharedDefinition& shared,
                                                std::vector<int32_t>& children) {
  const CFeatureDefinition& definition = *shared;
  const int32_t featureIndex = in.readInt32();
  const int32_t kind = in.readInt32();
  if (kind < kByteYesNo || kind > kShortBranch) inconsistent();
  std::unique_ptr<CQuestionNode> node;
  int32_t daughters = 2;
  switch (kind) {
    case kByteYesNo: {
      const int32_t criterion = in.readInt32();
      checkFeatureIndex(definition, kind, featureIndex);
      node = std::make_unique<CByteYesNoNode>(featureIndex, static_cast<uint8_t>(criterion & 0xFF), shared);
      break;
    }
    case kShortYesNo: {
      const int32_t criterion = in.readInt32();
      checkFeatureIndex(definition, kind, featureIndex);
      // The criterion takes 32 bits in the file whatever the feature's width; the low 16 are kept
      // and read as signed, so 65535 becomes -1.
      node = std::make_unique<CShortYesNoNode>(featureIndex, static_cast<int16_t>(criterion & 0xFFFF), shared);
      break;
    }
    case kFloatYesNo: {
      const float threshold = in.readFloat();
      checkFeatureIndex(definition, kind, featureIndex);
      node = std::make_unique<CFloatYesNoNode>(featureIndex, threshold, shared);
      break;
    }
    default: {
      daughters = in.readInt32();
      // A branch node has one daughter for each value its feature can take, so the two counts must
      // agree.
      if (daughters != definition.GetNumberOfValues(featureIndex)) inconsistent();
      checkFeatureIndex(definition, kind, featureIndex);
      // Checked before children is resized below. A negative count turns into a huge unsigned one
      // and is refused here too.
      in.requireItems(static_cast<uint64_t>(daughters), 4);
      if (kind == kByteBranch)
        node = std::make_unique<CByteBranchNode>(featureIndex, daughters, shared);
      else
        node = std::make_unique<CShortBranchNode>(featureIndex, daughters, shared);
      break;
    }
  }
  children.resize(static_cast<size_t>(daughters));
  for (int32_t& child : children) child = in.readInt32();
  return node;
}

// Reads a count that is fit to size a container: not negative, and no larger than the remaining
// bytes can fill. Callers pass the smallest stored size of one item.
int32_t readCount(BigEndianReader& in, uint64_t itemBytes) {
  const int32_t count = in.readInt32();
  if (count < 0) lengthError();
  in.requireItems(static_cast<uint64_t>(count), itemBytes);
  return count;
}

std::unique_ptr<CNode> readLeaf(BigEndianReader& in) {
  const int32_t kind = in.readInt32();
  switch (kind) {
    case kIdList: {
      std::vector<int32_t> ids(static_cast<size_t>(readCount(in, 4)));
      for (int32_t& id : ids) id = in.readInt32();
      return std::make_unique<CIdListLeaf>(ids);
    }
    case kScore: {
      const float first = in.readFloat();
      const float second = in.readFloat();
      return std::make_unique<CScoreLeaf>(first, second);
    }
    case kIdScoreList:
    case kTextScore: {
      // Both kinds share one layout, pairs of a 4-byte id and a 4-byte probability, and differ
      // only in the class built from it.
      const size_t count = static_cast<size_t>(readCount(in, 8));
      std::vector<int32_t> ids(count);
      std::vector<float> probabilities(count);
      for (size_t i = 0; i < count; ++i) {
        ids[i] = in.readInt32();
        probabilities[i] = in.readFloat();
      }
      if (kind == kIdScoreList) return std::make_unique<CIdScoreListLeaf>(ids, probabilities);
      return std::make_unique<CTextScoreLeaf>(ids, probabilities);
    }
    case kFeatureVectorLeaf: throw std::runtime_error("Reading feature vector leaf nodes is not yet implemented");
    case kPdfLeaf: throw std::runtime_error("Reading pdf leaf nodes is not yet implemented");
    default: inconsistent();
  }
}

// Refuses links that close a cycle among the decision nodes reachable from
// the root, without recursion.
void checkAcyclic(const std::vector<PendingDecisionNode>& nodes) {
  // A node is on the path while its daughters are being visited and done once all of them have
  // been. Meeting a node on the path closes a cycle; meeting a done one only means that it has two
  // mothers, which is accepted.
  enum State : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<State> state(nodes.size(), kUnseen);
  struct Frame {
    size_t node;
    size_t next;
  };
  // Starts at node 0, the root, so the list must not be empty. Load calls this only when there are
  // decision nodes.
  std::vector<Frame> stack{{0, 0}};
  state[0] = kOnPath;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const std::vector<int32_t>& children = nodes[top.node].children;
    if (top.next == children.size()) {
      state[top.node] = kDone;
      stack.pop_back();
      continue;
    }
    // The position moves on before the daughter is pushed, so the visit resumes with the next one.
    // The push may also move the frames in memory, so top must not be used after it.
    const int32_t child = children[top.next++];
    if (child >= 0) continue;  // a leaf or no daughter
    // Usable as an index without a check because Load has already refused numbers beyond the list
    // while linking.
    const size_t target = static_cast<size_t>(-(int64_t{child}) - 1);
    if (state[target] == kOnPath) inconsistent();
    if (state[target] == kUnseen) {
      state[target] = kOnPath;
      stack.push_back({target, 0});
    }
  }
}

}  // namespace

CCartHeader::CCartHeader(BigEndianReader& in) {
  Load(in);
  // Load itself accepts whatever it reads; the checks are made here, so a constructed header has
  // the right magic number and a file type from 1 to 500.
  if (magic_ != kMagic || fileType_ < 1 || fileType_ > 500) throw std::runtime_error("Ill-formed CART header!");
}

int32_t CCartHeader::Load(BigEndianReader& in) {
  magic_ = in.readInt32();
  version_ = in.readInt32();
  fileType_ = in.readInt32();
  return fileType_;
}

// Every character of delimiters separates on its own, and a run of them counts as one, so no piece
// is ever empty: " a  b " split at spaces gives "a" and "b". An empty text gives no pieces.
std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> pieces;
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
  return pieces;
}

CCART CCartFileReader::Load(const talvex_common::Resource& resource) {
  // The reader works on the caller's bytes in place: they are only read, and
  // nothing refers to them once the tree is built.
  BigEndianReader in(resource.data, static_cast<size_t>(resource.size));
  const CCartHeader header(in);
  if (header.GetVersion() != CCartHeader::kVersion) throw std::runtime_error("Wrong version of the database file");
  if (header.GetFileType() != CCartHeader::kCartFileType) throw std::runtime_error("No CARTs file");

  std::map<std::string, std::string> properties;
  const std::string propertyText = in.readText();
  if (!propertyText.empty()) properties = parseProperties(propertyText);

  // The decision nodes are built with this shared definition, while the CCART stores a copy of its
  // own.
  const auto shared = std::make_shared<const CFeatureDefinition>(in);
  const CFeatureDefinition& definition = *shared;

  const int32_t decisionCount = readCount(in, kDecisionNodeBytes);
  std::vector<PendingDecisionNode> decisionNodes(static_cast<size_t>(decisionCount));
  for (PendingDecisionNode& pending : decisionNodes) pending.node = readDecisionNode(in, shared, pending.children);

  const int32_t leafCount = readCount(in, kLeafBytes);
  std::vector<std::unique_ptr<CNode>> leaves(static_cast<size_t>(leafCount));
  for (std::unique_ptr<CNode>& leaf : leaves) leaf = readLeaf(in);

  for (PendingDecisionNode& pending : decisionNodes) {
    for (const int32_t child : pending.children) {
      CNode* daughter = nullptr;
      if (child < 0) {
        // Negative numbers refer to decision nodes counted from 0, so -1 is node 0 and -3 is node
        // 2. The 64-bit type lets even the smallest 32-bit value be negated without overflow.
        const int64_t index = -(int64_t{child}) - 1;
        if (index >= decisionCount) inconsistent();
        daughter = decisionNodes[static_cast<size_t>(index)].node.get();
      } else if (child > 0) {
        // Positive numbers refer to leaves counted from 1, so a number equal to leafCount is still
        // valid and means the last leaf.
        if (child > leafCount) inconsistent();
        daughter = leaves[static_cast<size_t>(child - 1)].get();
      }
      // A stored 0 is passed on as null and stands for a missing daughter; a walk that meets one
      // ends at the mother.
      pending.node->AddDaughter(daughter);
    }
  }

  CNode* root = nullptr;
  if (decisionCount > 0) {
    // Comes after the linking loop, which has checked the range of the numbers, and before any
    // walk, since InterpretToNode could go round a cycle forever.
    checkAcyclic(decisionNodes);
    decisionNodes[0].node->CountData();
    root = decisionNodes[0].node.get();
  } else if (leafCount > 0) {
    // Without decision nodes the first leaf is the root, and every walk ends there at once.
    root = leaves[0].get();
  } else {
    inconsistent();  // a tree without any node has no root to walk from
  }

  std::vector<CNode*> ownedDecisionNodes;
  std::vector<CNode*> ownedLeaves;
  ownedDecisionNodes.reserve(decisionNodes.size());
  ownedLeaves.reserve(leaves.size());
  // Reserved first, so handing the nodes over cannot throw half-way.
  for (PendingDecisionNode& pending : decisionNodes) ownedDecisionNodes.push_back(pending.node.release());
  for (std::unique_ptr<CNode>& leaf : leaves) ownedLeaves.push_back(leaf.release());
  // From here the CCART owns the nodes through the two lists. The root is only a pointer to one of
  // them.
  return CCART(root, definition, properties, std::move(ownedDecisionNodes), std::move(ownedLeaves));
}

}  // namespace lexon::he_il
