// The archive loader: folders, plain zips and XOR-enciphered ".dat" zips
// opened into vfs roots, whole-file reads, and a stream buffer over a file.
#include "talvex_vfs_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Log.h"
#include "StringUtils.h"

namespace talvex_vfs_loader {

namespace {

// Our own default keys. Archives must be enciphered with the same keys.
const char kDefaultModelKey[] = "Qh4TvX8mLw2RzN6cKp9BsY3dJf7GtA5e";
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const Keys& startupKeys() {
    static const Keys keys = keysFromEnvironment();
    return keys;
}

// ---- XOR at memory speed ----

typedef unsigned char v16 __attribute__((vector_size(16)));

// d[i] ^= k[i] for len bytes; k holds at least len bytes.
inline void xorBytes(unsigned char* d, const unsigned char* k, size_t len) {
    size_t i = 0;
    for (; i + 64 <= len; i += 64) {
        v16 a0, a1, a2, a3, b0, b1, b2, b3;
        std::memcpy(&a0, d + i, 16);
        std::memcpy(&a1, d + i + 16, 16);
        std::memcpy(&a2, d + i + 32, 16);
        std::memcpy(&a3, d + i + 48, 16);
        std::memcpy(&b0, k + i, 16);
        std::memcpy(&b1, k + i + 16, 16);
        std::memcpy(&b2, k + i + 32, 16);
        std::memcpy(&b3, k + i + 48, 16);
        a0 ^= b0;
        a1 ^= b1;
        a2 ^= b2;
        a3 ^= b3;
        std::memcpy(d + i, &a0, 16);
        std::memcpy(d + i + 16, &a1, 16);
        std::memcpy(d + i + 32, &a2, 16);
        std::memcpy(d + i + 48, &a3, 16);
    }
    for (; i + 16 <= len; i += 16) {
        v16 a, b;
        std::memcpy(&a, d + i, 16);
        std::memcpy(&b, k + i, 16);
        a ^= b;
        std::memcpy(d + i, &a, 16);
    }
    for (; i < len; ++i)
        d[i] ^= k[i];
}

// The key repeated into a run long enough that a block of blockBytes (a
// multiple of the key length) can start at any key phase.
class KeyStream {
public:
    explicit KeyStream(const std::string& key) : _key(key) {
        size_t len = key.size();
        if (!len)
            return;
        _blockBytes = len * ((kTargetBlock + len - 1) / len);
        _run.resize(_blockBytes + len);
        std::memcpy(_run.data(), key.data(), len);
        for (size_t filled = len; filled < _run.size();) {
            size_t n = std::min(filled, _run.size() - filled);
            std::memcpy(_run.data() + filled, _run.data(), n); // doubling copies keep the phase
            filled += n;
        }
    }

    const std::string& key() const { return _key; }

