// Test utility: a voice archive (zip) in memory from a set of model files,
// mounted in a vfs::Root the way the library mounts its built-in voices.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "SyntheticVoice.h"
#include "talvex_vfs_loader.h"

namespace hmmvoxtest {

using Files = std::map<std::string, std::string>;

inline std::string zipOf(const Files& files) {
  const std::string path = ::testing::TempDir() + "hmmvox-fixture-" + std::to_string(getpid()) + ".zip";
  std::remove(path.c_str());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, content] : files) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove(path.c_str());
  return bytes.str();
}

// Keeps the archive bytes alive as long as the root that reads them.
struct MountedVoice {
  explicit MountedVoice(const Files& files) : bytes(zipOf(files)), root(talvex_vfs_loader::vfsOpenMemory(bytes)) {}
  std::string bytes;
  std::shared_ptr<vfs::Root> root;
};

inline Files voiceFiles(const std::string& name = "veska") { return hmmvox::voicegen::syntheticVoiceFiles(name); }

}  // namespace hmmvoxtest
