// Files of the virtual file system: naming, disk files and memory files.
#include "vfs/VFSFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vfs/VFSTools.h"

namespace vfs {

void VFSBase::_setName(const char* name) {
    _fullname = name ? name : "";
    FixPath(_fullname);
    _name = GetBaseNameFromPath(_fullname.c_str());
}

File::File(const char* name) {
    _setName(name);
}

// ---- runtime wrappers ----

void* real_fopen(const char* path, const char* mode) {
    // Close-on-exec, so no child process inherits our descriptors.
    std::string m = mode ? mode : "rb";
    if (m.find('e') == std::string::npos)
        m += 'e';
    return std::fopen(path, m.c_str());
}
int real_fclose(void* handle) { return std::fclose((FILE*)handle); }
int real_fseek(void* handle, int64_t offset, int whence) { return ::fseeko((FILE*)handle, (off_t)offset, whence); }
int64_t real_ftell(void* handle) { return (int64_t)::ftello((FILE*)handle); }
size_t real_fread(void* dst, size_t size, size_t count, void* handle) { return std::fread(dst, size, count, (FILE*)handle); }
size_t real_fwrite(const void* src, size_t size, size_t count, void* handle) {
    return std::fwrite(src, size, count, (FILE*)handle);
}
int real_feof(void* handle) { return std::feof((FILE*)handle); }
int real_fflush(void* handle) { return std::fflush((FILE*)handle); }

// ---- DiskFile ----

DiskFile::DiskFile(const char* name) : File(name), _fh(nullptr) {}

DiskFile::~DiskFile() {
    if (_fh)
        real_fclose(_fh);
}

bool DiskFile::open(const char* mode) {
    if (isopen())
        close();
    // Only regular files open (a path that does not exist yet may be created
    // by a write mode). The C runtime here opens folders for reading, opening
    // a FIFO blocks until a writer comes, and a device such as /dev/zero never
    // ends: a folder archive holding one of them must not hang its reader.
    // A link as the file's own name is not followed either: a folder voice
    // must not reach files outside its folder.
    const std::string m = mode ? mode : "rb";
    if (m.find_first_of("wa+") == std::string::npos) {
        // O_NONBLOCK only for the open itself: a FIFO then opens at once (and
        // is refused below) instead of waiting for a writer.
        int fd = ::open(fullname(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return false;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
            ::close(fd);
            return false;
        }
        _fh = ::fdopen(fd, "rb");
        if (!_fh)
            ::close(fd);
        return _fh != nullptr;
    }
    struct stat st;
    if (::lstat(fullname(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    _fh = real_fopen(fullname(), m.c_str());
    if (_fh && (::fstat(::fileno((FILE*)_fh), &st) != 0 || !S_ISREG(st.st_mode))) {
        real_fclose(_fh); // replaced between the two checks
        _fh = nullptr;
    }
    return _fh != nullptr;
}

bool DiskFile::isopen() const { return _fh != nullptr; }

bool DiskFile::iseof() const { return !_fh || real_feof(_fh) != 0; }

bool DiskFile::seek(int64_t offset, int whence) {
    return _fh && real_fseek(_fh, offset, whence) == 0;
}

bool DiskFile::flush() { return _fh && real_fflush(_fh) == 0; }

int64_t DiskFile::getpos() const { return _fh ? real_ftell(_fh) : -1; }

uint64_t DiskFile::read(void* dst, uint64_t bytes) {
    if (!_fh)
        return 0;
    return real_fread(dst, 1, (size_t)bytes, _fh);
}

uint64_t DiskFile::write(const void* src, uint64_t bytes) {
    if (!_fh)
        return 0;
    return real_fwrite(src, 1, (size_t)bytes, _fh);
}

int64_t DiskFile::size() {
    int64_t s;
    return GetFileSize(fullname(), s) ? s : -1;
}

void DiskFile::close() {
    if (_fh) {
        real_fclose(_fh);
        _fh = nullptr;
    }
}

// ---- MemFile ----

MemFile::MemFile(const char* name, void* buffer, uint64_t size, void (*deleteFunction)(void*), DeleteMode mode)
    : File(name), _buf(buffer), _pos(0), _size((int64_t)size), _delfunc(deleteFunction), _delmode(mode) {}

MemFile::~MemFile() {
    if (_delmode == DeleteOnDestroy && _delfunc && _buf)
        _delfunc(_buf);
}

void MemFile::_clearMem() {
    if (_delfunc)
        _delfunc(_buf);
    _buf = nullptr;
    _pos = 0;
    _size = 0;
    _delfunc = nullptr;
}

void MemFile::close() {
    if (_delmode == DeleteOnClose)
        _clearMem();
}

bool MemFile::open(const char*) { return _buf != nullptr; }
bool MemFile::isopen() const { return _buf != nullptr; }
bool MemFile::iseof() const { return _pos >= _size; }

bool MemFile::seek(int64_t offset, int whence) {
    int64_t np;
    switch (whence) {
    case 0:
        np = offset;
        break;
    case 1:
        if ((offset > 0 && _pos > INT64_MAX - offset) || (offset < 0 && _pos < INT64_MIN - offset))
            return false;
        np = _pos + offset;
        break;
    case 2:
        // Offsets count back from the end.
        if (offset < 0 || offset >= _size)
            return false;
        _pos = _size - offset;
        return true;
    default:
        return false;
    }
    if (np < 0 || np >= _size)
        return false;
    _pos = np;
    return true;
}

bool MemFile::flush() { return true; }
int64_t MemFile::getpos() const { return _pos; }

uint64_t MemFile::read(void* dst, uint64_t bytes) {
    if (iseof() || !_buf)
        return 0;
    uint64_t avail = (uint64_t)(_size - _pos);
    uint64_t n = bytes < avail ? bytes : avail;
    std::memcpy(dst, (const char*)_buf + _pos, (size_t)n);
    _pos += (int64_t)n;
    return n;
}

uint64_t MemFile::write(const void* src, uint64_t bytes) {
    if (iseof() || !_buf)
        return 0;
    uint64_t avail = (uint64_t)(_size - _pos);
    uint64_t n = bytes < avail ? bytes : avail;
    std::memcpy((char*)_buf + _pos, src, (size_t)n);
    _pos += (int64_t)n;
    return n;
}

int64_t MemFile::size() { return _size; }

} // namespace vfs