    void apply(unsigned char* d, size_t n, uint64_t offsetBytes) const {
        if (_key.empty() || !n)
            return;
        const unsigned char* k = _run.data() + (size_t)(offsetBytes % _key.size());
        while (n >= _blockBytes) {
            xorBytes(d, k, _blockBytes);
            d += _blockBytes;
            n -= _blockBytes;
        }
        xorBytes(d, k, n);
    }

private:
    static constexpr size_t kTargetBlock = 4096;
    std::string _key;
    size_t _blockBytes = 0;
    std::vector<unsigned char> _run;
};

// The run of the key last used on this thread: archives are read piece by
// piece with one key, so it is built once per archive, not once per read.
const KeyStream& keyStreamFor(const std::string& key) {
    thread_local std::unique_ptr<KeyStream> cached;
    if (!cached || cached->key() != key)
        cached.reset(new KeyStream(key));
    return *cached;
}

// Small pieces are not worth building a key run for.
void xorSmall(unsigned char* d, size_t n, const std::string& key, uint64_t offsetBytes) {
    size_t len = key.size();
    size_t j = (size_t)(offsetBytes % len);
    for (size_t i = 0; i < n; ++i) {
        d[i] ^= (unsigned char)key[j];
        if (++j == len)
            j = 0;
    }
}

bool statPath(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0;
}

// Extension: from the last "." of the whole path to its end, case kept.
std::string extensionOf(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::shared_ptr<vfs::Root> newRoot() {
    return std::make_shared<vfs::Root>();
}

// The archive file of a path by its extension: ".zip" read as it is, ".dat"
// deciphered with key; any other extension throws. The caller hands the file
// to a root (AddArchive), which then owns it.
vfs::File* archiveFileOf(const std::string& path, const std::string& key) {
    std::string ext = extensionOf(path);
    if (ext == ".zip")
        return new vfs::DiskFile(path.c_str());
    if (ext == ".dat")
        return new VFSEncryptedFile(path.c_str(), key);
    throw std::runtime_error("file should be a .zip or .dat archive");
}

// A folder archive: its contents at the top of the root. Names that climb
// out of it ("..", absolute paths) are refused.
void mountFolder(vfs::Root& root, const std::string& path) {
    vfs::DiskLoader* loader = new vfs::DiskLoader();
    loader->confineTo(path);
    root.AddLoader(loader, nullptr);
    root.Mount(path.c_str(), "");
}

} // namespace

// ---------------- keys ----------------

const unsigned char resourcesKeyBytes[32] = {
    0x3c, 0xa7, 0x5e, 0x91, 0x0b, 0xd4, 0x68, 0xf2, 0x27, 0x8a, 0xc5, 0x13, 0x7e, 0xb9, 0x4d, 0xe0,
    0x96, 0x2f, 0xd1, 0x5a, 0x08, 0xbc, 0x73, 0x41, 0xee, 0x1d, 0x86, 0x39, 0xc2, 0x64, 0xfb, 0x50,
};

Keys defaultKeys() {
    Keys k;
    k.modelKey = kDefaultModelKey;
    k.resourcesKey.assign((const char*)resourcesKeyBytes, sizeof resourcesKeyBytes);
    return k;
}

Keys keysFromEnvironment() {
    Keys k = defaultKeys();
    if (const char* model = std::getenv("TALVEX_MODEL_KEY")) {
        if (*model)
            k.modelKey = model;
        else
            talvex::logLine("vfs", "TALVEX_MODEL_KEY is empty, default key kept");
    }
    if (const char* res = std::getenv("TALVEX_RESOURCES_KEY")) {
        std::string bytes;
        size_t len = std::strlen(res);
        bool ok = len > 0 && len % 2 == 0;
        for (size_t i = 0; ok && i < len; i += 2) {
            int hi = hexValue(res[i]), lo = hexValue(res[i + 1]);
            ok = hi >= 0 && lo >= 0;
            if (ok)
                bytes.push_back((char)(hi * 16 + lo));
        }
        if (ok)
            k.resourcesKey = bytes;
        else
            talvex::logLine("vfs", "TALVEX_RESOURCES_KEY is not a string of hex digit pairs, default key kept");
    }
    return k;
}

std::string modelKey = startupKeys().modelKey;
std::string resourcesKey = startupKeys().resourcesKey;

void setKeys(const Keys& keys) {
    if (keys.modelKey.empty() || keys.resourcesKey.empty())
        throw std::invalid_argument("archive keys must not be empty");
    modelKey = keys.modelKey;
    resourcesKey = keys.resourcesKey;
}

Keys currentKeys() {
    return Keys{modelKey, resourcesKey};
}

void xorWithKeyAtOffset(void* data, size_t n, const std::string& key, uint64_t offsetBytes) {
    if (key.empty() || !n)
        return;
    unsigned char* d = static_cast<unsigned char*>(data);
    if (n < 1024 || key.size() > 4096) {
        xorSmall(d, n, key, offsetBytes);
        return;
    }
    keyStreamFor(key).apply(d, n, offsetBytes);
}

// ---------------- VFSEncryptedFile ----------------

VFSEncryptedFile::VFSEncryptedFile(const char* path, std::string key) : DiskFile(path), _key(std::move(key)) {}

bool VFSEncryptedFile::open(const char* mode) {
    // Read-only: a write mode would truncate the archive on disk.
    if (_key.empty())
        return false;
    if (mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')))
        return false;
    return DiskFile::open(mode);
}

uint64_t VFSEncryptedFile::read(void* dst, uint64_t bytes) {
    int64_t p = getpos();
    uint64_t k = DiskFile::read(dst, bytes);
    if (k && p >= 0)
        xorWithKeyAtOffset(dst, (size_t)k, _key, (uint64_t)p);
    return k;
}

uint64_t VFSEncryptedFile::write(const void*, uint64_t) {
    throw std::runtime_error("not supported");
}

// ---------------- VFSFileStreamBuf ----------------

VFSFileStreamBuf::VFSFileStreamBuf() {}

VFSFileStreamBuf::VFSFileStreamBuf(vfs::File* file) {
    if (!file)
        throw std::runtime_error("file does not exist");
    _buffer.resize(kBufferBytes);
    _file = file;
    _file->open("rb");
}

VFSFileStreamBuf::VFSFileStreamBuf(vfs::Root& root, const std::string& path)
    : VFSFileStreamBuf(root.GetFile(path.c_str())) {}

VFSFileStreamBuf::~VFSFileStreamBuf() {
    if (_file)
        _file->close();
}

bool VFSFileStreamBuf::initFromFile(vfs::File* file) {
    if (!file)
        throw std::runtime_error("file does not exist");
    _buffer.resize(kBufferBytes);
    _file = file;
    _offset = 0;
    setg(nullptr, nullptr, nullptr);
    return _file->open("rb");
}

size_t VFSFileStreamBuf::_refill() {
    if (!_file || _buffer.empty()) {
        setg(nullptr, nullptr, nullptr);
        return 0;
    }
    _file->seek(_offset, 0);
    size_t k = (size_t)_file->read(_buffer.data(), _buffer.size());
    _offset += (int64_t)k;
    setg(_buffer.data(), _buffer.data(), _buffer.data() + k);
    return k;
}

bool VFSFileStreamBuf::reload() {
    return _refill() > 0;
}

VFSFileStreamBuf::int_type VFSFileStreamBuf::underflow() {
    if (gptr() == egptr() && _refill() == 0)
        return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

VFSFileStreamBuf::int_type VFSFileStreamBuf::uflow() {
    int_type c = underflow();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        gbump(1);
    return c;
}

std::streamsize VFSFileStreamBuf::xsgetn(char* dst, std::streamsize count) {
    std::streamsize copied = 0;
    while (copied < count) {
        if (gptr() == egptr() && _refill() == 0)
            break;
        std::streamsize take = std::min<std::streamsize>(egptr() - gptr(), count - copied);
        std::memcpy(dst + copied, gptr(), (size_t)take);
        gbump((int)take);
        copied += take;
    }
    return copied;
}

VFSFileIStream::VFSFileIStream(vfs::File* file) : detail::StreamBufHolder(file), std::istream(&buf) {}

// ---------------- helpers ----------------

std::string decryptWithModelKey(std::string data) {
    return StringUtils::xorStrings(data, modelKey);
}

void trimInplace(std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b]))
        ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1]))
        --e;
    s = s.substr(b, e - b);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return statPath(path, st);
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

