// The archive loader: the one way resource and voice archives are opened.
// An archive is a folder, a plain ".zip", or a ".dat" (a zip stored under a
// repeating-key XOR: stored byte at offset p = plain byte XOR key[p mod len]).
// Every form opens into a vfs::Root whose top level is the archive's top.
//
// Basic usage:
//   talvex_vfs_loader::setKeys(myKeys);                 // optional, at start-up
//   std::string name;
//   auto root = talvex_vfs_loader::vfsLoadTalvexModel("v.dat", "", name);
//   std::string text = talvex_vfs_loader::vfsReadFile(*root, "engine_type",
//                                                     talvex_vfs_loader::EntryKind::Setting);
// Failures throw std::runtime_error with a short fixed message. File and
// directory pointers from a root are valid only while that root lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "vfs/vfs.h"

namespace talvex_vfs_loader {

// The XOR keys, in one place. Defaults are ours; the environment variables
// TALVEX_MODEL_KEY (the text itself) and TALVEX_RESOURCES_KEY (64 hex digits,
// 32 bytes) override them at start-up; a program may set others with setKeys
// before it opens any archive.
struct Keys {
    std::string modelKey;     // key of voice archives (".dat") and of decryptWithModelKey
    std::string resourcesKey; // key of the resource archive (".dat"), any byte values
};
Keys defaultKeys();
// defaultKeys() with the environment's overrides; a malformed value is ignored
// with a log line.
Keys keysFromEnvironment();
// Throws std::invalid_argument when a key is empty. Not thread-safe: call
// before any thread opens archives.
void setKeys(const Keys& keys);
Keys currentKeys();

// Current keys (read-only in practice; use setKeys to change them).
extern std::string modelKey;
extern std::string resourcesKey;
// The built-in resources key, 32 bytes of any value: resourcesKey is made
// from it at start-up unless TALVEX_RESOURCES_KEY gives another.
extern const unsigned char resourcesKeyBytes[32];

// XORs n bytes, which sit at absolute file offset offsetBytes, with key
// repeated from offset 0. Runs at memory speed. An empty key leaves data unchanged.
void xorWithKeyAtOffset(void* data, size_t n, const std::string& key, uint64_t offsetBytes);

// A disk file stored under the repeating-key XOR; reads deliver plain bytes.
class VFSEncryptedFile : public vfs::DiskFile {
public:
    // An empty key makes open() fail.
    VFSEncryptedFile(const char* path, std::string key);
    const char* getType() const override { return "VFSEncryptedFile"; }
    bool open(const char* mode = nullptr) override;
    uint64_t read(void* dst, uint64_t bytes) override;
    // Throws std::runtime_error "not supported".
    uint64_t write(const void* src, uint64_t bytes) override;

private:
    std::string _key;
};

// Read-only stream buffer over a vfs::File (5 MiB refills). The file is not
// owned: it is closed at destruction but not released. Must not outlive the
// root the file came from.
class VFSFileStreamBuf : public std::streambuf {
public:
    static constexpr size_t kBufferBytes = 5242880;

    // Throws std::runtime_error "file does not exist" for a null file.
    explicit VFSFileStreamBuf(vfs::File* file);
    VFSFileStreamBuf(vfs::Root& root, const std::string& path);
    VFSFileStreamBuf();
    ~VFSFileStreamBuf() override;
    VFSFileStreamBuf(const VFSFileStreamBuf&) = delete;
    VFSFileStreamBuf& operator=(const VFSFileStreamBuf&) = delete;

    bool initFromFile(vfs::File* file);
    // One refill; true when it delivered bytes.
    bool reload();

protected:
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* dst, std::streamsize count) override;

private:
    size_t _refill();

    int64_t _offset = 0;
    vfs::File* _file = nullptr;
    std::vector<char> _buffer;
};

namespace detail {
struct StreamBufHolder {
    explicit StreamBufHolder(vfs::File* f) : buf(f) {}
    VFSFileStreamBuf buf;
};
} // namespace detail

class VFSFileIStream : private detail::StreamBufHolder, public std::istream {
public:
    explicit VFSFileIStream(vfs::File* file);
};

class VFSTextStdStreamIn : public std::istringstream {
public:
    using std::istringstream::istringstream;
};

// data with byte i XORed with modelKey[i mod key length].
std::string decryptWithModelKey(std::string data);
void trimInplace(std::string& s);
bool file_exists(const std::string& path);
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// -1 when path cannot be examined.
int64_t file_size(const std::string& path);

