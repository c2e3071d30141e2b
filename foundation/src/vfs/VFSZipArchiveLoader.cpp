// Zip archives through libzip. The archive's bytes are read once through its
// vfs::File into an image in memory (so an enciphered file is deciphered on
// the way) and libzip reads that image; every size an entry declares is
// checked against the image before anything is allocated for it.
#include "vfs/VFSZipArchiveLoader.h"

#include <zip.h>

#include <cstring>
#include <new>

#include "Log.h"
#include "talvex_vfs_loader.h"
#include "vfs/VFSTools.h"

namespace vfs {

namespace {

// Largest expansion a deflate stream can reach is about 1032:1; other
// methods (bzip2, xz, ...) are allowed a wider, still bounded, ratio.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint64_t kOtherMaxRatio = 65536;
constexpr uint64_t kRatioSlackBytes = 1024;
// Image reads go in pieces so a slow or short file is noticed early.
constexpr size_t kImageReadChunkBytes = 16u << 20;
// Entries below more folders than this are left out: the folder tree is
// built, searched and destroyed recursively, one stack frame and one copy of
// the rest of the path per level, so a crafted name of thousands of levels
// (a zip name holds up to 65535 bytes) would take seconds and could exhaust
// a thread's stack.
constexpr size_t kMaxEntryDepth = 128;

bool nestedTooDeep(const char* name) {
    size_t slashes = 0;
    for (; *name; ++name)
        if (*name == '/' && ++slashes > kMaxEntryDepth)
            return true;
    return false;
}

bool entryStat(zip_t* za, unsigned int index, zip_stat_t& st) {
    zip_stat_init(&st);
    return zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) == 0;
}

// True when the sizes an entry declares can be real for an archive of
// archiveBytes bytes.
bool entrySizesPlausible(const zip_stat_t& st, uint64_t archiveBytes) {
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
        return false;
    if (st.comp_size > archiveBytes || st.size >= (uint64_t)INT64_MAX)
        return false;
    uint16_t method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
    if (method == ZIP_CM_STORE)
        return st.size == st.comp_size;
    uint64_t ratio = (method == ZIP_CM_DEFLATE || method == ZIP_CM_DEFLATE64) ? kDeflateMaxRatio : kOtherMaxRatio;
    // comp_size <= archiveBytes, far below overflow for any real archive.
    if (st.comp_size > (UINT64_MAX - kRatioSlackBytes) / ratio)
        return true;
    return st.size <= st.comp_size * ratio + kRatioSlackBytes;
}

bool isDirectoryEntry(zip_t* za, unsigned int index, const char* name) {
    size_t len = std::strlen(name);
    if (len && name[len - 1] == '/')
        return true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0)
        return (attributes & 0x10) != 0; // DOS directory attribute
    return false;
}

} // namespace

size_t zip_read_func(void* file, uint64_t offset, void* dst, size_t n) {
    File* f = static_cast<File*>(file);
    if ((int64_t)offset < 0)
        return 0;
    if (f->getpos() != (int64_t)offset && !f->seek((int64_t)offset, 0))
        return 0;
    return (size_t)f->read(dst, n);
}

// ---------------- ZipArchiveRef ----------------

ZipArchiveRef::ZipArchiveRef(File* archive) : _archiveFile(archive) {}

ZipArchiveRef::~ZipArchiveRef() {
    close();
}

const char* ZipArchiveRef::fullname() const {
    return _archiveFile ? _archiveFile->fullname() : "";
}

void ZipArchiveRef::_endReader() {
    if (_zip) {
        zip_discard(_zip); // read-only: nothing to write back
        _zip = nullptr;
    }
    _image.reset();
    _imageSize = 0;
}

bool ZipArchiveRef::_load(int64_t size) {
    _endReader();
    if (size <= 0)
        return false;
    std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[(size_t)size]);
    if (!image)
        return false;
    uint64_t got = 0;
    while (got < (uint64_t)size) {
        uint64_t want = (uint64_t)size - got;
        if (want > kImageReadChunkBytes)
            want = kImageReadChunkBytes;
        size_t k = zip_read_func(_archiveFile.content(), got, image.get() + got, (size_t)want);
        if (k == 0)
            return false; // shorter than its size says
        got += k;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(image.get(), (zip_uint64_t)size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(source);
        return false;
    }
    _zip = za;
    _image = std::move(image);
    _imageSize = (uint64_t)size;
    return true;
}

bool ZipArchiveRef::init() {
    if (!_archiveFile)
        return false;
    int64_t s = _archiveFile->size();
    if (s <= 0) {
        _archiveFile->close();
        return false;
    }
    if (!_archiveFile->open("rb") || !_load(s)) {
        _archiveFile->close();
        return false;
    }
    _initialised = true;
    return true;
}

bool ZipArchiveRef::openRead() {
    if (!_initialised || !_archiveFile)
        return false;
    if (_zip)
        return true;
    int64_t s = _archiveFile->size();
    if (s <= 0) {
        _archiveFile->close();
        return false;
    }
    if (!_archiveFile->isopen() && !_archiveFile->open("rb"))
        return false;
    if (!_load(s)) {
        _archiveFile->close();
        return false;
    }
    return true;
}

void ZipArchiveRef::close() {
    _endReader();
    if (_archiveFile)
        _archiveFile->close();
}

// ---------------- ZipDir ----------------

ZipDir::ZipDir(ZipArchiveRef* archive, const char* name, bool canLoad)
    : Dir(name, nullptr), _archive(archive), _needsLoad(canLoad), _canReload(canLoad) {}

// The archive closes when its last directory or file lets it go.
ZipDir::~ZipDir() {}

void ZipDir::close() {
    _archive->close();
    _needsLoad = _canReload;
}