int64_t file_size(const std::string& path) {
    struct stat st;
    return statPath(path, st) ? (int64_t)st.st_size : -1;
}

// ---------------- opening archives ----------------

std::shared_ptr<vfs::Root> vfsOpenMemory(const void* data, size_t size) {
    auto root = newRoot();
    root->AddArchiveLoader(new vfs::VFSZipArchiveLoader());
    vfs::File* file = new vfs::MemFile("data.zip", const_cast<void*>(data), size, nullptr,
                                           vfs::MemFile::DeleteOnClose);
    root->AddArchive(file, "", nullptr); // not a zip: an empty root
    return root;
}

std::shared_ptr<vfs::Root> vfsOpenMemory(const std::string& data) {
    return vfsOpenMemory(data.data(), data.size());
}

namespace {

uint64_t limitFromEnvironment(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || text[0] == '-') {
        talvex::logLine("vfs", "Ignoring %s: a positive number of bytes expected", name);
        return fallback;
    }
    return value;
}

ReadLimits& readLimits() {
    static ReadLimits limits = readLimitsFromEnvironment();
    return limits;
}

InflateLimits& inflateLimits() {
    static InflateLimits limits = inflateLimitsFromEnvironment();
    return limits;
}

const char kInflateRefused[] = "file inflates beyond the allowed ratio (vfs)";
const char kDamagedZip[] = "damaged zip archive (vfs)";

} // namespace

uint64_t ReadLimits::forKind(EntryKind kind) const {
    switch (kind) {
    case EntryKind::Setting:
        return settingBytes;
    case EntryKind::Table:
        return tableBytes;
    case EntryKind::Model:
    default:
        return modelBytes;
    }
}

ReadLimits readLimitsFromEnvironment() {
    ReadLimits limits;
    limits.settingBytes = limitFromEnvironment("TALVEX_VFS_MAX_SETTING_BYTES", limits.settingBytes);
    limits.tableBytes = limitFromEnvironment("TALVEX_VFS_MAX_TABLE_BYTES", limits.tableBytes);
    limits.modelBytes = limitFromEnvironment("TALVEX_VFS_MAX_MODEL_BYTES", limits.modelBytes);
    return limits;
}

