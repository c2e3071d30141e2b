/*
 * Loads the Hebrew resources into dictionaries, letter-to-sound rules and a tagger, and passes
 * text on to the sentence splitter. Configure has to run before the dictionaries or the tagger are
 * used, as their pointers are null until then; ParseText needs none of them. The dictionaries
 * point into image strings held by the engine.
 */
#include "CTTSEngine.h"

#include "talvex_vfs_loader.h"

namespace lexon::he_il {

namespace {

const char* const kFolder = "lexon_resources/he_il/";

// The handle borrows the bytes: the string must outlive it and must not be reassigned or changed
// meanwhile.
template <typename Dict>
std::unique_ptr<Dict> dictOver(const std::string& image) {
  auto d = std::make_unique<Dict>();
  d->image = reinterpret_cast<const uint8_t*>(image.data());
  d->size = image.size();
  return d;
}

}  // namespace

CTTSEngine::~CTTSEngine() {
  mainDict_.reset();
  masculine_.reset();
  feminine_.reset();
  lts_.reset();
  posModel_.reset();
  tagger_.reset();
}

int CTTSEngine::Configure(std::shared_ptr<vfs::Root> root) {
  const std::string folder = kFolder;
  using talvex_vfs_loader::EntryKind;
  auto read = [&](const char* name, EntryKind kind) {
    return talvex_vfs_loader::vfsReadFile(*root, folder + name, kind);
  };
  mainImage_ = read("major_dict.bin", EntryKind::Table);
  masculineImage_ = read("numbers_M.bin", EntryKind::Table);
  feminineImage_ = read("numbers_F.bin", EntryKind::Table);
  // Unlike the three images, which are members, these four texts are locals and end with the call.
  std::string allophones = read("allophones.xml", EntryKind::Table);
  std::string tree = read("lts-model.lts", EntryKind::Model);
  std::string manifest = read("pos-settings.properties", EntryKind::Setting);
  std::string model = read("pos.model", EntryKind::Model);

  mainDict_ = dictOver<MainDict>(mainImage_);
  masculine_ = dictOver<NumbersDict>(masculineImage_);
  feminine_ = dictOver<NumbersDict>(feminineImage_);
  lts_ = std::make_unique<CTreeLts>(talvex_common::Resource(allophones), talvex_common::Resource(tree));
  // The tagger is freed before the model it borrows.
  tagger_.reset();
  posModel_ = std::make_unique<CPOSModel>(talvex_common::Resource(manifest), talvex_common::Resource(model));
  // The pointer is never null here, because the CPOSModel constructor throws when it can't build a
  // model.
  tagger_ = std::make_unique<CMaxEntPosTagger>(posModel_->Model());
  return 1;
}

int CTTSEngine::ParseText(const std::u16string& text, std::vector<CSentenceFragment>& fragments) const {
  ParseTextInto(text, fragments);
  return 1;
}

}  // namespace lexon::he_il
