// Every resource a language reads from its archive is bounded by what the
// resource is (a setting, a table, a model): an entry past its kind's limit
// fails the language's load with "file too large (vfs)" before it is unpacked,
// whether it is read whole or line by line. The archives are small zips of
// the fixture resources with one entry replaced by a large, highly
// compressible one.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture_folder.h"
#include "lexon.h"
#include "lexon_fixtures.h"
#include "talvex_vfs_loader.h"

namespace fs = std::filesystem;
namespace ldr = talvex_vfs_loader;

namespace {

// The resources folder as a zip file at `out`, the entry `replaced` (a path
// inside the folder) holding `content` instead of its own bytes.
void zipFolder(const fs::path& folder, const std::string& replaced, const std::string& content, const fs::path& out) {
  int error = 0;
  zip_t* archive = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    zip_source_t* source = nullptr;
    if (name == replaced) {
      source = zip_source_buffer(archive, content.data(), content.size(), 0);
      found = true;
    } else {
      source = zip_source_file(archive, entry.path().c_str(), 0, -1);
    }
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
      zip_discard(archive);
      throw std::runtime_error("cannot add " + name);
    }
  }
  if (!found) {
    zip_discard(archive);
    throw std::runtime_error("no entry " + replaced);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

// Loads the language from the archive; the library's log of the attempt,
// and whether the language is loaded afterwards.
struct LoadResult {
  std::string log;
  bool loaded = false;
};

LoadResult loadFrom(const fs::path& archive, const std::string& language) {
  lexon_InitOptions options;
  lexon_InitializeOptions(&options);
  const std::string path = archive.string();
  options.dataPath = path.c_str();
  testing::internal::CaptureStderr();
  lexon_InitializeEx(&options);
  lexon_EnableLanguage(language.c_str());
  LoadResult result;
  result.log = testing::internal::GetCapturedStderr();
  int err = 0;
  char* phonemes = lexon_PhoneticizeUTF8("a", language.c_str(), &err);
  result.loaded = err != LEXON_ERR_NOT_LOADED;
  lexon_Free(phonemes);
  lexon_Finalize();
  return result;
}

class ResourceBounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { resources_ = new lexon_fixtures::FixtureFolder(); }
  static void TearDownTestSuite() {
    delete resources_;
    resources_ = nullptr;
  }
  void TearDown() override { ldr::setReadLimits(ldr::ReadLimits()); }

  // The language loaded from a zip of the fixture whose entry holds content.
  LoadResult loadWithEntry(const std::string& language, const std::string& entry, const std::string& content) {
    const fs::path archive = scratch_.path() / "resources.zip";
    zipFolder(resources_->path(), entry, content, archive);
    EXPECT_LT(fs::file_size(archive), 2u << 20) << "the archive stays small";
    return loadFrom(archive, language);
  }

  static lexon_fixtures::FixtureFolder* resources_;
  lexon_fixtures::ScratchDir scratch_;
};

lexon_fixtures::FixtureFolder* ResourceBounds::resources_ = nullptr;

TEST_F(ResourceBounds, EachReadIsBoundByTheKindOfItsResource) {
  // Limits above every fixture resource of their kind, so that only the
  // replaced entry can pass one.
  ldr::ReadLimits limits;
  limits.settingBytes = 1024;
  limits.tableBytes = 1u << 20;
  limits.modelBytes = 4u << 20;
  ldr::setReadLimits(limits);

  struct Case {
    const char* language;
    const char* entry;
    ldr::EntryKind kind;
  };
  const Case cases[] = {
      {"de", "lexon_resources/de/de_lex_dict.txt.lexdict", ldr::EntryKind::Table},
      {"de", "lexon_resources/de/de_letter_names.txt", ldr::EntryKind::Table},
      {"de", "lexon_resources/de/de_crf.crf", ldr::EntryKind::Model},
      {"en_us", "lexon_resources/en/en_us_special_cases.txt", ldr::EntryKind::Table},
      {"en_us", "lexon_resources/en/pos_tagger_tagdict.txt", ldr::EntryKind::Table},
      {"en_us", "lexon_resources/en/pos_tagger_weight.txt.bin", ldr::EntryKind::Model},
      {"es_us", "lexon_resources/es_us/es_us_letter_names.txt", ldr::EntryKind::Table},
      {"pt_br", "lexon_resources/pt/pt_phonemes_dict.txt", ldr::EntryKind::Table},
      {"he_il", "lexon_resources/he_il/pos-settings.properties", ldr::EntryKind::Setting},
      {"he_il", "lexon_resources/he_il/major_dict.bin", ldr::EntryKind::Table},
      {"he_il", "lexon_resources/he_il/allophones.xml", ldr::EntryKind::Table},
      {"he_il", "lexon_resources/he_il/lts-model.lts", ldr::EntryKind::Model},
      {"he_il", "lexon_resources/he_il/pos.model", ldr::EntryKind::Model},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.entry);
    // One byte past its kind's limit: refused, and the language not loaded.
    const LoadResult over = loadWithEntry(c.language, c.entry, std::string(limits.forKind(c.kind) + 1, '\n'));
    EXPECT_NE(over.log.find("file too large (vfs)"), std::string::npos) << over.log;
    EXPECT_FALSE(over.loaded);

    // Past the limit of the kind below: not refused for its size (the
    // content may still fail the load for what it holds).
    if (c.kind == ldr::EntryKind::Setting) continue;
    const uint64_t below = limits.forKind(c.kind == ldr::EntryKind::Model ? ldr::EntryKind::Table : ldr::EntryKind::Setting);
    const LoadResult under = loadWithEntry(c.language, c.entry, std::string(below + 1, '\n'));
    EXPECT_EQ(under.log.find("file too large (vfs)"), std::string::npos) << under.log;
  }
}

TEST_F(ResourceBounds, DefaultLimitsRefuseATableThatInflatesPastThem) {
  // A 64 MiB line table in a zip of a few hundred kilobytes: refused by the
  // default table limit instead of being streamed into memory line by line.
  const ldr::ReadLimits defaults;
  for (const char* entry : {"lexon_resources/de/de_letter_names.txt", "lexon_resources/de/de_lex_dict.txt.lexdict"}) {
    SCOPED_TRACE(entry);
    const LoadResult result = loadWithEntry("de", entry, std::string(defaults.tableBytes + 1, 'a'));
    EXPECT_NE(result.log.find("file too large (vfs)"), std::string::npos) << result.log;
    EXPECT_FALSE(result.loaded);
  }
}

TEST_F(ResourceBounds, ModelsPastTheInflateRatioAreRefusedBeforeInflating) {
  // Models within the model limit whose zeros inflate about a thousand
  // times past their compressed bytes: refused by the archive reader before
  // they are inflated, with a line naming the entry; the rest of the
  // archive still reads.
  struct Case {
    const char* language;
    const char* entry;
  };
  const Case cases[] = {
      {"de", "lexon_resources/de/de_crf.crf"},
      {"en_us", "lexon_resources/en/pos_tagger_weight.txt.bin"},
      {"he_il", "lexon_resources/he_il/lts-model.lts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const LoadResult result = loadWithEntry(c.language, c.entry, std::string(6u << 20, '\0'));
    EXPECT_NE(result.log.find(std::string(c.entry) + " declares 6291456 bytes from "), std::string::npos)
        << result.log;
    EXPECT_NE(result.log.find("refused before inflating"), std::string::npos) << result.log;
  }
}

}  // namespace
