// Directories of the virtual file system.
#include "vfs/VFSDir.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "vfs/VFSLoader.h"
#include "vfs/VFSTools.h"

namespace vfs {

namespace {

unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}

const char* skipDotSlash(const char* p) {
    while (p[0] == '.' && p[1] == '/')
        p += 2;
    return p;
}

// Splits path at its first "/": a leading "/" is the component "/"; without
// a "/" the whole path is the component and the remainder is empty.
void splitFirst(const char* path, std::string& component, std::string& remainder) {
    if (path[0] == '/') {
        component = "/";
        remainder = path + 1;
        return;
    }
    const char* slash = std::strchr(path, '/');
    if (!slash) {
        component = path;
        remainder.clear();
    } else {
        component.assign(path, slash);
        remainder = slash + 1;
    }
}

// The keys point into the names of the files they map to, so an entry has to hold its file for as
// long as the key is used.
typedef std::map<const char*, CountedPtr<File>, ci_less> FileMap;

void collectFirstFile(File* f, void* user) {
    FileMap& m = *static_cast<FileMap*>(user);
    m.emplace(f->name(), CountedPtr<File>(f)); // keeps the first file met for a name
}

// The forEachFile of a merged tree: f once per file name, the newest (last)
// directory's file hiding older ones of that name. dirs is a copy, held for
// the whole walk, so a callback may unmount.
void forEachNewestFile(std::vector<CountedPtr<DirBase>> dirs, FileEnumCallback f, void* user) {
    FileMap found;
    // Walking from the newest directory back makes the first-come rule of collectFirstFile pick
    // the newest file. The callbacks run only after all directories are gathered, so f never sees
    // a hidden file.
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
        (*it)->forEachFile(collectFirstFile, &found, true);
    for (auto& e : found)
        f(e.second, user);
}

} // namespace

int ci_compare(const char* a, const char* b) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (;; ++x, ++y) {
        unsigned char cx = foldAscii(*x), cy = foldAscii(*y);
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (cx == 0)
            return 0;
    }
}

std::string joinPath(const std::string& fullName, const std::string& child) {
    if (child.empty())
        return fullName;
    if (fullName.empty())
        return child;
    if (child[0] == '/' || fullName.back() == '/')
        return fullName + child;
    return fullName + "/" + child;
}

// ---------------- DirBase ----------------

DirBase::DirBase(const char* name) {
    _setName(name);
}

DirBase::~DirBase() {}

void DirBase::clearGarbage() {
    for (auto& e : _subdirs)
        e.second->clearGarbage();
}

DirBase* DirBase::getDirByName(const char* name, bool, bool) {
    if (!*name || std::strcmp(name, ".") == 0)
        return this;
    auto it = _subdirs.find(name);
    return it == _subdirs.end() ? nullptr : it->second.content();
}

void DirBase::forEachDir(DirEnumCallback f, void* user, bool safe) {
    if (safe) {
        // The copy holds counted references, so a callback may add or remove subdirectories.
        // Without safe, a callback that erases the current entry breaks the iteration.
        Dirs copy = _subdirs;
        for (auto& e : copy)
            f(e.second, user);
    } else {
        for (auto& e : _subdirs)
            f(e.second, user);
    }
}

// Peels off one component per level: "a/b/c.txt" asks subdirectory "a" for "b/c.txt", which comes
// back here to ask "b" for "c.txt", until only a file name is left.
File* DirBase::getFile(const char* path) {
    path = skipDotSlash(path);
    if (!std::strchr(path, '/'))
        return getFileByName(path, true);
    std::string component, remainder;
    splitFirst(path, component, remainder);
    return getFileFromSubdir(component.c_str(), remainder.c_str());
}

DirBase* DirBase::getDir(const char* path) {
    std::string full = joinPath(fullname(), path);
    return _getDirEx(path, full.c_str(), false, true, true).first;
}

// Returns the directory found, or null, paired with the directory the call was made on, which for
// a deeper path is not the direct parent of the result. An empty path, or one of "./" alone, means
// this directory itself.
std::pair<DirBase*, DirBase*> DirBase::_getDirEx(const char* path, const char* fullPath, bool forceCreate,
                                                 bool lazyLoad, bool useSubtrees) {
    path = skipDotSlash(path);
    if (!*path)
        return {this, this};
    DirBase* d = nullptr;
    if (!std::strchr(path, '/')) {
        d = getDirByName(path, lazyLoad, useSubtrees);
        if (!d && forceCreate)
            d = _createAndInsertSubtree(path);
        return {d, this};
    }
    std::string component, remainder;
    splitFirst(path, component, remainder);
    DirBase* s = getDirByName(component.c_str(), lazyLoad, useSubtrees);
    if (s)
        d = s->_getDirEx(remainder.c_str(), fullPath, forceCreate, lazyLoad, true).first;
    // Reached when the first component is missing or its branch could not supply the rest. The
    // path is then built from here, through this directory's own children.
    if (!d && forceCreate)
        d = _createAndInsertSubtree(path);
    return {d, this};
}

