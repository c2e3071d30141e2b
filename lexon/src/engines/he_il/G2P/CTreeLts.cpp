/*
 * Predicts the phones of a word with a decision tree and hands phone runs to the syllabifier. The
 * constructor loads both resources and takes the window size and the case rule from the tree's
 * properties; prediction then walks the tree once per byte of the word and joins the results.
 * Syllabification is a separate call that the caller makes on the predicted phones.
 */
#include "CTreeLts.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "CCartFileReader.h"
#include "CSyllabifier.h"
#include "StringUtils.h"

namespace lexon::he_il {

namespace {

bool isTrue(std::string value) {
  for (char& c : value)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return value == "true";
}

}  // namespace

CTreeLts::CTreeLts(const talvex_common::Resource& allophones, const talvex_common::Resource& tree)
    : allophoneSet_(allophones), tree_(CCartFileReader::Load(tree)) {
  featureDefinition_ = tree_.GetFeatureDefinition();
  predictedFeatureIndex_ = featureDefinition_.FeatureNames()[PREDICTED_STRING_FEATURENAME];
  const auto& properties = tree_.GetProperties();
  if (properties.empty()) throw std::runtime_error("Prediction tree does not contain properties");
  if (auto it = properties.find("lowercase"); it != properties.end()) convertToLowercase_ = isTrue(it->second);
  // Without this property, or with text that is not a number, the context is 0 and the window
  // holds just the letter itself.
  if (auto it = properties.find("context"); it != properties.end()) context_ = std::atoi(it->second.c_str());
}

std::string CTreeLts::PredictPronunciation(const std::string& word) const {
  std::string letters = word;
  if (convertToLowercase_)
    for (char& c : letters)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string result;
  if (letters.empty()) return result;

  // Computed in 64 bits so that a large context cannot overflow. A context of 2 gives a width of
  // 5; a negative one gives a negative width, rejected next.
  const int64_t width = 2 * static_cast<int64_t>(context_) + 1;
  if (width < 0) throw std::length_error("cannot create std::vector larger than max_size()");
  const CFeatureDefinition& definition = tree_.GetFeatureDefinition();
  // A window wider than the byte features fails at its first missing
  // feature anyway; say so before allocating a window of that width.
  if (width > definition.GetNumberOfByteFeatures())
    throw std::runtime_error("The requested feature is not a byte-valued feature");

  const int64_t length = static_cast<int64_t>(letters.size());
  for (int64_t i = 0; i < length; ++i) {
    std::vector<uint8_t> window(static_cast<size_t>(width), 0);
    for (int64_t j = 0; j < width; ++j) {
      // The current letter sits at j == context_. With context 2 and i = 0, positions run from -2
      // to 2, and the first two read as "null".
      const int64_t pos = i - context_ + j;
      const std::string letter =
          (pos < 0 || pos >= length) ? std::string("null") : std::string(1, letters[static_cast<size_t>(pos)]);
      // A letter the model does not know reads as "null", as the window's edges do.
      window[static_cast<size_t>(j)] = definition.GetFeatureValueAsByteOr(static_cast<int>(j), letter, "null");
    }
    const CFeatureVector vector(window, {}, {}, 0);
    const CTextScoreLeaf& leaf = RequireTextScoreLeaf(tree_.InterpretToNode(vector, 0));
    const std::string predicted = leaf.MostProbableString(featureDefinition_, predictedFeatureIndex_);
    // Drops the first and last character of the predicted string: four characters leave the middle
    // two, and one or two leave nothing, so the letter adds no phones.
    result += predicted.substr(1, predicted.size() >= 2 ? predicted.size() - 2 : std::string::npos);
  }
  return result;
}

std::string CTreeLts::Syllabify(const std::string& phones) const {
  // Built per call, as it merely borrows allophoneSet_, which lives as long as this object.
  const CSyllabifier syllabifier(allophoneSet_);
  return syllabifier.Syllabify(phones);
}

bool ReadAllText(const std::u16string& path, std::string& bytes) {
  const std::string utf8 = StringUtils::wstring_to_stringUTF8(path);
  FILE* file = std::fopen(utf8.c_str(), "rbe");
  if (file == nullptr) return false;
  std::fseek(file, 0, SEEK_END);
  const uint32_t size = static_cast<uint32_t>(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  // On a short read the buffer keeps its full size, so its content counts only when true is
  // returned.
  bytes.resize(size);
  const size_t read = size == 0 ? 0 : std::fread(bytes.data(), 1, size, file);
  std::fclose(file);
  return read == size;
}

}  // namespace lexon::he_il
