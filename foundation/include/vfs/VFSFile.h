// Files of the virtual file system: the abstract file, a file on disk and a
// file over a caller's memory buffer. Nothing here throws: failures are
// reported as false, 0 or -1.
#pragma once

#include <cstdint>
#include <cstddef>

#include "vfs/VFSBase.h"

namespace vfs {

class File : public VFSBase {
public:
    explicit File(const char* name);
    virtual ~File() {}

    // A null mode means "rb".
    virtual bool open(const char* mode = nullptr) = 0;
    virtual bool isopen() const = 0;
    virtual bool iseof() const = 0;
    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual bool seek(int64_t offset, int whence) = 0;
    virtual bool flush() = 0;
    virtual int64_t getpos() const = 0;
    // Returns the number of bytes delivered.
    virtual uint64_t read(void* dst, uint64_t bytes) = 0;
    // Returns the number of bytes taken.
    virtual uint64_t write(const void* src, uint64_t bytes) = 0;
    // -1 when the size cannot be told.
    virtual int64_t size() = 0;
};

// Thin wrappers over the C runtime's stream calls; handles travel untyped.
// real_fopen adds close-on-exec to the mode.
void* real_fopen(const char* path, const char* mode);
int real_fclose(void* handle);
int real_fseek(void* handle, int64_t offset, int whence);
int64_t real_ftell(void* handle);
size_t real_fread(void* dst, size_t size, size_t count, void* handle);
size_t real_fwrite(const void* src, size_t size, size_t count, void* handle);
int real_feof(void* handle);
int real_fflush(void* handle);

class DiskFile : public File {
public:
    explicit DiskFile(const char* name);
    virtual ~DiskFile();

    const char* getType() const override { return "DiskFile"; }
    void close() override;

    bool open(const char* mode = nullptr) override;
    bool isopen() const override;
    bool iseof() const override;
    bool seek(int64_t offset, int whence) override;
    bool flush() override;
    int64_t getpos() const override;
    uint64_t read(void* dst, uint64_t bytes) override;
    uint64_t write(const void* src, uint64_t bytes) override;
    // Asks the file system (stat), open or not.
    int64_t size() override;

protected:
    void* _fh; // FILE*, null while closed
};

// A file over a caller's buffer; the buffer is never copied nor grown.
// Without a delete function the caller keeps ownership of the buffer.
class MemFile : public File {
public:
    enum DeleteMode : int32_t {
        DeleteOnClose = 0,   // the buffer goes to the delete function at close()
        DeleteOnDestroy = 1, // ... at destruction
    };

    MemFile(const char* name, void* buffer, uint64_t size,
            void (*deleteFunction)(void*) = nullptr, DeleteMode mode = DeleteOnClose);
    virtual ~MemFile();

    const char* getType() const override { return "MemFile"; }
    void close() override;

    bool open(const char* mode = nullptr) override;
    bool isopen() const override;
    bool iseof() const override;
    bool seek(int64_t offset, int whence) override;
    bool flush() override;
    int64_t getpos() const override;
    uint64_t read(void* dst, uint64_t bytes) override;
    uint64_t write(const void* src, uint64_t bytes) override;
    int64_t size() override;

protected:
    void _clearMem();

    void* _buf;
    int64_t _pos;
    int64_t _size;
    void (*_delfunc)(void*);
    DeleteMode _delmode;
};

} // namespace vfs