// A root over an in-memory zip archive (not copied; must outlive the root).
// Data that is not a zip gives an empty root.
std::shared_ptr<vfs::Root> vfsOpenMemory(const void* data, size_t size);
std::shared_ptr<vfs::Root> vfsOpenMemory(const std::string& data);

// What an entry read whole into memory holds, for its size limit.
enum class EntryKind {
    Setting, // a short text: a name, a language, a list of features
    Table,   // a text table, lexicon or list, a short audio clip
    Model,   // a model or other large binary
};

// The largest entry of each kind that vfsReadFile accepts. Defaults are ours;
// the environment variables TALVEX_VFS_MAX_SETTING_BYTES,
// TALVEX_VFS_MAX_TABLE_BYTES and TALVEX_VFS_MAX_MODEL_BYTES (decimal bytes)
// override them at start-up; setReadLimits replaces them (not thread-safe:
// call before any thread reads archives).
struct ReadLimits {
    uint64_t settingBytes = 64u * 1024u;
    uint64_t tableBytes = 64u * 1024u * 1024u;
    uint64_t modelBytes = 2048ull * 1024u * 1024u;
    uint64_t forKind(EntryKind kind) const;
};
ReadLimits readLimitsFromEnvironment();
void setReadLimits(const ReadLimits& limits);
ReadLimits currentReadLimits();

// How far a zip entry may inflate: one that declares more than graceBytes
// and more than maxRatio times its compressed size is refused before it is
// inflated, whatever its kind allows (a 1 MiB entry of zeros may honestly
// declare a gigabyte; real models reach about 1.1:1, text 3-5:1). Defaults
// are ours; the environment variables TALVEX_VFS_MAX_INFLATE_RATIO (a whole
// number) and TALVEX_VFS_INFLATE_GRACE_BYTES (decimal bytes) override them
// at start-up; setInflateLimits replaces them (not thread-safe: call before
// any thread reads archives).
struct InflateLimits {
    uint64_t maxRatio = 100;
    uint64_t graceBytes = 1024u * 1024u;
    bool allows(uint64_t declaredBytes, uint64_t compressedBytes) const;
    // allows(), with a log line naming the entry (control characters shown
    // as '?'), its sizes and the settings when it refuses.
    bool admits(const std::string& entry, uint64_t declaredBytes, uint64_t compressedBytes) const;
};
InflateLimits inflateLimitsFromEnvironment();
void setInflateLimits(const InflateLimits& limits);
InflateLimits currentInflateLimits();

// The whole file; closes it afterwards (a zip entry is unpacked again next
// time). A file larger than the limit of its kind fails with
// "file too large (vfs)", a zip entry past the inflate limits with "file
// inflates beyond the allowed ratio (vfs)", before anything is unpacked or
// allocated. Every reader names the kind of what it reads.
std::string vfsReadFile(vfs::File* file, EntryKind kind);
std::string vfsReadFile(vfs::Root& root, const std::string& path, EntryKind kind);
// The size checks of vfsReadFile alone, for readers that stream an entry
// (line by line) instead of taking it whole: the entry's size in bytes, or
// std::runtime_error "file too large (vfs)" past the limit of its kind,
// "file inflates beyond the allowed ratio (vfs)" past the inflate limits,
// "unable to read file (vfs)" when the size cannot be told, "file is empty
// (vfs)" for a null file. Nothing is unpacked.
uint64_t vfsCheckEntrySize(vfs::File* file, EntryKind kind);

// The zip archive that a file holds (a TorchScript module is one), checked
// the way the archive reader checks its own entries before another reader
// (libtorch) inflates them: every entry of its central directory must fit
// in the file and stay within the inflate limits. Reads the end records and
// the central directory only (at most 16 MiB of it); the file must be open.
// std::runtime_error "file inflates beyond the allowed ratio (vfs)" for an
// entry past the limits (logged with its name and sizes), "file too large
// (vfs)" for a directory past 16 MiB,
// "damaged zip archive (vfs)" when no central directory can be read or one
// points outside the file.
void vfsCheckNestedZip(vfs::File* file);

std::shared_ptr<vfs::Root> vfsOpenZip(const std::string& path);
std::shared_ptr<vfs::Root> vfsLoadTalvexResources(const std::string& path);
// voiceName: the archive's "voice_name" (trimmed), which must equal
// expectedVoiceName unless that is empty; a folder keeps expectedVoiceName.
std::shared_ptr<vfs::Root> vfsLoadTalvexModel(const std::string& path, const std::string& expectedVoiceName,
                                                  std::string& voiceName);

} // namespace talvex_vfs_loader
