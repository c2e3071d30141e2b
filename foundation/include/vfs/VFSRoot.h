// The root every archive reader holds: a merged tree of InternalDir nodes on
// which directories are mounted, loaders that find files on demand, and
// archive loaders. One root is used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "vfs/VFSDir.h"
#include "vfs/VFSLoader.h"

namespace vfs {

class Root {
public:
    struct _LoaderInfo {
        bool pathWasNull;
        std::string path;
    };

    Root();
    virtual ~Root();

    virtual void Clear();
    virtual void ClearGarbage();

    // Lookups through the merged tree, then through each loader. A pointer
    // returned stays valid while the root and the directory holding it live;
    // take a reference (incref) to keep it longer.
    File* GetFile(const char* path);
    DirBase* GetDir(const char* path, bool create = false);

    // Mounts the directory at src on the node dest.
    bool Mount(const char* src, const char* dest);
    bool Unmount(const char* src, const char* dest);
    // subdir null: the node named by dir's full name.
    void AddVFSDir(DirBase* dir, const char* subdir = nullptr);
    bool RemoveVFSDir(DirBase* dir, const char* subdir = nullptr);

    // The archive's directory, mounted on subdir (or the file's full name when
    // null); null when the file does not open or no archive loader takes it.
    DirBase* AddArchive(File* file, const char* subdir = nullptr, void* opaque = nullptr);
    DirBase* AddArchive(const char* path, void* opaque = nullptr);

    int AddLoader(VFSLoader* loader, const char* path = nullptr);
    int AddArchiveLoader(VFSArchiveLoader* loader);
    // Indexes must be valid; path is not used.
    void RemoveLoader(int index, const char* path = nullptr);
    void RemoveArchiveLoader(int index);

    // Calls dirCb for each directory and fileCb once per distinct file name
    // (newest mount wins) of every directory that answers to path.
    bool ForEach(const char* path, FileEnumCallback fileCb = nullptr, DirEnumCallback dirCb = nullptr,
                 void* user = nullptr, bool safe = false);
    bool FillDirView(const char* path, DirView& view);

    InternalDir* GetDirRoot();

private:
    DirBase* _GetDirByLoader(VFSLoader* loader, const char* path, const char* unmangled);

    std::vector<CountedPtr<VFSLoader>> loaders;
    CountedPtr<InternalDir> merged;
    std::vector<CountedPtr<VFSArchiveLoader>> archLdrs;
    std::vector<_LoaderInfo> loaderInfo;
};

} // namespace vfs
