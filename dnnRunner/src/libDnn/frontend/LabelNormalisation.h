// Linguistic features of DNN voices: HTS full-context label lines become
// rows of numeric features, one column per question of the voice's question
// set followed by the frame-position features of the subphone mode.
//
// Class tree (each derives from the one above):
//   CLinguisticBase            per-utterance driver PerformNormalisation
//   CLabelNormalisation        picks the loader by label type
//   CHTSLabelNormalisation     question set, matching, the two loaders
//   CHTSDurationLabelNormalisation   one row of answers per label line
//
// A normaliser is built once while a voice configuration loads and is only
// read afterwards: every operation used during synthesis is const and may
// run on several threads at once. The binary question matching spreads over
// the process-wide OpenMP team; its answers never depend on the team size.
//
// Failures are std::runtime_error with a short message (also logged); bad
// voice data never ends the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "Definitions.h"

namespace vfs {
class Root;
}

namespace Dnn::Frontend {

// Rows a label matrix (or duration matrix) may hold: 500 s of 5-ms frames.
inline constexpr int32_t kMaxLabelRows = 100000;

class CLinguisticBase {
public:
  explicit CLinguisticBase(int dimension) : m_baseDimension(dimension) {}
  virtual ~CLinguisticBase() = default;

  // Replaces the matrix of outputs[k] with the label matrix of labels[k];
  // names stay. Throws when the two lists differ in length (before any
  // extraction) and passes on the loaders' errors.
  void PerformNormalisation(const std::vector<std::vector<std::string>>& labels, std::vector<MatrixFile>& outputs,
                            const std::string& labelType) const;

  virtual MatrixRXf ExtractLinguisticFeatures(const std::vector<std::string>& lines,
                                              const std::string& labelType) const = 0;

  int32_t m_baseDimension;  // label normalisers pass 0; not read
};

class CLabelNormalisation : public CLinguisticBase {
public:
  // Both strings are ignored.
  CLabelNormalisation(const std::string& first, const std::string& second);
  ~CLabelNormalisation() override = default;

  // "phone_align" and "state_align" choose the loader; any other type is
  // logged (critical) and gives an empty 0 x 0 matrix.
  MatrixRXf ExtractLinguisticFeatures(const std::vector<std::string>& lines,
                                      const std::string& labelType) const override;
  virtual MatrixRXf LoadLabelsWithPhoneAlignment(const std::vector<std::string>& lines) const = 0;
  virtual MatrixRXf LoadLabelsWithStateAlignment(const std::vector<std::string>& lines) const = 0;

  int32_t m_dimension = 0;  // width of every label-matrix row, set by the derived class
};

// One compiled pattern of a binary question.
struct FastRegex {
  // 0: the label contains literal; 1: starts with it; 2: ends with it;
  // 3: a search of regex finds a match.
  int32_t matchType = 0;
  std::string literal;
  boost::regex regex;  // compiled for type 3 only
};

using BinaryQuestionMap = std::unordered_map<std::string, std::vector<FastRegex>>;
using ContinuousQuestionMap = std::unordered_map<std::string, boost::regex>;

class CHTSLabelNormalisation : public CLabelNormalisation {
public:
  // Loads the question file from root; a missing or unreadable file (one
  // past the size limit of a table too) gives an empty question set and a
  // dimension of 0. Throws when the file is invalid ("The question set is
  // not defined correctly: ..."), beyond the resource bounds of 20,000
  // questions or 200,000 patterns, and for an unknown subphone mode
  // ("Unknown value for subphoneFeats: ...").
  CHTSLabelNormalisation(vfs::Root& root, const std::string& questionFile, bool addFrameFeatures,
                         const std::string& subphoneFeats, bool continuousFlag);
  ~CHTSLabelNormalisation() override;

  MatrixRXf LoadLabelsWithPhoneAlignment(const std::vector<std::string>& lines) const override;
  MatrixRXf LoadLabelsWithStateAlignment(const std::vector<std::string>& lines) const override;

  // Question set reading (the members below are not touched).
  std::pair<BinaryQuestionMap, ContinuousQuestionMap> LoadQuestionSetContinous(vfs::Root& root,
                                                                              const std::string& fileName);
  // The raw patterns and lines of a question file on the host file system;
  // root is not used.
  std::pair<std::unordered_map<std::string, std::vector<std::string>>, std::unordered_map<std::string, std::string>>
  LoadQuestionSet(vfs::Root& root, const std::string& path);
  // HTS wildcard pattern to regular-expression text; the argument is set
  // to the result as well.
  std::string Wildcards2regex(std::string& pattern, bool convertNumberPattern);

