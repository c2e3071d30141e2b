// Reference counting shared by every object of the virtual file system.
// Counts are plain integers: one tree is used by one thread at a time.
#pragma once

namespace vfs {

template <typename T>
class RefcountedT {
public:
    RefcountedT() : _refcount(0) {}
    virtual ~RefcountedT() {}
    RefcountedT(const RefcountedT&) = delete;
    RefcountedT& operator=(const RefcountedT&) = delete;

    void incref() { ++_refcount; }
    // Deletes the object when the last reference goes.
    void decref() {
        if (--_refcount == 0)
            delete this;
    }
    T getRefCount() const { return _refcount; }

private:
    T _refcount;
};

// Owning pointer: holds one reference for as long as it points at the object.
template <typename T>
class CountedPtr {
public:
    CountedPtr() : _p(nullptr) {}
    CountedPtr(T* p) : _p(p) { if (_p) _p->incref(); }
    CountedPtr(const CountedPtr& o) : _p(o._p) { if (_p) _p->incref(); }
    template <typename U>
    CountedPtr(const CountedPtr<U>& o) : _p(o.content()) { if (_p) _p->incref(); }
    CountedPtr(CountedPtr&& o) noexcept : _p(o._p) { o._p = nullptr; }
    ~CountedPtr() { if (_p) _p->decref(); }

    CountedPtr& operator=(T* p) {
        // Take the new reference first: p may be owned only through this pointer.
        if (p) p->incref();
        T* old = _p;
        _p = p;
        if (old) old->decref();
        return *this;
    }
    CountedPtr& operator=(const CountedPtr& o) { return *this = o._p; }
    CountedPtr& operator=(CountedPtr&& o) noexcept {
        if (this != &o) {
            T* old = _p;
            _p = o._p;
            o._p = nullptr;
            if (old) old->decref();
        }
        return *this;
    }

    T* content() const { return _p; }
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    operator T*() const { return _p; }

private:
    T* _p;
};

} // namespace vfs
