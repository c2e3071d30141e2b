// Zip archives in the virtual file system, read with libzip from an image of
// the archive held in memory (read through the archive's vfs::File, so an
// enciphered file is deciphered on the way). Entries are unpacked whole, on
// their first read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vfs/VFSDir.h"
#include "vfs/VFSFile.h"
#include "vfs/VFSLoader.h"

struct zip; // libzip's reader (zip_t)

namespace vfs {

// Reads up to n bytes of file at offset into dst; 0 when the offset cannot be reached.
size_t zip_read_func(void* file, uint64_t offset, void* dst, size_t n);

// One open archive, shared by its directories and files.
class ZipArchiveRef : public RefcountedT<int> {
public:
    explicit ZipArchiveRef(File* archive);
    virtual ~ZipArchiveRef();

    bool init();
    // Reopens the reader when close() ended it.
    bool openRead();
    void close();
    const char* fullname() const;

    // Reader access for the entries; null while closed.
    struct zip* reader() const { return _zip; }
    // Bytes of the archive image (the archive's real size while open).
    uint64_t imageSize() const { return _imageSize; }

private:
    bool _load(int64_t size);
    void _endReader();

    struct zip* _zip = nullptr;
    std::unique_ptr<unsigned char[]> _image; // must outlive _zip
    uint64_t _imageSize = 0;
    bool _initialised = false;
    CountedPtr<File> _archiveFile;
};

class ZipDir : public Dir {
public:
    ZipDir(ZipArchiveRef* archive, const char* name, bool canLoad);
    virtual ~ZipDir();

    const char* getType() const override { return "ZipDir"; }
    void close() override;
    DirBase* createNew(const char* fullName) const override;
    void load() override;

protected:
    CountedPtr<ZipArchiveRef> _archive;
    bool _needsLoad;
    bool _canReload;
};

class ZipFile : public File {
public:
    ZipFile(const char* entryName, ZipArchiveRef* archive, unsigned int index);
    virtual ~ZipFile();

    const char* getType() const override { return "ZipFile"; }
    void close() override;

    bool open(const char* mode = nullptr) override;
    bool isopen() const override { return true; }
    bool iseof() const override;
    bool seek(int64_t offset, int whence) override;
    bool flush() override { return false; }
    int64_t getpos() const override { return _pos; }
    uint64_t read(void* dst, uint64_t bytes) override;
    uint64_t write(const void* src, uint64_t bytes) override { return 0; }
    // The unpacked length, else the entry's declared size when it is
    // plausible for the archive; -1 otherwise.
    int64_t size() override;

    // Unpacks the entry unless it declares more than the inflate limits let
    // its compressed size hold; such an entry is refused before inflating,
    // with a log line.
    bool unpack();
    // False, with a log line, for an entry that unpack() refuses for its
    // inflate ratio; true once unpacked.
    bool inflateAllowed();

protected:
    char* _buf = nullptr;
    int64_t _pos = 0;
    CountedPtr<ZipArchiveRef> _archiveHandle;
    int64_t _bufSize = 0;
    unsigned int _fileIdx;
    std::string _mode;
};

class VFSZipArchiveLoader : public VFSArchiveLoader {
public:
    Dir* Load(File* archive, VFSLoader** loaderOut, void* opaque = nullptr) override;
};

} // namespace vfs