void setReadLimits(const ReadLimits& limits) { readLimits() = limits; }

ReadLimits currentReadLimits() { return readLimits(); }

bool InflateLimits::allows(uint64_t declaredBytes, uint64_t compressedBytes) const {
    if (declaredBytes <= graceBytes)
        return true;
    // compressedBytes * maxRatio without overflow: a product past 2^64 is
    // past any declared size.
    if (maxRatio != 0 && compressedBytes > UINT64_MAX / maxRatio)
        return true;
    return declaredBytes <= compressedBytes * maxRatio;
}

bool InflateLimits::admits(const std::string& entry, uint64_t declaredBytes, uint64_t compressedBytes) const {
    if (allows(declaredBytes, compressedBytes))
        return true;
    std::string shown = entry;
    for (char& ch : shown)
        if ((unsigned char)ch < 0x20 || ch == 0x7f)
            ch = '?';
    talvex::logLine("vfs",
                    "%s declares %llu bytes from %llu compressed bytes, past %llu:1 (TALVEX_VFS_MAX_INFLATE_RATIO) "
                    "beyond %llu bytes (TALVEX_VFS_INFLATE_GRACE_BYTES); refused before inflating",
                    shown.c_str(), (unsigned long long)declaredBytes, (unsigned long long)compressedBytes,
                    (unsigned long long)maxRatio, (unsigned long long)graceBytes);
    return false;
}

InflateLimits inflateLimitsFromEnvironment() {
    InflateLimits limits;
    limits.maxRatio = limitFromEnvironment("TALVEX_VFS_MAX_INFLATE_RATIO", limits.maxRatio);
    limits.graceBytes = limitFromEnvironment("TALVEX_VFS_INFLATE_GRACE_BYTES", limits.graceBytes);
    return limits;
}

void setInflateLimits(const InflateLimits& limits) { inflateLimits() = limits; }

InflateLimits currentInflateLimits() { return inflateLimits(); }

uint64_t vfsCheckEntrySize(vfs::File* file, EntryKind kind) {
    if (!file)
        throw std::runtime_error("file is empty (vfs)");
    // A size that cannot be told (-1) fails with a runtime_error like every
    // other failure of the loader, so a caller that catches those never
    // meets a length_error.
    const int64_t s = file->size();
    if (s < 0)
        throw std::runtime_error("unable to read file (vfs)");
    // An entry may honestly declare a gigabyte (a small zip inflating to
    // it): what it may hold is limited by its kind, before any unpacking.
    if ((uint64_t)s > readLimits().forKind(kind))
        throw std::runtime_error("file too large (vfs)");
    // Within its kind's limit an entry may still declare far more than its
    // compressed bytes can hold.
    if (auto* entry = dynamic_cast<vfs::ZipFile*>(file); entry && !entry->inflateAllowed())
        throw std::runtime_error(kInflateRefused);
    return (uint64_t)s;
}

std::string vfsReadFile(vfs::File* file, EntryKind kind) {
    if (!file)
        throw std::runtime_error("file is empty (vfs)");
    if (!file->open("rb"))
        throw std::runtime_error("unable to open file (vfs)");
    // A read that ends before the size fails like the size check, never
    // with a short text.
    int64_t s = 0;
    try {
        s = (int64_t)vfsCheckEntrySize(file, kind);
    } catch (...) {
        file->close();
        throw;
    }
    // The size is only a claim until bytes arrive: a damaged zip entry may
    // declare a thousand times its data. The first read (which unpacks and
    // checks a whole zip entry) goes into at most 1 MiB; the string takes
    // the full size only once the file has delivered, so a 1 MiB archive
    // cannot make this reserve and zero-fill a gigabyte.
    constexpr uint64_t kFirstReadBytes = 1u << 20;
    std::string out;
    size_t got = 0;
    while (got < (size_t)s) {
        const uint64_t want = got == 0 ? std::min<uint64_t>((uint64_t)s, kFirstReadBytes) : (uint64_t)s - got;
        try {
            out.resize(got + (size_t)want);
        } catch (const std::exception&) { // bad_alloc / length_error: a size no read could fill
            file->close();
            throw std::runtime_error("unable to read file (vfs)");
        }
        uint64_t k = file->read(&out[got], want);
        if (k == 0 || k > want) {
            file->close();
            throw std::runtime_error("unable to read file (vfs)");
        }
        got += (size_t)k;
    }
    out.resize(got);
    file->close();
    return out;
}

