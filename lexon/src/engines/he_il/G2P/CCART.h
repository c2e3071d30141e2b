#pragma once
// A classification tree with its feature definition and text properties.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CFeatureDefinition.h"
#include "CNode.h"

namespace lexon::he_il {

class CDirectedGraph {
public:
  CDirectedGraph(CNode* root, const CFeatureDefinition& definition, const std::map<std::string, std::string>& properties)
      : root_(root), featureDefinition_(definition), properties_(properties) {}

  CNode* GetRoot() const { return root_; }
  const CFeatureDefinition& GetFeatureDefinition() const { return featureDefinition_; }
  const std::map<std::string, std::string>& GetProperties() const { return properties_; }

private:
  CNode* root_;  // not owned
  CFeatureDefinition featureDefinition_;
  std::map<std::string, std::string> properties_;
};

// Owns every node of its two lists and deletes them when destroyed.
class CCART : public CDirectedGraph {
public:
  CCART(CNode* root, const CFeatureDefinition& definition, const std::map<std::string, std::string>& properties,
        std::vector<CNode*> decisionNodes, std::vector<CNode*> leaves);
  // A copy shares the nodes of the original and owns none of them: it may be
  // walked only while the original lives.
  CCART(const CCART& other);
  CCART(CCART&& other) noexcept;
  CCART& operator=(const CCART&) = delete;
  CCART& operator=(CCART&&) = delete;
  ~CCART();

  // Walks from the root: down while the node is a decision node whose data
  // count is above the minimum. Returns null for a tree without a root, the
  // decision node whose chosen daughter is missing, or the node where the
  // walk stopped (its mother when that node's count is below the minimum).
  const CNode* InterpretToNode(const CFeatureVector& vector, int32_t minimumNumberOfData) const;

  const std::vector<CNode*>& GetDecisionNodes() const { return decisionNodes_; }
  const std::vector<CNode*>& GetLeaves() const { return leaves_; }

private:
  std::vector<CNode*> decisionNodes_;
  std::vector<CNode*> leaves_;
};

// The leaf a walk must end on when the tree predicts strings; any other node
// (a decision node with a missing daughter, a leaf of another kind, no node)
// throws std::runtime_error instead of being used as one.
const CTextScoreLeaf& RequireTextScoreLeaf(const CNode* node);

}  // namespace lexon::he_il
