#pragma once
// The nodes of a classification tree: decision nodes ask about one feature of
// a CFeatureVector and hand it to a daughter; leaves hold the answer. Nodes
// never own their daughters: the tree (CCART) owns every node.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CFeatureDefinition.h"

namespace lexon::he_il {

// The feature whose values the letter-to-sound tree's leaves predict.
extern const std::string PREDICTED_STRING_FEATURENAME;

class CQuestionNode;

// One immutable feature definition that several decision nodes may share.
using SharedDefinition = std::shared_ptr<const CFeatureDefinition>;

class CNode {
public:
  explicit CNode(bool isRoot = false) : isRoot_(isRoot) {}
  virtual ~CNode() = default;
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;

  virtual int32_t GetNumberOfData() const = 0;

  void SetMother(CQuestionNode* mother, int32_t position) {
    mother_ = mother;
    positionInMother_ = position;
  }
  CQuestionNode* GetMother() const { return mother_; }
  int32_t GetPositionInMother() const { return positionInMother_; }

private:
  bool isRoot_;
  CQuestionNode* mother_ = nullptr;
  int32_t positionInMother_ = 0;
};

class CQuestionNode : public CNode {
public:
  // A negative daughter count throws std::length_error; a feature index
  // outside the definition's names throws std::out_of_range.
  // The first form keeps its own copy of the definition; the second shares
  // an immutable one (the reader gives every node of a tree the same).
  CQuestionNode(int32_t featureIndex, int32_t numberOfDaughters, const CFeatureDefinition& definition);
  CQuestionNode(int32_t featureIndex, int32_t numberOfDaughters, SharedDefinition definition);

  int32_t GetNumberOfData() const override { return numberOfData_; }
  // The daughter chosen for the vector, or null (no daughter in that place).
  // A feature the vector does not hold throws std::runtime_error.
  virtual CNode* GetNextNode(const CFeatureVector& vector) const = 0;

  // Stores the node (which may be null) in the next free place; throws
  // std::runtime_error("Can not add daughter") when every place is taken.
  void AddDaughter(CNode* daughter);
  // Sets the data count of this node and every decision node below it: the
  // sum of the daughters' counts. Works without recursion; the reader has
  // refused trees whose links form a cycle, and a shared subtree is counted
  // once per place it occupies.
  void CountData();