std::string vfsReadFile(vfs::Root& root, const std::string& path, EntryKind kind) {
    vfs::File* f = root.GetFile(path.c_str());
    if (!f)
        throw std::runtime_error("file doesn't exist: |" + path + "|");
    return vfsReadFile(f, kind);
}

namespace {

// Zip records of the nested archive check, by their fixed layouts.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndBytes = 22;
constexpr size_t kEnd64LocatorBytes = 20;
constexpr size_t kEnd64Bytes = 56;
constexpr size_t kCentralBytes = 46;
constexpr size_t kMaxCommentBytes = 65535;
// A module's directory holds one record of about a hundred bytes per tensor:
// this is room for a hundred thousand.
constexpr uint64_t kMaxNestedDirectoryBytes = 16u << 20;

uint64_t le(const unsigned char* p, size_t bytes) {
    uint64_t v = 0;
    for (size_t i = bytes; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// bytes at offset of the file; false when it delivers fewer.
bool readAt(vfs::File* file, uint64_t offset, unsigned char* dst, size_t bytes) {
    if (offset > (uint64_t)INT64_MAX || !file->seek((int64_t)offset, 0))
        return false;
    size_t got = 0;
    while (got < bytes) {
        const uint64_t k = file->read(dst + got, bytes - got);
        if (k == 0 || k > bytes - got)
            return false;
        got += (size_t)k;
    }
    return true;
}

struct CentralDirectory {
    uint64_t offset;
    uint64_t bytes;
};

// Every record of the directory, up to its end or the first bytes that are
// no record, checked against the file's size and the inflate limits. A zip
// reader walks at most these records, by its entry count.
void checkCentralDirectory(vfs::File* file, uint64_t fileBytes, const CentralDirectory& dir) {
    if (dir.offset > fileBytes || dir.bytes > fileBytes - dir.offset)
        throw std::runtime_error(kDamagedZip);
    if (dir.bytes > kMaxNestedDirectoryBytes)
        throw std::runtime_error("file too large (vfs)");
    std::vector<unsigned char> records((size_t)dir.bytes);
    if (!records.empty() && !readAt(file, dir.offset, records.data(), records.size()))
        throw std::runtime_error(kDamagedZip);
    const InflateLimits& limits = inflateLimits();
    size_t at = 0;
    while (at + kCentralBytes <= records.size() && le(&records[at], 4) == kCentralSignature) {
        const unsigned char* r = &records[at];
        uint64_t compressed = le(r + 20, 4), declared = le(r + 24, 4);
        const size_t nameBytes = (size_t)le(r + 28, 2), extraBytes = (size_t)le(r + 30, 2),
                     commentBytes = (size_t)le(r + 32, 2);
        const size_t end = at + kCentralBytes + nameBytes + extraBytes + commentBytes;
        if (end > records.size())
            throw std::runtime_error(kDamagedZip);
        // Sizes of 0xFFFFFFFF stand in the zip64 field of the extra data, in
        // the order uncompressed, compressed.
        const unsigned char* extra = r + kCentralBytes + nameBytes;
        for (size_t e = 0; e + 4 <= extraBytes;) {
            const uint64_t id = le(extra + e, 2), len = le(extra + e + 2, 2);
            if (e + 4 + len > extraBytes)
                break;
            if (id == 0x0001) {
                size_t f = e + 4;
                if (declared == 0xFFFFFFFFu && f + 8 <= e + 4 + len) {
                    declared = le(extra + f, 8);
                    f += 8;
                }
                if (compressed == 0xFFFFFFFFu && f + 8 <= e + 4 + len)
                    compressed = le(extra + f, 8);
                break;
            }
            e += 4 + (size_t)len;
        }
        // The compressed bytes lie in the file: a larger claim would buy a
        // larger allowance.
        if (compressed > fileBytes)
            throw std::runtime_error(kDamagedZip);
        if (!limits.allows(declared, compressed)) {
            const std::string name((const char*)r + kCentralBytes, nameBytes);
            limits.admits(std::string(file->fullname()) + ": nested zip entry \"" + name + "\"", declared, compressed);
            throw std::runtime_error(kInflateRefused);
        }
        at = end;
    }
}

} // namespace

void vfsCheckNestedZip(vfs::File* file) {
    if (!file)
        throw std::runtime_error("file is empty (vfs)");
    const int64_t size = file->size();
    if (size < 0)
        throw std::runtime_error("unable to read file (vfs)");
    const uint64_t fileBytes = (uint64_t)size;
    if (fileBytes < kEndBytes)
        throw std::runtime_error(kDamagedZip);
    // The end record is the last one in the file's tail, which a comment
    // may lengthen by up to 65535 bytes.
    const uint64_t tailBytes = std::min<uint64_t>(fileBytes, kEndBytes + kMaxCommentBytes + kEnd64LocatorBytes);
    std::vector<unsigned char> tail((size_t)tailBytes);
    if (!readAt(file, fileBytes - tailBytes, tail.data(), tail.size()))
        throw std::runtime_error(kDamagedZip);
    size_t end = tail.size() - kEndBytes + 1;
    while (end-- > 0 && le(&tail[end], 4) != kEndSignature) {
    }
    if (end == (size_t)-1)
        throw std::runtime_error(kDamagedZip);
    const unsigned char* e = &tail[end];
    // The classic end record's directory, unless its fields stand for zip64
    // ones, and the zip64 record's when there is one: both are checked,
    // whichever one a reader believes.
    std::vector<CentralDirectory> dirs;
    const uint64_t entries = le(e + 10, 2), dirBytes = le(e + 12, 4), dirOffset = le(e + 16, 4);
    if (entries != 0xFFFF && dirBytes != 0xFFFFFFFFu && dirOffset != 0xFFFFFFFFu)
        dirs.push_back({dirOffset, dirBytes});
    if (end >= kEnd64LocatorBytes && le(&tail[end - kEnd64LocatorBytes], 4) == kEnd64LocatorSignature) {
        const uint64_t end64Offset = le(&tail[end - kEnd64LocatorBytes + 8], 8);
        unsigned char end64[kEnd64Bytes];
        if (end64Offset > fileBytes || fileBytes - end64Offset < kEnd64Bytes ||
            !readAt(file, end64Offset, end64, kEnd64Bytes) || le(end64, 4) != kEnd64Signature)
            throw std::runtime_error(kDamagedZip);
        dirs.push_back({le(end64 + 48, 8), le(end64 + 40, 8)});
    }
    if (dirs.empty())
        throw std::runtime_error(kDamagedZip);
    for (const CentralDirectory& dir : dirs)
        checkCentralDirectory(file, fileBytes, dir);
}

std::shared_ptr<vfs::Root> vfsOpenZip(const std::string& path) {
    auto root = newRoot();
    root->AddArchiveLoader(new vfs::VFSZipArchiveLoader());
    if (!root->AddArchive(new vfs::DiskFile(path.c_str()), "", nullptr))
        throw std::runtime_error("unable to add archive: |" + path + "|");
    return root;
}

std::shared_ptr<vfs::Root> vfsLoadTalvexResources(const std::string& path) {
    struct stat st;
    if (!statPath(path, st))
        throw std::runtime_error("file doesn't exist: |" + path + "|");
    auto root = newRoot();
    if (S_ISDIR(st.st_mode)) {
        mountFolder(*root, path);
        return root;
    }
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("resources path should be a regular file or directory");
    vfs::File* file = archiveFileOf(path, resourcesKey);
    root->AddArchiveLoader(new vfs::VFSZipArchiveLoader());
    if (!root->AddArchive(file, "", nullptr))
        throw std::runtime_error("unable to add archive: |" + path + "|");
    return root;
}

std::shared_ptr<vfs::Root> vfsLoadTalvexModel(const std::string& path, const std::string& expectedVoiceName,
                                                  std::string& voiceName) {
    voiceName = expectedVoiceName;
    struct stat st;
    if (!statPath(path, st))
        throw std::runtime_error("file doesn't exist: |" + path + "|");
    auto root = newRoot();
    if (S_ISREG(st.st_mode)) {
        vfs::File* file = archiveFileOf(path, modelKey);
        root->AddArchiveLoader(new vfs::VFSZipArchiveLoader());
        if (!root->AddArchive(file, "", nullptr))
            throw std::runtime_error("unable to add archive: |" + path + "|, size: " + std::to_string(file_size(path)));
        std::string name = vfsReadFile(*root, "voice_name", EntryKind::Setting);
        trimInplace(name);
        if (voiceName.empty())
            voiceName = name;
        else if (voiceName != name)
            throw std::runtime_error("invalid archive voice name");
        return root;
    }
    if (S_ISDIR(st.st_mode)) {
        mountFolder(*root, path);
        return root;
    }
    throw std::runtime_error("model path should be a regular file or directory");
}

} // namespace talvex_vfs_loader
