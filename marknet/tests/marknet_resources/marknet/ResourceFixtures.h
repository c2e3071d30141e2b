// Small resource archives for libmarknet's resource tests: files written
// below a private temp folder as a folder tree or a zip, opened with the
// archive loader.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "../../../../engine/tests/model/VoiceArchiveFixture.h"
#include "talvex_vfs_loader.h"

namespace marknettest {

using Entries = std::map<std::string, std::string>;
using modeltest::TempFolder;

enum class Form { Folder, Zip, Memory };

inline const char* formName(Form form) {
  switch (form) {
    case Form::Folder: return "folder";
    case Form::Zip: return "zip";
    case Form::Memory: return "memory";
  }
  return "?";
}

// An opened archive holding entries; the memory image lives as long as it.
struct Archive {
  std::string image;
  std::shared_ptr<vfs::Root> root;
};

inline std::unique_ptr<Archive> openArchive(const TempFolder& tmp, const std::string& stem, Form form,
                                            const Entries& entries) {
  auto archive = std::make_unique<Archive>();
  if (form == Form::Folder) {
    const auto dir = tmp.path / stem;
    for (const auto& [name, content] : entries) modeltest::writeFile(dir / name, content);
    archive->root = talvex_vfs_loader::vfsLoadTalvexResources(dir.string());
  } else if (form == Form::Zip) {
    const auto path = tmp.path / (stem + ".zip");
    modeltest::writeFile(path, modeltest::zipBytes(entries));
    archive->root = talvex_vfs_loader::vfsLoadTalvexResources(path.string());
  } else {
    archive->image = modeltest::zipBytes(entries);
    archive->root = talvex_vfs_loader::vfsOpenMemory(archive->image.data(), archive->image.size());
  }
  return archive;
}

}  // namespace marknettest
