// Configuring the analyser from a resources archive: the seven resources,
// their order, and look-ups in the dictionaries it read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "CTTSEngine.h"
#include "he_fixtures.h"
#include "he_il_fixture.h"
#include "talvex_vfs_loader.h"

using namespace lexon::he_il;
namespace fs = std::filesystem;

namespace {

class Archive {
public:
  Archive() {
    std::string pattern = (fs::temp_directory_path() / "he-archive-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  ~Archive() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void put(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / "lexon_resources" / "he_il" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::shared_ptr<vfs::Root> root() const { return talvex_vfs_loader::vfsLoadTalvexResources(dir_.string()); }

private:
  fs::path dir_;
};

std::map<std::string, std::string> resources() { return he_il_fixture::resources(); }

std::string configureError(const Archive& archive) {
  CTTSEngine engine(48000, 1.0);
  try {
    engine.Configure(archive.root());
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(AnalyserConfigure, ReadsDictionariesAndModel) {
  Archive archive;
  for (const auto& [name, bytes] : resources()) archive.put(name, bytes);
  CTTSEngine engine(48000, 1.0);
  ASSERT_EQ(engine.Configure(archive.root()), 1);
  ASSERT_NE(engine.MainDictionary(), nullptr);
  const auto* value = MainTreeLookup(*engine.MainDictionary(), he_il_fixture::kShalom.c_str());
  ASSERT_NE(value, nullptr);
  const MainDict& d = *engine.MainDictionary();
  EXPECT_STREQ(MainTreeValueDictEntryPhonemes(d.image, d.size, value, 0), he_il_fixture::kShalomReading);
  EXPECT_EQ(NumbersTreeLookup(*engine.MasculineNumbers(), 2), he_il_fixture::numberReading(2, true));
  EXPECT_EQ(NumbersTreeLookup(*engine.FeminineNumbers(), 2), he_il_fixture::numberReading(2, false));
  ASSERT_NE(engine.PosModel(), nullptr);
  EXPECT_EQ(engine.PosModel()->Manifest().at(u"context"), u"2");
  EXPECT_NE(engine.Tagger(), nullptr);
  // The letter-to-sound rules come from the fourth and fifth resources.
  ASSERT_NE(engine.LetterToSound(), nullptr);
  EXPECT_EQ(engine.LetterToSound()->Context(), 1);
  EXPECT_EQ(engine.LetterToSound()->PredictPronunciation("data"), "data1");

  // A second analyser over the same archive reads everything again.
  CTTSEngine second(48000, 1.0);
  ASSERT_EQ(second.Configure(archive.root()), 1);
  EXPECT_NE(second.MainDictionary()->image, engine.MainDictionary()->image);
}

TEST(AnalyserConfigure, FailsAtTheFirstMissingOrBadResource) {
  {
    // Without the seventh resource: the read fails, after the six before it.
    Archive archive;
    for (const auto& [name, bytes] : resources())
      if (name != "pos.model") archive.put(name, bytes);
    EXPECT_EQ(configureError(archive), "file doesn't exist: |lexon_resources/he_il/pos.model|");
  }
  {
    // All seven present but the model is bad: every read happened first and
    // the model reader's error passes through.
    Archive archive;
    for (const auto& [name, bytes] : resources()) archive.put(name, bytes);
    he_fixtures::PosModelSpec bad;
    bad.type = "QN";
    archive.put("pos.model", bad.write());
    EXPECT_EQ(configureError(archive), "Non-GIS model types are not supported");
  }
  {
    Archive archive;
    EXPECT_EQ(configureError(archive), "file doesn't exist: |lexon_resources/he_il/major_dict.bin|");
  }
  {
    // The letter-to-sound tree is read and built before the part-of-speech
    // model: a broken tree fails there.
    Archive archive;
    for (const auto& [name, bytes] : resources()) archive.put(name, bytes);
    archive.put("lts-model.lts", "tree");
    EXPECT_EQ(configureError(archive), "Read Error");
  }
}
