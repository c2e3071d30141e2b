// The virtual file system: one read-only tree of named files over folders,
// memory buffers and zip archives.
//
// Basic usage:
//   ttvfs::Root root;
//   root.AddArchiveLoader(new ttvfs::VFSZipArchiveLoader);
//   root.AddArchive(new ttvfs::DiskFile("voice.zip"), "");   // top level at the root
//   ttvfs::File* f = root.GetFile("Engine_Type");            // names ignore ASCII case
//   if (f && f->open("rb")) { char b[64]; uint64_t n = f->read(b, sizeof b); f->close(); }
// Pointers from a root are valid while the root lives. Nothing here throws.
#pragma once

#include "ttvfs/VFSRefcounted.h"
#include "ttvfs/VFSBase.h"
#include "ttvfs/VFSFile.h"
#include "ttvfs/VFSDir.h"
#include "ttvfs/VFSLoader.h"
#include "ttvfs/VFSRoot.h"
#include "ttvfs/VFSTools.h"
#include "ttvfs/VFSZipArchiveLoader.h"
