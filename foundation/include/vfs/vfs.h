// The virtual file system: one read-only tree of named files over folders,
// memory buffers and zip archives.
//
// Basic usage:
//   vfs::Root root;
//   root.AddArchiveLoader(new vfs::VFSZipArchiveLoader);
//   root.AddArchive(new vfs::DiskFile("voice.zip"), "");   // top level at the root
//   vfs::File* f = root.GetFile("Engine_Type");            // names ignore ASCII case
//   if (f && f->open("rb")) { char b[64]; uint64_t n = f->read(b, sizeof b); f->close(); }
// Pointers from a root are valid while the root lives. Nothing here throws.
#pragma once

#include "vfs/VFSRefcounted.h"
#include "vfs/VFSBase.h"
#include "vfs/VFSFile.h"
#include "vfs/VFSDir.h"
#include "vfs/VFSLoader.h"
#include "vfs/VFSRoot.h"
#include "vfs/VFSTools.h"
#include "vfs/VFSZipArchiveLoader.h"
