#pragma once
// A shared library opened on first use, with the functions its caller needs.
//
//   talvex::LazyLibrary library("libfoo.so", {"foo_Open", "foo_Close"});
//   if (library.load()) library.function<decltype(&foo_Open)>(0)(...);
//
// The library is looked for first beside the program or library that holds
// this code (the folder of the loading module), then by the dynamic loader's
// normal search. Loading is tried once, from whichever thread comes first;
// the library is never unloaded. A missing library or function leaves load()
// false for good, and error() says why.
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace talvex {

class LazyLibrary {
public:
  LazyLibrary(std::string soname, std::initializer_list<const char*> symbols);
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // Opens the library and resolves every function on the first call; true
  // when all are there (and the process is not ending).
  bool load();
  // Whether an earlier load() succeeded (never loads); false again once the
  // process is ending, when the library's own objects may be gone.
  bool loaded() const;
  // Why the load failed; empty before a load and after a good one.
  std::string error() const;
  const std::string& soname() const { return soname_; }

  // The index-th function of the list given to the constructor; only after a
  // successful load().
  template <typename F>
  F function(std::size_t index) const {
    return reinterpret_cast<F>(addresses_.at(index));
  }

private:
  void open();

  std::string soname_;
  std::vector<std::string> symbols_;
  std::vector<void*> addresses_;
  std::once_flag once_;
  mutable std::mutex mutex_;
  bool loaded_ = false;
  std::string error_;
};

// The folder of the module (program or shared library) that holds address,
// without the trailing slash; empty when it cannot be found.
std::string moduleFolder(const void* address);

}  // namespace talvex