  // Answers of one label: 1 x (binary questions), each 1 or 0.
  MatrixRXf PatternMatchingBinary(const std::string& label) const;
  // 1 x (continuous questions): the captured number, or -1 when the
  // question does not apply. A capture that is not a number throws
  // std::invalid_argument ("stod").
  MatrixRXf PatternMatchingContinousPosition(const std::string& label) const;

  // The 3 x 600 table of the start, middle and end bumps; numStates must be 3.
  MatrixRXf ComputeCoarseCodingFeatures(int32_t numStates);
  // N x 3 coarse-coding values of the frames of an N-frame phone (mode
  // "coarse_coding" only).
  MatrixRXf ExtractCoarseCodingFeaturesRelative(int32_t frameCount) const;

  // Training-side duration data (host files in, float matrix files out).
  void PrepareDurData(vfs::Root& root, const std::vector<std::string>& inputFiles,
                      const std::vector<std::string>& outputFiles, const std::string& labelType,
                      std::string& featureType);
  MatrixRXf ExtractDurFeatures(vfs::Root& root, const std::string& inputFile, const std::string& outputFile,
                               const std::string& labelType, const std::string& featureType,
                               const std::string& unitSize, const std::string& featSize);
  MatrixRXf ExtractDurFromStateAlignmentLabels(const std::string& fileName, const std::string& featureType,
                                               const std::string& unitSize, const std::string& featSize);
  MatrixRXf ExtractDurFromPhoneAlignmentLabels(const std::string& fileName, const std::string& featureType,
                                               const std::string& unitSize, const std::string& featSize);
  // Frame features (coarse coding and phone length) of phone durations in
  // frames; a non-empty file name first replaces durations from that file.
  MatrixRXf ExtractDurationalFeatures(vfs::Root& root, const std::string& durationFile, MatrixRXf& durations);

  std::unordered_map<std::string, std::vector<std::string>> m_questionPatterns;  // stays empty
  std::unordered_map<std::string, std::string> m_questionLines;                  // stays empty
  ContinuousQuestionMap m_continuousQuestions;  // keyed "0", "1", ...
  std::vector<std::vector<FastRegex>> m_binaryQuestions;
  int32_t m_dictSize = 0;  // binary + continuous questions
  bool m_continuousFlag = false;
  bool m_addFrameFeatures = false;
  std::string m_subphoneFeats;
  int32_t m_frameFeatureSize = 0;
  MatrixRXf m_coarseCodingFeatures;  // 3 x 600 in mode "coarse_coding", else empty

  // Writes the m_dictSize answers of label (binary first) to out.
  void FillLabelVector(const std::string& label, float* out) const;

private:
  void FillBinaryAnswers(const std::string& label, float* out) const;
  void FillContinuousAnswers(const std::string& label, float* out) const;
  void CheckWidth() const;
  // The continuous questions in index order (copies share the compiled form).
  std::vector<boost::regex> m_continuousOrder;
};

// Duration-model variant: one row of answers per label line, width m_dictSize.
class CHTSDurationLabelNormalisation : public CHTSLabelNormalisation {
public:
  CHTSDurationLabelNormalisation(vfs::Root& root, const std::string& questionFile, const std::string& subphoneFeats,
                                 bool continuousFlag);
  ~CHTSDurationLabelNormalisation() override;

  using CHTSLabelNormalisation::LoadLabelsWithStateAlignment;
  // One row per non-empty line of the host file; the last field of each
  // line is the label. root and the flag are not used.
  MatrixRXf LoadLabelsWithStateAlignment(vfs::Root& root, const std::string& fileName, bool unused);
};

// Extractor of the "composed" label style, which this system does not
// support: construction and every operation throw.
class CLabelComposer {
public:
  CLabelComposer();
  void LoadLabelConfiguration(const std::string& labelConfig);
  int ComputeLabelDimension();
  void PrecompileXpaths();

private:
  std::shared_ptr<spdlog::logger> m_logger;
};

// Regular-expression text helpers of the question set.
std::string regex_fix(const std::string& s);         // "\-" becomes "-"
std::string regex_escape(const std::string& s);      // backslash before . ^ $ | ( ) [ ] { } * + ? and backslash
std::string regex_unescape(const std::string& s);    // drops the backslash of escaped ^ \ * + ? | { [ } ] - $ . #
bool regex_has_regex_char(const std::string& s);     // s is not a plain literal in escaped form

}  // namespace Dnn::Frontend
