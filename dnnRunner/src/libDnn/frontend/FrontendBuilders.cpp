/*
 * Builds a label normaliser behind its base class pointer, reports its vector width, and registers
 * that build function with the voice configuration.
 */
#include "FrontendBuilders.h"

#include "Configuration.h"
#include "LabelNormalisation.h"

namespace Dnn::Frontend {

std::shared_ptr<CLinguisticBase> BuildLabelNormaliser(vfs::Root& root, const std::string& questionFile,
                                                      bool addFrameFeatures, const std::string& subphoneFeats,
                                                      bool continuousFlag, int32_t& dimension) {
  auto normaliser =
      std::make_shared<CHTSLabelNormalisation>(root, questionFile, addFrameFeatures, subphoneFeats, continuousFlag);
  dimension = normaliser->m_dimension;
  return normaliser;
}

void InstallLabelNormaliserBuilder() {
  // The current set is fetched, changed in one member and stored whole, because storing a fresh
  // set would drop the other builders.
  Configuration::ConfigurationBuilders builders = Configuration::GetConfigurationBuilders();
  builders.labelNormaliser = &BuildLabelNormaliser;
  Configuration::SetConfigurationBuilders(std::move(builders));
}

}  // namespace Dnn::Frontend
