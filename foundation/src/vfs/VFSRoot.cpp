// The root of the virtual file system and the disk loader.
#include "vfs/VFSRoot.h"

#include <sys/stat.h>

#include <cstring>

#include "vfs/VFSTools.h"

namespace vfs {

// ---------------- DiskLoader ----------------

DiskLoader::DiskLoader() {
    // The empty name makes joinPath return top-level names unchanged, so the tree mirrors paths as
    // they are written. Passing this lets folders that lack an entry come back to Load and
    // LoadDir.
    root = new DiskDir("", this);
    _ownRoot = root;
}

DiskLoader::~DiskLoader() {}

void DiskLoader::confineTo(const std::string& folder) {
    _confineFolder = folder;
    FixPath(_confineFolder);
    _confined = true;
}

namespace {
// Compares whole components: "a/../b" matches, "a/..b" does not.
bool hasDotDotComponent(const char* p) {
    while (*p) {
        const char* slash = std::strchr(p, '/');
        size_t len = slash ? (size_t)(slash - p) : std::strlen(p);
        if (len == 2 && p[0] == '.' && p[1] == '.')
            return true;
        if (!slash)
            break;
        p = slash + 1;
    }
    return false;
}
} // namespace

bool DiskLoader::_allowed(const char* path) const {
    if (!_confined)
        return true;
    const std::string& base = _confineFolder;
    size_t n = base.size();
    if (base == path)
        return true;
    // The prefix must end at a component boundary: with "/voices" as the folder, "/voices/a"
    // matches, but "/voices2/a" does not and is refused below as an absolute path.
    if (n && std::strncmp(path, base.c_str(), n) == 0 && (path[n] == '/' || base.back() == '/'))
        return !hasDotDotComponent(path + n);
    if (path[0] == '/')
        return false;
    return !hasDotDotComponent(path);
}

namespace {

// The path on disk that matches path when ASCII letter case is ignored, as
// names of the file system compare everywhere else; empty when none does.
// An exact match is taken first; otherwise each missing component is looked
// for in its folder (the first match in name order wins).
std::string findIgnoringCase(const std::string& path) {
    if (FileExists(path.c_str()))
        return path;
    std::string built;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        built = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string component = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // One past the end marks the last component as taken and ends the loop. After a trailing
        // "/" pos equals the size instead, where substr still works and yields an empty component.
        pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
        if (component.empty())
            continue;
        std::string exact = built + component;
        if (FileExists(exact.c_str())) {
            built = exact;
        } else {
            std::deque<std::string> names, dirs;
            const char* where = built.empty() ? "" : built.c_str();
            GetFileList(where, names);
            GetDirList(where, dirs, 0);
            // Files and folders are put together before best points into names, as a later
            // insertion could invalidate the pointer. If "README" and "Readme" both match
            // "readme", "README" wins, since capitals sort first.
            names.insert(names.end(), dirs.begin(), dirs.end());
            const std::string* best = nullptr;
            for (const std::string& n : names)
                if (ci_compare(n.c_str(), component.c_str()) == 0 && (!best || n < *best))
                    best = &n;
            if (!best)
                return std::string();
            built += *best;
        }
        if (pos <= path.size())
            built += '/';
    }
    return built;
}

} // namespace

