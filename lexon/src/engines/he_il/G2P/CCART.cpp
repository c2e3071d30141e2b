/*
 * Holds a decision tree and walks it for a feature vector. The walk asks each decision node for
 * the next node until it reaches a node of another kind or one with too little data.
 * RequireTextScoreLeaf then turns the result into a text score leaf or throws. The two node lists
 * decide ownership: whichever object holds them deletes the nodes.
 */
#include "CCART.h"

#include <stdexcept>
#include <utility>

namespace lexon::he_il {

CCART::CCART(CNode* root, const CFeatureDefinition& definition, const std::map<std::string, std::string>& properties,
             std::vector<CNode*> decisionNodes, std::vector<CNode*> leaves)
    : CDirectedGraph(root, definition, properties), decisionNodes_(std::move(decisionNodes)), leaves_(std::move(leaves)) {}

CCART::CCART(const CCART& other) : CDirectedGraph(other) {}

// The base part is copied, so the source keeps its root pointer, but with its lists empty it no
// longer deletes any node.
CCART::CCART(CCART&& other) noexcept
    : CDirectedGraph(other), decisionNodes_(std::move(other.decisionNodes_)), leaves_(std::move(other.leaves_)) {
  other.decisionNodes_.clear();
  other.leaves_.clear();
}

CCART::~CCART() {
  for (CNode* node : decisionNodes_) delete node;
  for (CNode* node : leaves_) delete node;
}

const CNode* CCART::InterpretToNode(const CFeatureVector& vector, int32_t minimumNumberOfData) const {
  const CNode* current = GetRoot();
  if (current == nullptr) return nullptr;
  const CNode* previous = nullptr;
  while (true) {
    const auto* question = dynamic_cast<const CQuestionNode*>(current);
    if (question == nullptr || current->GetNumberOfData() <= minimumNumberOfData) break;
    previous = current;
    const CNode* next = question->GetNextNode(vector);
    if (next == nullptr) return current;
    current = next;
  }
  // The loop stops at a count equal to the minimum, but only a smaller one falls back to the
  // mother. With a minimum of 5, a node with 5 is returned itself and a node with 4 gives its
  // mother; the root has none and is returned as it is.
  if (previous != nullptr && current->GetNumberOfData() < minimumNumberOfData) return previous;
  return current;
}

const CTextScoreLeaf& RequireTextScoreLeaf(const CNode* node) {
  const auto* leaf = dynamic_cast<const CTextScoreLeaf*>(node);
  if (leaf == nullptr) throw std::runtime_error("The tree walk did not end on a text score leaf");
  return *leaf;
}

}  // namespace lexon::he_il
