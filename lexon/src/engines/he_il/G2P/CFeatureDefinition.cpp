/*
 * Loads the feature tables of a decision tree and translates between value strings and their
 * codes. The definition's constructor consumes its reader strictly in stored order: byte, short,
 * then continuous features, each block led by its own count. All blocks share one index space for
 * names and weights, so a feature's index in its block is the shared index minus the sizes of the
 * blocks before it. CFeatureVector uses the same numbering but takes the borders from the lengths
 * of its own lists, so those must match the definition's counts.
 */
#include "CFeatureDefinition.h"

#include <stdexcept>

#include "BigEndianReader.h"

namespace lexon::he_il {

namespace {
// A negative count must stop here, because cast to size_t it would turn into a huge size.
[[noreturn]] void lengthError() { throw std::length_error("cannot create std::vector larger than max_size()"); }

// The smallest stored size of one value string and of one feature record, so
// that counts read from the data are checked before anything is sized.
constexpr uint64_t kTextBytes = 2;
// Weight, name and value count: 4 + 2 + 1 = 7 bytes. The value strings are left out because a
// feature may list none.
constexpr uint64_t kByteFeatureBytes = 4 + kTextBytes + 1;
constexpr uint64_t kShortFeatureBytes = 4 + kTextBytes + 2;
constexpr uint64_t kContinuousFeatureBytes = 4 + kTextBytes + kTextBytes;
}  // namespace

template <typename Code>
void CStringTranslator<Code>::Set(int code, const std::string& value) {
  // A code equal to the current size appends; a larger one would leave a gap and throws. The
  // constructor below only appends, which keeps each position equal to its code.
  if (code < 0 || static_cast<size_t>(code) > strings_.size()) throw std::out_of_range("CStringTranslator::Set");
  strings_.insert(strings_.begin() + code, value);
  // A string set twice keeps both positions in the list but maps to the later code.
  codes_[value] = static_cast<Code>(code);
}

template <typename Code>
Code CStringTranslator<Code>::Lookup(const std::string& value, const char* missingMessage) const {
  auto it = codes_.find(value);
  if (it == codes_.end()) throw std::runtime_error(missingMessage);
  return it->second;
}

template <typename Code>
const Code* CStringTranslator<Code>::Find(const std::string& value) const {
  // The pointer refers into the map, so it lives no longer than this translator.
  auto it = codes_.find(value);
  return it == codes_.end() ? nullptr : &it->second;
}

template <typename Code>
const std::string& CStringTranslator<Code>::At(int64_t position) const {
  // The wide signed parameter lets a negative code arrive as negative and be refused, before the
  // cast to unsigned.
  if (position < 0 || static_cast<uint64_t>(position) >= strings_.size())
    throw std::out_of_range("No string known for the specified value");
  return strings_[static_cast<size_t>(position)];
}

// The member bodies are visible only in this file, so each code type used elsewhere has to be
// instantiated here.
template class CStringTranslator<uint8_t>;
template class CStringTranslator<int16_t>;
template class CStringTranslator<int32_t>;

uint8_t CByteStringTranslator::operator[](const std::string& value) const {
  return Lookup(value, "No byte value known for the specified string");
}

int32_t CIntStringTranslator::operator[](const std::string& value) const {
  return Lookup(value, "No int value known for the specified string");
}

CFeatureDefinition::CFeatureDefinition(BigEndianReader& in) {
  numberOfByteFeatures_ = in.readInt32();
  if (numberOfByteFeatures_ < 0) lengthError();
  in.requireItems(static_cast<uint64_t>(numberOfByteFeatures_), kByteFeatureBytes);
  byteFeatureValues_.resize(static_cast<size_t>(numberOfByteFeatures_));
  featureWeights_.resize(static_cast<size_t>(numberOfByteFeatures_));
  for (int32_t i = 0; i < numberOfByteFeatures_; ++i) {
    featureWeights_[i] = in.readFloat();
    featureNames_.Set(i, in.readText());
    // The count is a single byte, so there are at most 255 values and every code fits uint8_t.
    const int valueCount = in.readUInt8();
    for (int code = 0; code < valueCount; ++code) byteFeatureValues_[i].Set(code, in.readText());
  }

  numberOfShortFeatures_ = in.readInt32();
  if (numberOfShortFeatures_ < 0) lengthError();
  if (numberOfShortFeatures_ > 0) {
    in.requireItems(static_cast<uint64_t>(numberOfShortFeatures_), kShortFeatureBytes);
    shortFeatureValues_.resize(static_cast<size_t>(numberOfShortFeatures_));
    // Growing the vector keeps the byte features' weights. With 3 byte and 2 short features it
    // becomes 5 long, and the short weights go to 3 and 4.
    featureWeights_.resize(static_cast<size_t>(numberOfByteFeatures_) + numberOfShortFeatures_);
    for (int32_t i = 0; i < numberOfShortFeatures_; ++i) {
      featureWeights_[numberOfByteFeatures_ + i] = in.readFloat();
      featureNames_.Set(numberOfByteFeatures_ + i, in.readText());
      // The count is signed: zero or a negative number skips both the size check and the loop,
      // leaving the feature without values.
      const int valueCount = in.readInt16();
      if (valueCount > 0) in.requireItems(static_cast<uint64_t>(valueCount), kTextBytes);
      for (int code = 0; code < valueCount; ++code) shortFeatureValues_[i].Set(code, in.readText());
    }
  }

  numberOfContinuousFeatures_ = in.readInt32();
  if (numberOfContinuousFeatures_ < 0) lengthError();
  if (numberOfContinuousFeatures_ > 0) {
    in.requireItems(static_cast<uint64_t>(numberOfContinuousFeatures_), kContinuousFeatureBytes);
    // Shared index of the first continuous feature; 3 byte and 2 short features give 5.
    const int32_t first = numberOfByteFeatures_ + numberOfShortFeatures_;
    continuousWeightFunctions_.resize(static_cast<size_t>(numberOfContinuousFeatures_));
    featureWeights_.resize(static_cast<size_t>(first) + numberOfContinuousFeatures_);
    for (int32_t i = 0; i < numberOfContinuousFeatures_; ++i) {
      featureWeights_[first + i] = in.readFloat();
      // Here the weight function's text is stored before the feature's name, so these two reads
      // must not change places.
      continuousWeightFunctions_[i] = in.readText();
      featureNames_.Set(first + i, in.readText());
    }
  }
}

int CFeatureDefinition::GetNumberOfValues(int featureIndex) const {
  if (featureIndex >= 0 && featureIndex < numberOfByteFeatures_)
    return static_cast<int>(byteFeatureValues_[featureIndex].Size());
  // The shared index becomes a place in the short block. With 3 byte and 2 short features, index 4
  // is short table 1, while index 5 is continuous or unknown and throws.
  if (featureIndex >= numberOfByteFeatures_ && featureIndex - numberOfByteFeatures_ < numberOfShortFeatures_)
    return static_cast<int>(shortFeatureValues_[featureIndex - numberOfByteFeatures_].Size());
  throw std::runtime_error("The feature is not a byte-valued or short-valued feature");
}

uint8_t CFeatureDefinition::GetFeatureValueAsByte(int featureIndex, const std::string& value) const {
  if (featureIndex < 0 || featureIndex >= numberOfByteFeatures_)
    throw std::runtime_error("The requested feature is not a byte-valued feature");
  return byteFeatureValues_[featureIndex][value];
}

uint8_t CFeatureDefinition::GetFeatureValueAsByteOr(int featureIndex, const std::string& value,
                                                    const std::string& fallback) const {
  if (featureIndex < 0 || featureIndex >= numberOfByteFeatures_)
    throw std::runtime_error("The requested feature is not a byte-valued feature");
  // Find reports an unlisted value as null, so only then is the fallback looked up. The fallback
  // itself must be listed, or the lookup throws.
  if (const uint8_t* code = byteFeatureValues_[featureIndex].Find(value)) return *code;
  return byteFeatureValues_[featureIndex][fallback];
}

std::string CFeatureDefinition::GetFeatureValueAsString(int featureIndex, int code) const {
  // The cast selects the code-to-string overload. Code 200 becomes -56, which At refuses.
  if (featureIndex >= 0 && featureIndex < numberOfByteFeatures_)
    return byteFeatureValues_[featureIndex][static_cast<int8_t>(code)];
  if (featureIndex >= numberOfByteFeatures_ && featureIndex - numberOfByteFeatures_ < numberOfShortFeatures_)
    return shortFeatureValues_[featureIndex - numberOfByteFeatures_][static_cast<int16_t>(code)];
  throw std::runtime_error("The requested feature is not a byte-valued or short-valued feature");
}

CFeatureVector::CFeatureVector(const std::vector<uint8_t>& byteValues, const std::vector<int16_t>& shortValues,
                               const std::vector<float>& continuousValues, int32_t unitIndex)
    : unitIndex_(unitIndex), byteValues_(byteValues), shortValues_(shortValues), continuousValues_(continuousValues) {
  // Zero is accepted; only a negative index throws.
  if (unitIndex < 0)
    throw std::runtime_error(
        "The unit index can't be negative or null when instanciating a new feature vector.");
}

namespace {
[[noreturn]] void missingFeature() { throw std::runtime_error("The feature vector holds no value for the feature"); }
}  // namespace

uint8_t CFeatureVector::GetByteFeature(int featureIndex) const {
  if (featureIndex < 0 || static_cast<size_t>(featureIndex) >= byteValues_.size()) missingFeature();
  return byteValues_[featureIndex];
}

int16_t CFeatureVector::GetShortFeature(int featureIndex) const {
  // The 64-bit subtraction cannot overflow, and an index belonging to the byte list comes out
  // negative. With 3 byte values, index 4 reads short 1 and index 2 gives -1, which throws.
  const int64_t at = int64_t{featureIndex} - static_cast<int64_t>(byteValues_.size());
  if (at < 0 || static_cast<uint64_t>(at) >= shortValues_.size()) missingFeature();
  return shortValues_[static_cast<size_t>(at)];
}

float CFeatureVector::GetContinuousFeature(int featureIndex) const {
  const int64_t at =
      int64_t{featureIndex} - static_cast<int64_t>(byteValues_.size()) - static_cast<int64_t>(shortValues_.size());
  // With 3 byte and 2 short values, index 5 reads continuous value 0.
  if (at < 0 || static_cast<uint64_t>(at) >= continuousValues_.size()) missingFeature();
  return continuousValues_[static_cast<size_t>(at)];
}

}  // namespace lexon::he_il