DirBase* DirBase::_createNewSubdir(const char* name) const {
    std::string full = joinPath(fullname(), name);
    return createNew(full.c_str());
}

void DirBase::_insertSubdir(DirBase* d) {
    CountedPtr<DirBase> hold(d);
    auto it = _subdirs.find(d->name());
    if (it != _subdirs.end()) {
        if (it->second.content() == d)
            return;
        // The map key is the old directory's name pointer. Assigning a new value would leave the
        // key pointing into an object that may be gone, so the entry is erased and inserted anew.
        _subdirs.erase(it);
    }
    _subdirs.emplace(d->name(), hold);
}

// Looks in _subdirs directly rather than through getDirByName, so no loader is asked and no mount
// is entered; DiskLoader::LoadDir calls this and would otherwise be entered again. Existing
// directories are reused, and empty and "." components are skipped: "a//b/./c" gives a, b and c.
DirBase* DirBase::_createAndInsertSubtree(const char* path) {
    if (!path || !*path)
        return this;
    DirBase* cur = this;
    auto step = [](DirBase* dir, const std::string& component) -> DirBase* {
        auto it = dir->_subdirs.find(component.c_str());
        if (it != dir->_subdirs.end())
            return it->second.content();
        DirBase* made = dir->_createNewSubdir(component.c_str());
        if (!made)
            return nullptr; // a view cannot make subdirectories
        dir->_insertSubdir(made);
        return made;
    };
    const char* p = path;
    // An absolute path starts at a child named "/", which keeps it apart from a relative path with
    // the same components.
    if (*p == '/') {
        cur = step(cur, "/");
        ++p;
    }
    while (cur && *p) {
        const char* slash = std::strchr(p, '/');
        std::string component = slash ? std::string(p, slash) : std::string(p);
        if (!component.empty() && component != ".")
            cur = step(cur, component);
        if (!slash)
            break;
        p = slash + 1;
    }
    return cur;
}

// ---------------- Dir ----------------

Dir::Dir(const char* name, VFSLoader* loader) : DirBase(name), _loader(loader) {}

Dir::~Dir() {}

void Dir::clearGarbage() {
    DirBase::clearGarbage();
    for (auto& e : _files)
        e.second->clearGarbage();
}

File* Dir::getFileByName(const char* name, bool lazyLoad) {
    auto it = _files.find(name);
    if (it != _files.end())
        return it->second.content();
    if (!lazyLoad || !_loader)
        return nullptr;
    const char* base = GetBaseNameFromPath(name);
    // An empty name (a path ending in "/") names no file: the loader would
    // hand back this folder itself and store it in its own file map.
    if (!*base)
        return nullptr;
    std::string path = joinPath(fullname(), base);
    File* f = _loader->Load(path.c_str(), path.c_str());
    if (!f)
        return nullptr;
    // Takes a reference before the map changes, so f stays alive while an entry with its name is
    // replaced. The key is the loaded file's own spelling, which can differ from name in letter
    // case.
    CountedPtr<File> hold(f);
    auto old = _files.find(f->name());
    if (old != _files.end() && old->second.content() != f)
        _files.erase(old);
    _files.emplace(f->name(), hold);
    return f;
}

DirBase* Dir::getDirByName(const char* name, bool lazyLoad, bool) {
    if (!*name || std::strcmp(name, ".") == 0)
        return this;
    auto it = _subdirs.find(name);
    if (it != _subdirs.end())
        return it->second.content();
    // Only the nameless root may load "/". In any other folder joinPath would turn "a" and "/"
    // into "a/", the folder itself, which would then become its own child.
    if (!lazyLoad || !_loader || (*fullname() && name[0] == '/'))
        return nullptr;
    std::string path = joinPath(fullname(), name);
    DirBase* d = _loader->LoadDir(path.c_str(), path.c_str());
    if (d)
        _insertSubdir(d);
    return d;
}

