// Removal of the rows of silent phones or states from label matrices, using
// the utterance's label lines and the voice's silence patterns.
//
// A remover belongs to one thread: the silence test normalises its stored
// patterns on first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Definitions.h"

namespace vfs {
class Root;
}

namespace Dnn::Frontend {

class CSilenceRemover {
public:
  CSilenceRemover(int32_t nCmp, const std::vector<std::string>& silencePatterns, const std::string& labelType,
                  bool removeFrameFeatures, const std::string& subphoneFeats);

  // outputs[i] = the rows of inputs[i] that belong to non-silent labels of
  // labels[i]; names stay. Throws for lists of different lengths, a matrix
  // whose width is not nCmp, and malformed label lines.
  void RemoveSilence(const std::vector<MatrixFile>& inputs, const std::vector<std::vector<std::string>>& labels,
                     std::vector<MatrixFile>& outputs);
  // Indices of the rows to keep, under phone-aligned / state-aligned reading.
  std::vector<int32_t> LoadPhoneAlignment(const std::vector<std::string>& lines);
  std::vector<int32_t> LoadAlignment(const std::vector<std::string>& lines, const std::string& unused);
  bool CheckSilencePattern(const std::string& label);

  // Training side: trims the named feature files by the 0/1 silence column
  // silenceFeatureIndex of the label matrices, keeping percentToKeep percent
  // of the silent frames (every n-th) after the others.
  static void TrimSilence(vfs::Root& root, const std::vector<std::string>& inList, std::vector<MatrixFile>& outList,
                          int32_t inDimension, const std::vector<MatrixFile>& labelList, int32_t labelDimension,
                          int32_t silenceFeatureIndex, int32_t percentToKeep);

  std::vector<std::string> m_silencePattern;
  int32_t m_silencePatternCount;
  std::string m_labelType;
  bool m_removeFrameFeatures;
  std::string m_subphoneFeats;
  int32_t m_nCmp;

private:
  std::vector<int32_t> keptRows(const std::vector<std::string>& lines, bool stateAligned);
};

}  // namespace Dnn::Frontend
