// One file of an opened resource archive while libmarknet initialises: the
// root it lives in (shared), its path inside the archive, and the stream
// opened on it (owned, deleted with the record).
#pragma once

#include <istream>
#include <memory>
#include <string>

#include "talvex_vfs_loader.h"
#include "vfs/vfs.h"

namespace mkn {

struct ResourceFileRef {
  std::shared_ptr<vfs::Root> root;
  std::string path;
  std::istream* stream = nullptr;

  ResourceFileRef(std::shared_ptr<vfs::Root> root, std::string path);
  ~ResourceFileRef();
  ResourceFileRef(const ResourceFileRef&) = delete;
  ResourceFileRef& operator=(const ResourceFileRef&) = delete;

  // Looks the path up in the root and opens a stream over the file (the one
  // held before is deleted). Null when the file is missing; a file past the
  // size limit of its kind throws std::runtime_error "file too large (vfs)"
  // before anything is read.
  std::istream* openStream(talvex_vfs_loader::EntryKind kind);
};

}  // namespace mkn
