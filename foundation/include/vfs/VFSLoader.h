// Loaders find files and folders on demand for a root; archive loaders turn
// an archive file into a directory tree.
#pragma once

#include <string>

#include "vfs/VFSDir.h"
#include "vfs/VFSFile.h"

namespace vfs {

class VFSLoader : public RefcountedT<int> {
public:
    VFSLoader() : root(nullptr) {}
    virtual ~VFSLoader() {}

    // path: the normalised path; unmangledPath: the text the caller gave.
    virtual File* Load(const char* path, const char* unmangledPath) = 0;
    virtual DirBase* LoadDir(const char* path, const char* unmangledPath) { return nullptr; }

    DirBase* getRoot() const { return root; }

protected:
    // Not owned here: the mount that Root::AddLoader makes holds it.
    DirBase* root;
};

// Files and folders on disk; relative paths resolve against the current directory.
class DiskLoader : public VFSLoader {
public:
    DiskLoader();
    virtual ~DiskLoader();

    File* Load(const char* path, const char* unmangledPath) override;
    DirBase* LoadDir(const char* path, const char* unmangledPath) override;

    // Keeps a folder archive closed: once set, Load and LoadDir refuse any
    // path with a ".." component and any absolute path that is not folder
    // itself or below it. Relative paths without ".." stay allowed.
    void confineTo(const std::string& folder);

private:
    bool _allowed(const char* path) const;
    // Confined only: true when a component of found below the folder is a link.
    bool _crossesLink(const std::string& found) const;

    CountedPtr<DirBase> _ownRoot; // keeps the root alive while no mount holds it
    bool _confined = false;
    std::string _confineFolder;
};

class VFSArchiveLoader : public RefcountedT<int> {
public:
    virtual ~VFSArchiveLoader() {}
    // The archive's directory tree, or null when archive is not of this kind.
    virtual Dir* Load(File* archive, VFSLoader** loaderOut, void* opaque = nullptr) = 0;
};

} // namespace vfs
