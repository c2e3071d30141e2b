// Directories of the virtual file system: the abstract directory, the
// directory with name maps and an optional loader, the disk and memory
// kinds, the node of a root's merged tree and the merged read-only view.
// Lookups report a missing name as null; nothing throws.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vfs/VFSBase.h"
#include "vfs/VFSFile.h"

namespace vfs {

class DirBase;
class DirView;
class VFSLoader;

typedef void (*FileEnumCallback)(File* f, void* user);
typedef void (*DirEnumCallback)(DirBase* d, void* user);

// Name order of every map: bytes compare as unsigned values after folding
// ASCII A-Z to a-z only; independent of the process locale.
int ci_compare(const char* a, const char* b);
struct ci_less {
    bool operator()(const char* a, const char* b) const { return ci_compare(a, b) < 0; }
};

// Path of a child: see the join rules of the directory classes.
std::string joinPath(const std::string& fullName, const std::string& child);

class DirBase : public VFSBase {
public:
    // Keys point into the stored object's own name.
    typedef std::map<const char*, CountedPtr<DirBase>, ci_less> Dirs;

    explicit DirBase(const char* name);
    virtual ~DirBase();

    void clearGarbage() override;

    virtual File* getFileByName(const char* name, bool lazyLoad = true) = 0;
    // Default: "" and "." give this directory; otherwise only the
    // subdirectory map is consulted.
    virtual DirBase* getDirByName(const char* name, bool lazyLoad = true, bool useSubtrees = true);
    virtual File* getFileFromSubdir(const char* subdir, const char* file) = 0;
    virtual void forEachDir(DirEnumCallback f, void* user = nullptr, bool safe = false);
    virtual void forEachFile(FileEnumCallback f, void* user = nullptr, bool safe = false) = 0;
    virtual bool _addToView(char* path, DirView& view) = 0;
    // An empty directory of the same kind, or null for kinds that cannot make one.
    virtual DirBase* createNew(const char* fullName) const = 0;

    // File lookup along a relative path.
    File* getFile(const char* path);
    // Directory lookup along a path, loading lazily, creating nothing.
    DirBase* getDir(const char* path);
    // (directory found or made, or null; the directory the lookup started from)
    std::pair<DirBase*, DirBase*> _getDirEx(const char* path, const char* fullPath, bool forceCreate,
                                            bool lazyLoad, bool useSubtrees);
    DirBase* _createNewSubdir(const char* name) const;
    // The directory at the end of path, made where missing.
    DirBase* _createAndInsertSubtree(const char* path);

protected:
    // Stores d in the subdirectory map under its base name, replacing another entry.
    void _insertSubdir(DirBase* d);

    Dirs _subdirs;
};

class Dir : public DirBase {
public:
    typedef std::map<const char*, CountedPtr<File>, ci_less> Files;

    // The loader is used, not owned; null when the directory has none.
    Dir(const char* name, VFSLoader* loader);
    virtual ~Dir();

    void clearGarbage() override;

    File* getFileByName(const char* name, bool lazyLoad = true) override;
    DirBase* getDirByName(const char* name, bool lazyLoad = true, bool useSubtrees = true) override;
    File* getFileFromSubdir(const char* subdir, const char* file) override;
    void forEachDir(DirEnumCallback f, void* user = nullptr, bool safe = false) override;
    void forEachFile(FileEnumCallback f, void* user = nullptr, bool safe = false) override;
    bool _addToView(char* path, DirView& view) override;

    // Fills the maps from the backing store.
    virtual void load() = 0;

    bool add(File* f);
    // Stores f in the subdirectory named by its full name from position skip on.
    bool _addRecursiveSkip(File* f, size_t skip);
    bool _addSingle(File* f);

    VFSLoader* getLoader() const { return _loader; }

protected:
    Files _files;
    VFSLoader* _loader;
};

class DiskDir : public Dir {
public:
    DiskDir(const char* name, VFSLoader* loader);
    const char* getType() const override { return "DiskDir"; }
    DirBase* createNew(const char* fullName) const override;
    // Rescans the folder; everything cached before is replaced.
    void load() override;
};

class MemDir : public Dir {
public:
    explicit MemDir(const char* name, VFSLoader* loader = nullptr);
    const char* getType() const override { return "MemDir"; }
    DirBase* createNew(const char* fullName) const override;
    void load() override {}
};

// A node of a root's merged tree: child nodes in the subdirectory map, and
// the directories mounted on it (the last one is the newest).
class InternalDir : public DirBase {
public:
    explicit InternalDir(const char* name);
    virtual ~InternalDir();

    const char* getType() const override { return "InternalDir"; }
    void close() override;

    File* getFileByName(const char* name, bool lazyLoad = true) override;
    DirBase* getDirByName(const char* name, bool lazyLoad = true, bool useSubtrees = true) override;
    File* getFileFromSubdir(const char* subdir, const char* file) override;
    void forEachDir(DirEnumCallback f, void* user = nullptr, bool safe = false) override;
    void forEachFile(FileEnumCallback f, void* user = nullptr, bool safe = false) override;
    bool _addToView(char* path, DirView& view) override;
    DirBase* createNew(const char* fullName) const override;

    bool fillView(const char* path, DirView& view);
    void _addMountDir(CountedPtr<DirBase> dir);
    void _removeMountDir(DirBase* dir);
    void _clearDirs();
    void _clearMounts();

    const std::vector<CountedPtr<DirBase>>& mounts() const { return _mounts; }

protected:
    std::vector<CountedPtr<DirBase>> _mounts;
};

// Read-only merged view of several directories, used to enumerate a path
// across every mount. Holds references to its members until init().
class DirView : public DirBase {
public:
    DirView();
    virtual ~DirView();

    const char* getType() const override { return "DirView"; }

    void init(const char* name);
    void add(DirBase* dir);

    File* getFileByName(const char* name, bool lazyLoad = true) override;
    File* getFileFromSubdir(const char* subdir, const char* file) override;
    void forEachDir(DirEnumCallback f, void* user = nullptr, bool safe = false) override;
    void forEachFile(FileEnumCallback f, void* user = nullptr, bool safe = false) override;
    bool _addToView(char* path, DirView& view) override;
    DirBase* createNew(const char* fullName) const override { return nullptr; }

    const std::vector<CountedPtr<DirBase>>& members() const { return _view; }

protected:
    std::vector<CountedPtr<DirBase>> _view;
};

} // namespace vfs