bool DiskLoader::_crossesLink(const std::string& found) const {
    if (!_confined)
        return false;
    // Every component below the folder must be what it says, not a link that
    // could lead outside the folder.
    size_t pos = 0;
    // The folder itself may be a link, so checking starts behind it. For folder "/v" and found
    // "/v/a/b", first "/v/a" and then "/v/a/b" is tested. A path without that prefix is tested
    // from its first component.
    if (found.compare(0, _confineFolder.size(), _confineFolder) == 0)
        pos = _confineFolder.size();
    while (pos < found.size()) {
        size_t slash = found.find('/', pos + 1);
        std::string prefix = found.substr(0, slash == std::string::npos ? found.size() : slash);
        // lstat on a name ending in "/" would follow the link, so such a prefix is not tested.
        if (!prefix.empty() && prefix.back() != '/') {
            struct stat st;
            if (::lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return true;
        }
        if (slash == std::string::npos)
            break;
        pos = slash;
    }
    return false;
}

// The request is judged as written, the links by the spelling found on disk. Nothing is opened
// here; DiskFile::open makes its own checks on the file later.
File* DiskLoader::Load(const char* path, const char*) {
    if (!_allowed(path))
        return nullptr;
    std::string found = findIgnoringCase(path);
    if (found.empty() || _crossesLink(found))
        return nullptr;
    return new DiskFile(found.c_str());
}

DirBase* DiskLoader::LoadDir(const char* path, const char*) {
    if (!_allowed(path))
        return nullptr;
    std::string found = findIgnoringCase(path);
    if (found.empty() || _crossesLink(found) || !IsDirectory(found.c_str()))
        return nullptr;
    return root->_createAndInsertSubtree(found.c_str());
}

// ---------------- Root ----------------

Root::Root() : merged(new InternalDir("")) {}

// The tree is released before the loaders because its directories keep the loader they were built
// with.
Root::~Root() {
    loaderInfo.clear();
    archLdrs.clear();
    merged = nullptr;
    loaders.clear();
}

void Root::Clear() {
    merged->_clearDirs();
    merged->_clearMounts();
    loaders.clear();
    archLdrs.clear();
    loaderInfo.clear();
}

void Root::ClearGarbage() {
    merged->clearGarbage();
}

File* Root::GetFile(const char* path) {
    std::string p = path ? path : "";
    FixPath(p);
    if (File* f = merged->getFile(p.c_str()))
        return f;
    for (auto& loader : loaders) {
        File* f = loader->Load(p.c_str(), path);
        if (!f)
            continue;
        // Place the file below the loader's root so the tree finds it next time.
        Dir* d = dynamic_cast<Dir*>(loader->getRoot());
        if (d && d->add(f))
            return f;
        // No directory took the file, so it is deleted here unless something else holds a
        // reference.
        if (f->getRefCount() == 0)
            delete f;
    }
    return nullptr;
}

// Returns the node rather than the loaded directory, so the caller sees everything mounted at that
// path, later mounts included.
DirBase* Root::_GetDirByLoader(VFSLoader* loader, const char* path, const char* unmangled) {
    DirBase* d = loader->LoadDir(path, unmangled);
    if (!d)
        return nullptr;
    CountedPtr<DirBase> hold(d);
    InternalDir* node = dynamic_cast<InternalDir*>(merged->_createAndInsertSubtree(path));
    if (!node)
        return nullptr;
    node->_addMountDir(d);
    return node;
}

// Asks the merged tree first, then the loaders in order, and only then, with create, makes an
// empty node. The result can be a mounted directory instead of an InternalDir, so callers that
// change mounts test its type.
DirBase* Root::GetDir(const char* path, bool create) {
    std::string p = path ? path : "";
    FixPath(p);
    if (p.empty())
        return merged;
    if (DirBase* d = merged->getDir(p.c_str()))
        return d;
    for (auto& loader : loaders)
        if (DirBase* d = _GetDirByLoader(loader, p.c_str(), path))
            return d;
    return create ? merged->_createAndInsertSubtree(p.c_str()) : nullptr;
}

void Root::AddVFSDir(DirBase* dir, const char* subdir) {
    if (!dir)
        return;
    CountedPtr<DirBase> hold(dir);
    // Always a node of the merged tree, made when missing: the mount point is
    // walked through child nodes only, never through a mounted directory
    // (which is no node and could not carry the mount).
    InternalDir* node = dynamic_cast<InternalDir*>(merged->_createAndInsertSubtree(subdir ? subdir : dir->fullname()));
    if (node)
        node->_addMountDir(hold);
}

bool Root::Mount(const char* src, const char* dest) {
    DirBase* d = GetDir(src, true);
    if (!d)
        return false;
    AddVFSDir(d, dest);
    return true;
}

bool Root::Unmount(const char* src, const char* dest) {
    DirBase* d = GetDir(src, false);
    if (!d)
        return false;
    return RemoveVFSDir(d, dest);
}

// True means that the mount point is a node of the merged tree, even if dir was not mounted on it.
bool Root::RemoveVFSDir(DirBase* dir, const char* subdir) {
    if (!dir)
        return false;
    InternalDir* node = dynamic_cast<InternalDir*>(GetDir(subdir ? subdir : dir->fullname(), false));
    if (!node)
        return false;
    node->_removeMountDir(dir);
    return true;
}

DirBase* Root::AddArchive(File* file, const char* subdir, void* opaque) {
    if (!file)
        return nullptr;
    CountedPtr<File> hold(file);
    if (!file->open("rb"))
        return nullptr;
    Dir* dir = nullptr;
    VFSLoader* loaderOut = nullptr;
    for (auto& al : archLdrs) {
        // Reset for each attempt, so a loader left by an archive loader that then gave up is not
        // registered with another one's directory.
        loaderOut = nullptr;
        if ((dir = al->Load(file, &loaderOut, opaque)))
            break;
    }
    if (!dir)
        return nullptr;
    if (loaderOut) {
        // loaders and loaderInfo share their indexes, which RemoveLoader relies on, so they must
        // grow and shrink together.
        loaders.push_back(loaderOut);
        loaderInfo.push_back(_LoaderInfo{true, std::string()});
    }
    AddVFSDir(dir, subdir ? subdir : file->fullname());
    return dir;
}

DirBase* Root::AddArchive(const char* path, void* opaque) {
    return AddArchive(GetFile(path), path, opaque);
}

// A null path mounts the loader's root under its own full name. The record keeps null apart from
// "" so that RemoveLoader looks in the same place. The returned index shifts down when an earlier
// loader is removed.
int Root::AddLoader(VFSLoader* loader, const char* path) {
    loaders.push_back(loader);
    loaderInfo.push_back(_LoaderInfo{path == nullptr, path ? std::string(path) : std::string()});
    AddVFSDir(loader->getRoot(), path);
    return (int)loaders.size() - 1;
}

int Root::AddArchiveLoader(VFSArchiveLoader* loader) {
    archLdrs.push_back(loader);
    return (int)archLdrs.size() - 1;
}

// index must be in range; it is not checked. The root is unmounted before the entries are erased,
// because erasing can release the loader and ends the life of info, a reference into loaderInfo.
void Root::RemoveLoader(int index, const char*) {
    VFSLoader* loader = loaders[index];
    const _LoaderInfo& info = loaderInfo[index];
    DirBase* ldrRoot = loader->getRoot();
    if (ldrRoot) {
        std::string mountPath = info.pathWasNull ? std::string(ldrRoot->fullname()) : info.path;
        if (InternalDir* node = dynamic_cast<InternalDir*>(GetDir(mountPath.c_str(), false)))
            node->_removeMountDir(ldrRoot);
    }
    loaders.erase(loaders.begin() + index);
    loaderInfo.erase(loaderInfo.begin() + index);
}

void Root::RemoveArchiveLoader(int index) {
    archLdrs.erase(archLdrs.begin() + index);
}

// Returns false when no directory is found for path. Folders are reported before files, and the
// view keeps its directories referenced even if a callback unmounts one.
bool Root::ForEach(const char* path, FileEnumCallback fileCb, DirEnumCallback dirCb, void* user, bool safe) {
    DirView view;
    view.incref(); // lives on the stack: no reference may delete it
    if (!merged->fillView(path ? path : "", view))
        return false;
    if (dirCb)
        view.forEachDir(dirCb, user, safe);
    if (fileCb)
        view.forEachFile(fileCb, user, safe);
    return true;
}

bool Root::FillDirView(const char* path, DirView& view) {
    return merged->fillView(path ? path : "", view);
}

InternalDir* Root::GetDirRoot() {
    return merged;
}

} // namespace vfs
