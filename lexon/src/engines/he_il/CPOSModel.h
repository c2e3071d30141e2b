#pragma once
// The Hebrew part-of-speech model: a manifest of key=value lines and a binary
// GIS maximum-entropy model, read from two resources.
#include <map>
#include <memory>
#include <string>

#include "G2P/CMaxEntModel.h"
#include "Resource.h"

namespace lexon::he_il {

class CBaseModel {
public:
  virtual ~CBaseModel() = default;
};

class CPOSModel : public CBaseModel {
public:
  // Reads the manifest, then the model. Every failure of the model throws
  // and leaves nothing behind.
  CPOSModel(const talvex_common::Resource& manifest, const talvex_common::Resource& model);

  void LoadManifest(const talvex_common::Resource& resource);
  // Besides the reading errors ("Read Error", the infinities, "Non-GIS model
  // types are not supported", std::length_error for negative counts), refuses
  // a model whose correction constant is 0, whose patterns name an outcome
  // that does not exist, or whose predicate count differs from the number of
  // parameter records.
  void LoadModel(const talvex_common::Resource& resource);

  const std::map<std::u16string, std::u16string>& Manifest() const { return manifest_; }
  const CMaxEntModel* Model() const { return model_.get(); }

private:
  std::map<std::u16string, std::u16string> manifest_;
  std::unique_ptr<CMaxEntModel> model_;
};

}  // namespace lexon::he_il
