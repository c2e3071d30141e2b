// A DNN voice's files are read whole within the limit of what they are: the
// pass configurations are settings; the output statistics, the label
// statistics and the variances (float matrices) are tables. A file past its
// kind's limit refuses the voice with "file too large (vfs)" before it is
// unpacked; one past the limit of the kind below still loads.
#include <gtest/gtest.h>

#include <string>

#include "Model.h"
#include "cDnnRunner.h"
#include "runner_fixture.h"
#include "talvex_vfs_loader.h"

using namespace runnertest;
namespace ldr = talvex_vfs_loader;

namespace {

class DnnReadKinds : public ::testing::Test {
protected:
  void TearDown() override { ldr::setReadLimits(ldr::ReadLimits()); }
};

// The load's error text, "(no error)" when the voice loads.
std::string load(const fs::path& path) {
  Model* model = nullptr;
  const std::string error = errorOf([&] { cDnnRunner_CreateModelFromPath(&model, path.c_str(), ""); });
  cDnnRunner_FreeModel(model);
  return error;
}

TEST_F(DnnReadKinds, EachVoiceFileIsBoundByItsKind) {
  TempFolder tmp;
  dnnfixture::VoiceSpec spec;
  spec.acousticHidden = {8};
  const dnnfixture::Files files = dnnfixture::MakeVoice(spec);
  // Limits above every fixture file of their kind (the networks are the
  // models), so that only the grown file can pass one.
  ldr::ReadLimits limits;
  limits.settingBytes = 4096;
  limits.tableBytes = 16384;
  limits.modelBytes = 1u << 20;
  ldr::setReadLimits(limits);
  ASSERT_EQ(load([&] {
              dnnfixture::WriteFile(tmp.path() / "voice.zip", dnnfixture::ZipImage(files));
              return tmp.path() / "voice.zip";
            }()),
            "(no error)");

  // The file of each kind, found by its name's start.
  struct Case {
    const char* prefix;
    ldr::EntryKind kind;
  };
  const Case cases[] = {
      {"conf/test_synth_", ldr::EntryKind::Setting},
      {"conf/test_dur_synth_", ldr::EntryKind::Setting},
      {"w/inter_module/norm_info__mgc", ldr::EntryKind::Table},
      {"w/inter_module/norm_info__dur", ldr::EntryKind::Table},
      {"w/inter_module/label_norm_HTS_", ldr::EntryKind::Table},
      {"w/inter_module/var/mgc_", ldr::EntryKind::Table},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const auto& entry : files)
      if (entry.first.rfind(c.prefix, 0) == 0) name = entry.first;
    ASSERT_FALSE(name.empty()) << c.prefix;
    SCOPED_TRACE(name);
    // Grown with what keeps it valid: configuration comments, whole float
    // rows of the label statistics' width (a matrix read with one column
    // takes any number of floats), which the voice never reaches.
    const auto grownTo = [&](uint64_t bytes) {
      dnnfixture::Files grown = files;
      std::string& content = grown.at(name);
      const char pad = c.kind == ldr::EntryKind::Setting ? '\n' : '\0';
      const size_t unit = c.kind == ldr::EntryKind::Setting ? 1 : content.size();
      while (content.size() < bytes) content += std::string(unit, pad);
      const fs::path path = tmp.path() / "grown.zip";
      dnnfixture::WriteFile(path, dnnfixture::ZipImage(grown));
      return path;
    };
    const uint64_t limit = limits.forKind(c.kind);
    EXPECT_NE(load(grownTo(limit + 1)).find("file too large (vfs)"), std::string::npos);
    // Past the setting limit, a table is not refused for its size (the
    // content may still fail the load for what it holds).
    if (c.kind == ldr::EntryKind::Table) {
      EXPECT_EQ(load(grownTo(limits.settingBytes + 1)).find("file too large (vfs)"), std::string::npos);
    }
  }
}

}  // namespace
