// Hooks the front end into the voice configuration: Configure builds each
// "HTS" record's label normaliser through the builder installed here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vfs {
class Root;
}

namespace Dnn::Frontend {

class CLinguisticBase;

// A CHTSLabelNormalisation over the question file; dimension receives its
// m_dimension. Throws as the normaliser's constructor does.
std::shared_ptr<CLinguisticBase> BuildLabelNormaliser(vfs::Root& root, const std::string& questionFile,
                                                      bool addFrameFeatures, const std::string& subphoneFeats,
                                                      bool continuousFlag, int32_t& dimension);

// Installs BuildLabelNormaliser as the configuration's label-normaliser
// builder, keeping the other builders. The runner calls it once at start-up,
// before any voice loads (not thread-safe).
void InstallLabelNormaliserBuilder();

}  // namespace Dnn::Frontend