File* Dir::getFileFromSubdir(const char* subdir, const char* file) {
    DirBase* d = getDirByName(subdir, true, false);
    return d ? d->getFile(file) : nullptr;
}

// load() runs before each listing, and DiskDir rereads the disk there, dropping its current
// entries. A File* or DirBase* kept across a listing therefore needs a reference of its own.
void Dir::forEachDir(DirEnumCallback f, void* user, bool safe) {
    load();
    DirBase::forEachDir(f, user, safe);
}

void Dir::forEachFile(FileEnumCallback f, void* user, bool safe) {
    load();
    if (safe) {
        Files copy = _files;
        for (auto& e : copy)
            f(e.second, user);
    } else {
        for (auto& e : _files)
            f(e.second, user);
    }
}

bool Dir::_addToView(char* path, DirView& view) {
    DirBase* d = getDir(path);
    if (!d)
        return false;
    view.add(d);
    return true;
}

bool Dir::add(File* f) {
    return _addRecursiveSkip(f, 0);
}

// skip counts the leading characters of the full name that this directory already covers. For
// "a/b/c.txt" with skip 0 the name starts at offset 4, so sub is the three characters "a/b"; those
// folders are made when missing and the file goes into the last one.
bool Dir::_addRecursiveSkip(File* f, size_t skip) {
    size_t dirPart = (size_t)(f->name() - f->fullname());
    if (skip < dirPart && dirPart - skip > 1) {
        std::string sub(f->fullname() + skip, dirPart - 1 - skip);
        Dir* d = dynamic_cast<Dir*>(_getDirEx(sub.c_str(), sub.c_str(), true, true, true).first);
        return d ? d->_addSingle(f) : false;
    }
    return _addSingle(f);
}

// Returns false only when this very file is already present; another file of the same name is
// replaced.
bool Dir::_addSingle(File* f) {
    CountedPtr<File> hold(f);
    auto it = _files.find(f->name());
    if (it != _files.end()) {
        if (it->second.content() == f)
            return false;
        _files.erase(it);
    }
    _files.emplace(f->name(), hold);
    return true;
}

// ---------------- DiskDir, MemDir ----------------

DiskDir::DiskDir(const char* name, VFSLoader* loader) : Dir(name, loader) {}

DirBase* DiskDir::createNew(const char* fullName) const {
    return new DiskDir(fullName, _loader);
}

// Links inside a folder are left out: they could lead anywhere outside it.
static bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Reads one level only: subfolders are entered as empty objects that fill when they are listed or
// searched. Clearing first drops entries whose files have gone, along with any put in through
// add() that the disk does not show.
void DiskDir::load() {
    _files.clear();
    _subdirs.clear();
    std::deque<std::string> names;
    if (GetFileList(fullname(), names)) {
        for (const std::string& n : names) {
            std::string path = joinPath(fullname(), n);
            if (isLink(path))
                continue;
            File* f = new DiskFile(path.c_str());
            _files.emplace(f->name(), CountedPtr<File>(f));
        }
    }
    names.clear();
    if (GetDirList(fullname(), names, 0)) {
        for (const std::string& n : names) {
            std::string path = joinPath(fullname(), n);
            if (isLink(path))
                continue;
            DirBase* d = createNew(path.c_str());
            _subdirs.emplace(d->name(), CountedPtr<DirBase>(d));
        }
    }
}

MemDir::MemDir(const char* name, VFSLoader* loader) : Dir(name, loader) {}

DirBase* MemDir::createNew(const char* fullName) const {
    return new MemDir(fullName, nullptr);
}

// ---------------- InternalDir ----------------

InternalDir::InternalDir(const char* name) : DirBase(name) {}

InternalDir::~InternalDir() {}

void InternalDir::close() {
    for (auto& m : _mounts)
        m->close();
}

// Mounts are kept oldest first and searched from the back, so the newest one that has the file
// answers.
File* InternalDir::getFileByName(const char* name, bool lazyLoad) {
    for (auto it = _mounts.rbegin(); it != _mounts.rend(); ++it)
        if (File* f = (*it)->getFileByName(name, lazyLoad))
            return f;
    return nullptr;
}

// Child nodes come before mounted directories, and with useSubtrees false the mounts are not asked
// at all.
DirBase* InternalDir::getDirByName(const char* name, bool lazyLoad, bool useSubtrees) {
    DirBase* d = DirBase::getDirByName(name, lazyLoad, useSubtrees);
    if (d || !useSubtrees)
        return d;
    for (auto it = _mounts.rbegin(); it != _mounts.rend(); ++it)
        if ((d = (*it)->getDirByName(name, lazyLoad, true)))
            return d;
    return nullptr;
}

