/*
 * Drives feature extraction over a list of utterances: the base class calls the virtual extractor
 * for each one, and the label class forwards it by label type to a loader that a derived class
 * supplies. The composer operations only throw.
 */
#include "LabelLine.h"
#include "LabelNormalisation.h"

namespace Dnn::Frontend {

void CLinguisticBase::PerformNormalisation(const std::vector<std::vector<std::string>>& labels,
                                           std::vector<MatrixFile>& outputs, const std::string& labelType) const {
  auto log = GetLogger("performNormalisation");
  log->info("Perform linguistic feature extraction");
  if (labels.size() != outputs.size())
    detail::Fail(log, spdlog::level::err, "The number of input and output linguistic files should be the same!");
  // Outputs are replaced one by one, so if an extraction throws, earlier entries already hold new
  // matrices while this one and the later ones keep their old data.
  for (size_t k = 0; k < labels.size(); ++k) outputs[k].data = ExtractLinguisticFeatures(labels[k], labelType);
}

CLabelNormalisation::CLabelNormalisation(const std::string& /*first*/, const std::string& /*second*/)
    : CLinguisticBase(0) {}

MatrixRXf CLabelNormalisation::ExtractLinguisticFeatures(const std::vector<std::string>& lines,
                                                         const std::string& labelType) const {
  if (labelType == "phone_align") return LoadLabelsWithPhoneAlignment(lines);
  if (labelType == "state_align") return LoadLabelsWithStateAlignment(lines);
  // Logged but not thrown, so PerformNormalisation carries on and stores an empty matrix for every
  // utterance.
  GetLogger("labels")->critical("We don't support " + labelType + " labels as of now!!");
  return MatrixRXf();
}

CLabelComposer::CLabelComposer() : m_logger(GetLogger("labels")) {
  throw std::runtime_error("LabelComposer is needed after all :(");
}

void CLabelComposer::LoadLabelConfiguration(const std::string& /*labelConfig*/) {
  throw std::runtime_error("LabelComposer is needed after all :(");
}

int CLabelComposer::ComputeLabelDimension() { throw std::runtime_error("LabelComposer is needed after all :("); }

void CLabelComposer::PrecompileXpaths() {
  throw std::runtime_error("LabelComposer::PrecompileXpaths does not exist and must not be called");
}

}  // namespace Dnn::Frontend
