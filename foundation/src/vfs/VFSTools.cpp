// Path and disk tools of the virtual file system (POSIX stand-ins for the
// Win32 and runtime-library calls: stat, access, mkdir, opendir).
#include "vfs/VFSTools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace vfs {

// Works on a copy so that runs collapse while backslashes turn: "a\\b//c" becomes "a/b/c", and a
// single trailing slash survives.
void FixSlashes(std::string& p) {
    std::string out;
    out.reserve(p.size());
    bool lastSlash = false;
    for (char c : p) {
        if (c == '\\')
            c = '/';
        if (c == '/') {
            if (lastSlash)
                continue;
            lastSlash = true;
        } else {
            lastSlash = false;
        }
        out.push_back(c);
    }
    p.swap(out);
}

void FixPath(std::string& p) {
    if (p.empty())
        return;
    size_t skip = 0;
    // The size test keeps both index reads inside the string. "././a" gives a skip of 4 and leaves
    // "a", while "../a" stays whole because its second character is no slash.
    while (p.size() - skip >= 2 && p[skip] == '.' && (p[skip + 1] == '/' || p[skip + 1] == '\\'))
        skip += 2;
    p.erase(0, skip);
    if (p.empty())
        return;
    // Stopping at one character keeps the root "/" from becoming an empty path.
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    FixSlashes(p);
}

// An empty path stays empty: adding a slash would turn a name joined to it, as in GetDirList, into
// one below the root.
void MakeSlashTerminated(std::string& p) {
    if (!p.empty() && p.back() != '/')
        p.push_back('/');
}

// Returns a pointer into p, not a copy, so it lives only as long as p. "a/b" gives "b", "a/" gives
// an empty string.
const char* GetBaseNameFromPath(const char* p) {
    if (p[0] == '/' && p[1] == 0)
        return p;
    const char* slash = std::strrchr(p, '/');
    return slash ? slash + 1 : p;
}

void StripFileExtension(std::string& p) {
    size_t dot = p.rfind('.');
    if (dot == std::string::npos)
        return;
    // A dot before the last slash belongs to a folder: "v1.2/readme" is left alone. Otherwise the
    // dot itself stays, so "a.txt" becomes "a.".
    size_t slash = p.rfind('/');
    if (slash == std::string::npos || dot > slash)
        p.erase(dot + 1);
}

// The result keeps its closing slash: "a/b/" becomes "a/", and a lone "a" becomes empty.
void StripLastPath(std::string& p) {
    while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        p.clear();
    else
        p.erase(slash + 1);
}

// Matches the whole string, going back only to the latest star; earlier stars never need another
// try, since each took the shortest text that worked. For "aab" against "*ab", the second "a"
// fails on "b", so the star takes one character and "ab" then matches.
bool WildcardMatch(const char* str, const char* pattern) {
    const char* star = nullptr; // latest "*" of the pattern
    const char* resume = nullptr;
    while (*str) {
        // Tested before the literal comparison, so that a "*" in the text cannot use up the
        // pattern's star as a plain character.
        if (*pattern == '*') {
            star = pattern++;
            resume = str;
        } else if (*pattern == '?' || (*pattern && *pattern == *str)) {
            ++pattern;
            ++str;
        } else if (star) {
            pattern = star + 1;
            str = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest; anything else left means the text was too short.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

bool FileExists(const char* path) {
    return ::access(path, F_OK) == 0;
}

bool IsDirectory(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The parent must exist already, and the umask narrows the 0777 mode.
bool CreateDir(const char* path) {
    if (IsDirectory(path))
        return true;
    return ::mkdir(path, 0777) == 0;
}

bool CreateDirRec(const char* path) {
    if (IsDirectory(path))
        return true;
    std::vector<std::string> parts;
    std::string cur;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*c);
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    std::string built = (path[0] == '/') ? "/" : "";
    bool last = false;
    for (const std::string& part : parts) {
        built += part;
        // The directory test comes first because mkdir fails on one that exists. Only the last
        // part's outcome is returned.
        last = IsDirectory(built.c_str()) || ::mkdir(built.c_str(), 0777) == 0;
        built += '/';
    }
    return last;
}

bool GetFileSize(const char* path, int64_t& size) {
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    size = (int64_t)st.st_size;
    return true;
}

namespace {

// Lists the entries of dir (empty: the current directory), calling
// f(name, isDir) for each, "." and ".." left out. False when it cannot start.
template <typename F>
bool listDirectory(const char* dir, F f) {
    const char* where = (dir && *dir) ? dir : ".";
    int fd = ::open(where, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns fd and closedir closes it; only the failure branch closes it by
    // hand.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        bool isDir;
        if (e->d_type == DT_DIR) {
            isDir = true;
        } else if (e->d_type == DT_REG) {
            isDir = false;
        } else {
            // Links and file systems that report no type end up here. Flag 0 follows links, so a
            // link to a folder counts as a folder and a dangling one as a file.
            struct stat st;
            isDir = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        f(std::string(e->d_name), isDir);
    }
    ::closedir(d);
    return true;
}

} // namespace

bool GetFileList(const char* dir, std::deque<std::string>& files) {
    return listDirectory(dir, [&](const std::string& name, bool isDir) {
        if (!isDir)
            files.push_back(name);
    });
}

bool GetDirList(const char* dir, std::deque<std::string>& dirs, int depth) {
    std::string base = dir ? dir : "";
    return listDirectory(dir, [&](const std::string& name, bool isDir) {
        if (!isDir)
            return;
        dirs.push_back(name);
        // Depth 0 lists only direct subfolders, 1 adds one level ("a", then "a/b"), and a negative
        // depth never reaches 0, so it sets no limit.
        if (depth != 0) {
            std::string sub = base;
            MakeSlashTerminated(sub);
            sub += name;
            std::deque<std::string> below;
            GetDirList(sub.c_str(), below, depth - 1);
            for (const std::string& s : below)
                dirs.push_back(name + "/" + s);
        }
    });
}

// Copies up to the first zero byte, turning "\r\n", "\n\r" and a lone "\r" into "\n". Output never
// overtakes input, so dst may equal src, as ZipFile::unpack relies on. The result counts the
// terminator: "a\r\nb" returns 4.
size_t strnNLcpy(char* dst, const char* src, unsigned int n) {
    if (n == 0)
        return 0;
    char* out = dst;
    unsigned int room = n - 1;
    while (*src && room) {
        char c = *src++;
        if (c == '\r') {
            if (*src == '\n')
                ++src;
            c = '\n';
        } else if (c == '\n') {
            if (*src == '\r')
                ++src;
        }
        *out++ = c;
        --room;
    }
    *out = 0;
    return (size_t)(out - dst) + 1;
}

bool _checkCompatInternal(_AbiCheck* c) {
    // The null test must stay first, as it guards the field reads.
    return c && c->structSize == 16 && c->vfsposSize == 8 && c->largefile == 1 && c->nocase == 1;
}

} // namespace vfs
