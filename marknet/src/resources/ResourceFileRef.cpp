/*
 * Opens one archive entry as a stream that the record owns and later replaces or deletes.
 */
#include "ResourceFileRef.h"

#include "talvex_vfs_loader.h"

namespace mkn {

ResourceFileRef::ResourceFileRef(std::shared_ptr<vfs::Root> r, std::string p) : root(std::move(r)), path(std::move(p)) {}

ResourceFileRef::~ResourceFileRef() { delete stream; }

std::istream* ResourceFileRef::openStream(talvex_vfs_loader::EntryKind kind) {
  vfs::File* file = root ? root->GetFile(path.c_str()) : nullptr;
  if (!file) return nullptr;
  talvex_vfs_loader::vfsCheckEntrySize(file, kind);
  auto* opened = new talvex_vfs_loader::VFSFileIStream(file);
  // Deleted only now, so a throw above leaves the earlier stream in place.
  delete stream;
  stream = opened;
  return stream;
}

}  // namespace mkn