  int32_t GetFeatureIndex() const { return featureIndex_; }
  const std::string& GetFeatureName() const { return featureName_; }
  const std::vector<CNode*>& GetDaughters() const { return daughters_; }
  const CFeatureDefinition& GetFeatureDefinition() const { return *featureDefinition_; }

protected:
  CNode* Daughter(int64_t position) const {
    return position >= 0 && static_cast<uint64_t>(position) < daughters_.size() ? daughters_[position] : nullptr;
  }

private:
  SharedDefinition featureDefinition_;
  std::vector<CNode*> daughters_;
  int32_t featureIndex_;
  std::string featureName_;
  uint64_t numberOfDaughtersAdded_ = 0;
  int32_t numberOfData_ = 0;
};

class CByteYesNoNode : public CQuestionNode {
public:
  CByteYesNoNode(int32_t featureIndex, uint8_t value, const CFeatureDefinition& definition)
      : CQuestionNode(featureIndex, 2, definition), value_(value) {}
  CByteYesNoNode(int32_t featureIndex, uint8_t value, SharedDefinition definition)
      : CQuestionNode(featureIndex, 2, std::move(definition)), value_(value) {}
  CNode* GetNextNode(const CFeatureVector& vector) const override;
  uint8_t GetValue() const { return value_; }

private:
  uint8_t value_;
};

class CShortYesNoNode : public CQuestionNode {
public:
  CShortYesNoNode(int32_t featureIndex, int16_t value, const CFeatureDefinition& definition)
      : CQuestionNode(featureIndex, 2, definition), value_(value) {}
  CShortYesNoNode(int32_t featureIndex, int16_t value, SharedDefinition definition)
      : CQuestionNode(featureIndex, 2, std::move(definition)), value_(value) {}
  CNode* GetNextNode(const CFeatureVector& vector) const override;
  int16_t GetValue() const { return value_; }

private:
  int16_t value_;
};

class CFloatYesNoNode : public CQuestionNode {
public:
  CFloatYesNoNode(int32_t featureIndex, float threshold, const CFeatureDefinition& definition)
      : CQuestionNode(featureIndex, 2, definition), threshold_(threshold) {}
  CFloatYesNoNode(int32_t featureIndex, float threshold, SharedDefinition definition)
      : CQuestionNode(featureIndex, 2, std::move(definition)), threshold_(threshold) {}
  // Daughter 1 when the value is at least the threshold, else daughter 0 (a
  // value that is not a number goes to daughter 0).
  CNode* GetNextNode(const CFeatureVector& vector) const override;
  float GetThreshold() const { return threshold_; }

private:
  float threshold_;
  bool byteFeature_ = false;
};

// One daughter per value of the tested feature: the value is the place. A
// value with no place (beyond the daughters, or a negative short) chooses no
// daughter.
class CByteBranchNode : public CQuestionNode {
public:
  CByteBranchNode(int32_t featureIndex, int32_t numberOfDaughters, const CFeatureDefinition& definition)
      : CQuestionNode(featureIndex, numberOfDaughters, definition) {}
  CByteBranchNode(int32_t featureIndex, int32_t numberOfDaughters, SharedDefinition definition)
      : CQuestionNode(featureIndex, numberOfDaughters, std::move(definition)) {}
  CNode* GetNextNode(const CFeatureVector& vector) const override;
};

class CShortBranchNode : public CQuestionNode {
public:
  CShortBranchNode(int32_t featureIndex, int32_t numberOfDaughters, const CFeatureDefinition& definition)
      : CQuestionNode(featureIndex, numberOfDaughters, definition) {}
  CShortBranchNode(int32_t featureIndex, int32_t numberOfDaughters, SharedDefinition definition)
      : CQuestionNode(featureIndex, numberOfDaughters, std::move(definition)) {}
  CNode* GetNextNode(const CFeatureVector& vector) const override;
};

class CLeaf : public CNode {
public:
  explicit CLeaf(int32_t leafId = 0) : leafId_(leafId) {}
  int32_t GetLeafId() const { return leafId_; }

private:
  int32_t leafId_;
};

class CScoreLeaf : public CLeaf {
public:
  CScoreLeaf(float first, float second) : values_{first, second} {}
  int32_t GetNumberOfData() const override { return 1; }
  const std::vector<float>& GetValues() const { return values_; }

private:
  std::vector<float> values_;
};

class CIdListLeaf : public CLeaf {
public:
  explicit CIdListLeaf(const std::vector<int32_t>& ids) : ids_(ids) {}
  int32_t GetNumberOfData() const override { return static_cast<int32_t>(ids_.size()); }
  const std::vector<int32_t>& GetIds() const { return ids_; }

private:
  std::vector<int32_t> ids_;
};

class CIdScoreListLeaf : public CIdListLeaf {
public:
  // The probabilities run parallel to the ids; a list of another length
  // throws std::invalid_argument.
  CIdScoreListLeaf(const std::vector<int32_t>& ids, const std::vector<float>& probabilities);
  // The id of the first probability strictly above every earlier one,
  // starting from 0; 0 when no probability is above 0.
  int32_t MostProbableInt() const;
  const std::vector<float>& GetProbabilities() const { return probabilities_; }

private:
  std::vector<float> probabilities_;
};

class CTextScoreLeaf : public CIdScoreListLeaf {
public:
  using CIdScoreListLeaf::CIdScoreListLeaf;
  // The value string of the feature for the most probable value code.
  std::string MostProbableString(const CFeatureDefinition& definition, int featureIndex) const;
};

}  // namespace lexon::he_il