DirBase* ZipDir::createNew(const char* fullName) const {
    return new ZipDir(_archive, fullName, false);
}

void ZipDir::load() {
    if (!_needsLoad)
        return;
    _archive->openRead();
    zip_t* za = _archive->reader();
    if (za) {
        zip_int64_t count = zip_get_num_entries(za, 0);
        size_t skip = *fullname() ? std::strlen(fullname()) + 1 : 0;
        for (zip_int64_t i = 0; i < count && i <= (zip_int64_t)UINT32_MAX; ++i) {
            unsigned int index = (unsigned int)i;
            zip_stat_t st;
            if (!entryStat(za, index, st) || !(st.valid & ZIP_STAT_NAME) || !st.name || !*st.name)
                continue;
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
                continue;
            if (nestedTooDeep(st.name)) {
                talvex::logLine("vfs", "zip entry %u nested more than %zu folders deep left out", index,
                                kMaxEntryDepth);
                continue;
            }
            if (isDirectoryEntry(za, index, st.name)) {
                _createAndInsertSubtree(st.name);
                continue;
            }
            if (getFile(st.name))
                continue; // the first of two equal names wins
            CountedPtr<File> f(new ZipFile(st.name, _archive, index));
            _addRecursiveSkip(f, skip);
        }
    }
    _needsLoad = false;
}

// ---------------- ZipFile ----------------

ZipFile::ZipFile(const char* entryName, ZipArchiveRef* archive, unsigned int index)
    : File(joinPath(archive->fullname(), entryName).c_str()), _archiveHandle(archive), _fileIdx(index), _mode("rb") {}

ZipFile::~ZipFile() {
    delete[] _buf;
}

void ZipFile::close() {
    delete[] _buf;
    _buf = nullptr;
    _bufSize = 0;
}

bool ZipFile::open(const char* mode) {
    _pos = 0;
    std::string m = mode ? mode : "rb";
    if (m.find('w') != std::string::npos || m.find('a') != std::string::npos)
        return false;
    if (m != _mode) {
        close();
        _mode = m;
    }
    return true;
}

bool ZipFile::iseof() const {
    return _pos >= _bufSize;
}

bool ZipFile::seek(int64_t offset, int whence) {
    int64_t np;
    if (whence == 0) {
        np = offset;
    } else if (whence == 1) {
        if ((offset > 0 && _pos > INT64_MAX - offset) || (offset < 0 && _pos < INT64_MIN - offset))
            return false;
        np = _pos + offset;
    } else if (whence == 2) {
        if (offset < 0 || offset >= _bufSize)
            return false;
        _pos = _bufSize - offset;
        return true;
    } else {
        return false;
    }
    if (np < 0 || np > 4294967294LL)
        return false;
    _pos = np;
    return true;
}

int64_t ZipFile::size() {
    if (_buf && _bufSize)
        return _bufSize;
    if (!_archiveHandle->openRead())
        return -1;
    zip_stat_t st;
    if (!entryStat(_archiveHandle->reader(), _fileIdx, st))
        return -1;
    if (!entrySizesPlausible(st, _archiveHandle->imageSize()))
        return -1;
    return (int64_t)st.size;
}

bool ZipFile::inflateAllowed() {
    if (_buf)
        return true;
    if (!_archiveHandle->openRead())
        return false;
    zip_stat_t st;
    if (!entryStat(_archiveHandle->reader(), _fileIdx, st) || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE))
        return false;
    // An entry of zeros honestly declares a thousand times its compressed
    // bytes: a small archive must not make us allocate and inflate that.
    return talvex_vfs_loader::currentInflateLimits().admits(fullname(), st.size, st.comp_size);
}

bool ZipFile::unpack() {
    close();
    int64_t s = size(); // also reopens the reader and checks the declared size
    if (s < 0 || !inflateAllowed())
        return false;
    char* data = new (std::nothrow) char[(size_t)s + 1];
    if (!data)
        return false;
    zip_file_t* zf = zip_fopen_index(_archiveHandle->reader(), _fileIdx, 0);
    bool ok = zf != nullptr;
    uint64_t got = 0;
    while (ok && got < (uint64_t)s) {
        zip_int64_t k = zip_fread(zf, data + got, (zip_uint64_t)s - got);
        if (k <= 0)
            ok = false;
        else
            got += (uint64_t)k;
    }
    // One more read reaches the end of the stream, where libzip checks the
    // checksum; it must deliver nothing.
    if (ok && zip_fread(zf, data + s, 1) != 0)
        ok = false;
    if (zf && zip_fclose(zf) != 0)
        ok = false;
    if (!ok) {
        delete[] data;
        return false;
    }
    data[s] = 0;
    _buf = data;
    _bufSize = s;
    if (_mode.find('b') == std::string::npos)
        _bufSize = (int64_t)strnNLcpy(_buf, _buf, 4294967295u);
    return true;
}

uint64_t ZipFile::read(void* dst, uint64_t bytes) {
    if (!_buf && !unpack())
        return 0;
    int64_t s = size();
    if (_pos >= s)
        return 0;
    uint64_t avail = (uint64_t)(s - _pos);
    uint64_t n = bytes < avail ? bytes : avail;
    std::memcpy(dst, _buf + _pos, (size_t)n);
    _pos += (int64_t)n;
    return n;
}

// ---------------- VFSZipArchiveLoader ----------------

Dir* VFSZipArchiveLoader::Load(File* archive, VFSLoader**, void*) {
    if (!archive)
        return nullptr;
    CountedPtr<ZipArchiveRef> ref(new ZipArchiveRef(archive));
    if (!ref->init() || !ref->openRead())
        return nullptr;
    ZipDir* dir = new ZipDir(ref, archive->fullname(), true);
    dir->load();
    return dir;
}

} // namespace vfs
