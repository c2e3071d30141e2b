#pragma once
// Named features of a decision tree and the tables between value strings and
// their codes. Byte-valued features are numbered first, then short-valued,
// then continuous ones.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lexon::he_il {

class BigEndianReader;

// String <-> code table. Set(code, s) inserts s at position code (what stood
// there moves one place back) and maps s to code.
template <typename Code>
class CStringTranslator {
public:
  void Set(int code, const std::string& value);
  void Resize(int) {}
  // Throws std::runtime_error(missingMessage) for a string it does not list.
  Code Lookup(const std::string& value, const char* missingMessage) const;
  // The code of a string it lists, or null.
  const Code* Find(const std::string& value) const;
  // The string at a position; a position outside the list throws
  // std::out_of_range instead of reading past it.
  const std::string& At(int64_t position) const;
  size_t Size() const { return strings_.size(); }
  const std::vector<std::string>& Strings() const { return strings_; }

private:
  std::vector<std::string> strings_;
  std::map<std::string, Code> codes_;
};

class CByteStringTranslator : public CStringTranslator<uint8_t> {
public:
  uint8_t operator[](const std::string& value) const;
  // The code is taken as signed 8-bit: only codes 0 to 127 translate back;
  // the others throw std::out_of_range.
  std::string operator[](int8_t code) const { return At(code); }
};

class CShortStringTranslator : public CStringTranslator<int16_t> {
public:
  std::string operator[](int16_t code) const { return At(code); }
};

class CIntStringTranslator : public CStringTranslator<int32_t> {
public:
  int32_t operator[](const std::string& value) const;
};

class CFeatureDefinition {
public:
  CFeatureDefinition() = default;
  // Reads the stored form of a definition and leaves the reader just after it.
  explicit CFeatureDefinition(BigEndianReader& in);

  int32_t GetNumberOfByteFeatures() const { return numberOfByteFeatures_; }
  int32_t GetNumberOfShortFeatures() const { return numberOfShortFeatures_; }
  int32_t GetNumberOfContinuousFeatures() const { return numberOfContinuousFeatures_; }
  int32_t GetNumberOfFeatures() const {
    return numberOfByteFeatures_ + numberOfShortFeatures_ + numberOfContinuousFeatures_;
  }

  int GetNumberOfValues(int featureIndex) const;
  uint8_t GetFeatureValueAsByte(int featureIndex, const std::string& value) const;
  // The code of value, or of fallback when the feature does not list value
  // (no exception is raised and caught per unknown letter).
  uint8_t GetFeatureValueAsByteOr(int featureIndex, const std::string& value, const std::string& fallback) const;
  std::string GetFeatureValueAsString(int featureIndex, int code) const;

  const CIntStringTranslator& FeatureNames() const { return featureNames_; }
  const std::vector<float>& FeatureWeights() const { return featureWeights_; }
  const std::vector<std::string>& ContinuousWeightFunctions() const { return continuousWeightFunctions_; }

private:
  int32_t numberOfByteFeatures_ = 0;
  int32_t numberOfShortFeatures_ = 0;
  int32_t numberOfContinuousFeatures_ = 0;
  std::vector<CByteStringTranslator> byteFeatureValues_;
  CIntStringTranslator featureNames_;
  std::vector<float> featureWeights_;
  std::vector<CShortStringTranslator> shortFeatureValues_;
  std::vector<std::string> continuousWeightFunctions_;
};

// The coded values of one instance. A feature index f reads byte code f below
// the byte list's length, then short code f - bytes, then continuous value
// f - bytes - shorts.
class CFeatureVector {
public:
  CFeatureVector(const std::vector<uint8_t>& byteValues, const std::vector<int16_t>& shortValues,
                 const std::vector<float>& continuousValues, int32_t unitIndex);

  int32_t GetUnitIndex() const { return unitIndex_; }
  const std::vector<uint8_t>& ByteValues() const { return byteValues_; }
  const std::vector<int16_t>& ShortValues() const { return shortValues_; }
  const std::vector<float>& ContinuousValues() const { return continuousValues_; }

  // Checked reads of feature f in each range; a feature the vector does not
  // hold throws std::runtime_error.
  uint8_t GetByteFeature(int featureIndex) const;
  int16_t GetShortFeature(int featureIndex) const;
  float GetContinuousFeature(int featureIndex) const;

private:
  int32_t unitIndex_;
  std::vector<uint8_t> byteValues_;
  std::vector<int16_t> shortValues_;
  std::vector<float> continuousValues_;
};

}  // namespace lexon::he_il