File* InternalDir::getFileFromSubdir(const char* subdir, const char* file) {
    for (auto it = _mounts.rbegin(); it != _mounts.rend(); ++it)
        if (File* f = (*it)->getFileFromSubdir(subdir, file))
            return f;
    DirBase* child = DirBase::getDirByName(subdir, true, false);
    return child ? child->getFile(file) : nullptr;
}

// Unlike files, folders are not merged by name: one present in two mounts is reported twice.
void InternalDir::forEachDir(DirEnumCallback f, void* user, bool safe) {
    for (auto it = _mounts.rbegin(); it != _mounts.rend(); ++it)
        (*it)->forEachDir(f, user, safe);
}

void InternalDir::forEachFile(FileEnumCallback f, void* user, bool) {
    forEachNewestFile(_mounts, f, user);
}

// At the end of the path the mounts themselves go into the view, oldest first, as DirView searches
// from the back. Before that, one component is taken off and followed into every mount and child
// node that has it, since several of them can contribute to one folder.
bool InternalDir::_addToView(char* path, DirView& view) {
    path = const_cast<char*>(skipDotSlash(path));
    if (!*path) {
        for (auto& m : _mounts)
            view.add(m);
        return !_mounts.empty();
    }
    std::string component, remainder;
    splitFirst(path, component, remainder);
    bool any = false;
    std::vector<CountedPtr<DirBase>> mounts = _mounts;
    for (auto& m : mounts) {
        if (DirBase* s = m->getDirByName(component.c_str(), true, true)) {
            // Each branch gets its own copy, as the parameter is a mutable char*. For an empty
            // string &rest[0] points at the terminating zero, which ends the walk.
            std::string rest = remainder;
            any |= s->_addToView(&rest[0], view);
        }
    }
    auto child = _subdirs.find(component.c_str());
    if (child != _subdirs.end()) {
        std::string rest = remainder;
        any |= child->second->_addToView(&rest[0], view);
    }
    return any;
}

DirBase* InternalDir::createNew(const char* fullName) const {
    return new InternalDir(fullName);
}

bool InternalDir::fillView(const char* path, DirView& view) {
    view.init(path);
    std::string name = view.fullname();
    return _addToView(&name[0], view);
}

// The by-value parameter holds a reference while the old entry is removed. Removing first keeps a
// directory listed once and moves a remounted one to the end, where it is searched first. A node
// is not mounted on itself, as lookups would then recurse without end.
void InternalDir::_addMountDir(CountedPtr<DirBase> dir) {
    if (dir.content() == this)
        return;
    _removeMountDir(dir);
    _mounts.push_back(dir);
}

void InternalDir::_removeMountDir(DirBase* dir) {
    for (auto it = _mounts.begin(); it != _mounts.end(); ++it) {
        if (it->content() == dir) {
            _mounts.erase(it);
            return;
        }
    }
}

void InternalDir::_clearDirs() { _subdirs.clear(); }
void InternalDir::_clearMounts() { _mounts.clear(); }

// ---------------- DirView ----------------

DirView::DirView() : DirBase("") {}

DirView::~DirView() {}

void DirView::init(const char* name) {
    _setName(name);
    _view.clear();
}

// A directory reached by two routes keeps its first position and is not searched or listed twice.
void DirView::add(DirBase* dir) {
    for (auto& m : _view)
        if (m.content() == dir)
            return;
    _view.push_back(CountedPtr<DirBase>(dir));
}

File* DirView::getFileByName(const char* name, bool) {
    for (auto it = _view.rbegin(); it != _view.rend(); ++it)
        if (File* f = (*it)->getFileByName(name, true))
            return f;
    return nullptr;
}

File* DirView::getFileFromSubdir(const char* subdir, const char* file) {
    for (auto it = _view.rbegin(); it != _view.rend(); ++it)
        if (File* f = (*it)->getFileFromSubdir(subdir, file))
            return f;
    return nullptr;
}

void DirView::forEachDir(DirEnumCallback f, void* user, bool safe) {
    for (auto it = _view.rbegin(); it != _view.rend(); ++it)
        (*it)->forEachDir(f, user, safe);
}

void DirView::forEachFile(FileEnumCallback f, void* user, bool) {
    forEachNewestFile(_view, f, user);
}

bool DirView::_addToView(char*, DirView& view) {
    for (auto& m : _view)
        view.add(m);
    return !_view.empty();
}

} // namespace vfs
