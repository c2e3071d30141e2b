/*
 * Implements how a classification tree is linked, counted and walked. AddDaughter fills a decision
 * node's places in order and sets the back link, and CountData then sums the leaves' counts
 * upwards. For a prediction, GetNextNode turns one feature of the vector into a daughter's place,
 * and the caller repeats this until it reaches a leaf or null. Score leaves finally pick their
 * most probable id.
 */
#include "CNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace lexon::he_il {

const std::string PREDICTED_STRING_FEATURENAME = "predicted-string";

namespace {
std::vector<CNode*> makeDaughters(int32_t count) {
  // Checked before the cast, which would turn a negative count into a huge size.
  if (count < 0) throw std::length_error("cannot create std::vector larger than max_size()");
  return std::vector<CNode*>(static_cast<size_t>(count), nullptr);
}
}  // namespace

CQuestionNode::CQuestionNode(int32_t featureIndex, int32_t numberOfDaughters, const CFeatureDefinition& definition)
    : CQuestionNode(featureIndex, numberOfDaughters, std::make_shared<const CFeatureDefinition>(definition)) {}

// Members initialise in declaration order, so the definition is already moved into place when
// featureName_ reads through it. Declaring featureName_ first would dereference an empty pointer.
CQuestionNode::CQuestionNode(int32_t featureIndex, int32_t numberOfDaughters, SharedDefinition definition)
    : featureDefinition_(std::move(definition)),
      daughters_(makeDaughters(numberOfDaughters)),
      featureIndex_(featureIndex),
      featureName_(featureDefinition_->FeatureNames().At(featureIndex)) {}

void CQuestionNode::AddDaughter(CNode* daughter) {
  if (numberOfDaughtersAdded_ >= daughters_.size()) throw std::runtime_error("Can not add daughter");
  const size_t position = static_cast<size_t>(numberOfDaughtersAdded_);
  // A null daughter also uses up a place, so later daughters keep the positions that GetNextNode
  // computes.
  daughters_[position] = daughter;
  if (daughter != nullptr) daughter->SetMother(this, static_cast<int32_t>(position));
  ++numberOfDaughtersAdded_;
}

void CQuestionNode::CountData() {
  // Post-order walk with an explicit stack: a deep tree cannot exhaust the
  // call stack. Each decision node is counted once; a node met again (a
  // subtree shared by several places) reuses its count. A cycle, which the
  // reader refuses, is cut where it closes instead of looping.
  struct Frame {
    CQuestionNode* node;
    size_t next;
    int64_t sum;
  };
  std::unordered_map<const CQuestionNode*, bool> done;  // false: on the stack
  std::vector<Frame> stack{{this, 0, 0}};
  done[this] = false;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.node->daughters_.size()) {
      // The place is advanced before any push, since push_back may move the frames and leave top
      // dangling.
      CNode* daughter = top.node->daughters_[top.next++];
      if (daughter == nullptr) continue;
      if (auto* question = dynamic_cast<CQuestionNode*>(daughter)) {
        auto seen = done.find(question);
        if (seen == done.end()) {
          done[question] = false;
          question->numberOfData_ = 0;
          stack.push_back({question, 0, 0});
          continue;
        }
        // Still marked false means the node is an unfinished ancestor, so its count is not known
        // yet.
        if (!seen->second) continue;  // a cycle: contributes nothing
      }
      top.sum += daughter->GetNumberOfData();
      continue;
    }
    // The 64-bit sum is capped at the int32_t maximum instead of wrapping, and the capped value is
    // what the mother adds.
    top.node->numberOfData_ = static_cast<int32_t>(std::min<int64_t>(top.sum, std::numeric_limits<int32_t>::max()));
    done[top.node] = true;
    const int64_t finished = top.node->numberOfData_;
    stack.pop_back();
    if (!stack.empty()) stack.back().sum += finished;
  }
}

CNode* CByteYesNoNode::GetNextNode(const CFeatureVector& vector) const {
  // Place 0 is the yes branch and place 1 the no branch.
  return Daughter(vector.GetByteFeature(GetFeatureIndex()) == value_ ? 0 : 1);
}

CNode* CShortYesNoNode::GetNextNode(const CFeatureVector& vector) const {
  return Daughter(vector.GetShortFeature(GetFeatureIndex()) == value_ ? 0 : 1);
}

CNode* CFloatYesNoNode::GetNextNode(const CFeatureVector& vector) const {
  const float v = vector.GetContinuousFeature(GetFeatureIndex());
  // NaN needs its own test: it compares false with any threshold and would otherwise go to
  // daughter 1.
  return Daughter(std::isnan(v) || v < threshold_ ? 0 : 1);
}

CNode* CByteBranchNode::GetNextNode(const CFeatureVector& vector) const {
  return Daughter(vector.GetByteFeature(GetFeatureIndex()));
}

CNode* CShortBranchNode::GetNextNode(const CFeatureVector& vector) const {
  // A negative value stays negative when widened to int64_t, so Daughter returns null.
  return Daughter(vector.GetShortFeature(GetFeatureIndex()));
}

CIdScoreListLeaf::CIdScoreListLeaf(const std::vector<int32_t>& ids, const std::vector<float>& probabilities)
    : CIdListLeaf(ids), probabilities_(probabilities) {
  if (probabilities.size() != ids.size())
    throw std::invalid_argument("A score leaf needs one probability per value");
}

int32_t CIdScoreListLeaf::MostProbableInt() const {
  int32_t best = 0;
  float bestProbability = 0.0f;
  const std::vector<int32_t>& ids = GetIds();
  for (size_t i = 0; i < ids.size(); ++i) {
    // The strict comparison lets the earliest of equal probabilities win: ids 7, 4, 9 with 0.2,
    // 0.5, 0.5 give 4. NaN never wins.
    if (probabilities_[i] > bestProbability) {
      bestProbability = probabilities_[i];
      best = ids[i];
    }
  }
  return best;
}

std::string CTextScoreLeaf::MostProbableString(const CFeatureDefinition& definition, int featureIndex) const {
  // The winning id is read as a value code of the given feature. With no probability above 0 that
  // is code 0, and a code the feature does not list throws.
  return definition.GetFeatureValueAsString(featureIndex, MostProbableInt());
}

}  // namespace lexon::he_il
