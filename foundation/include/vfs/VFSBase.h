// Named base of files and directories of the virtual file system.
#pragma once

#include <string>

#include "vfs/VFSRefcounted.h"

namespace vfs {

class VFSBase : public RefcountedT<int> {
public:
    virtual ~VFSBase() {}

    // Name of the concrete class, e.g. "DiskFile".
    virtual const char* getType() const = 0;
    virtual void close() {}
    virtual void clearGarbage() {}

    // Base name: points into fullname() after its last "/".
    const char* name() const { return _name; }
    // The normalised path (see FixPath).
    const char* fullname() const { return _fullname.c_str(); }

protected:
    VFSBase() : _name("") {}
    // Assigns, normalises with FixPath and recomputes the base name.
    void _setName(const char* name);

    const char* _name;
    std::string _fullname;
};

} // namespace vfs
