#include "LazyLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace talvex {

namespace {

// Set when the process ends. The handler is registered after a library was
// opened, so it runs before that library's own static objects are destroyed:
// from then on the library counts as closed and the callers' clean-up calls
// (made by objects destroyed later at exit) are skipped.
std::atomic<bool> processEnding{false};
void markProcessEnding() { processEnding.store(true); }

}  // namespace

std::string moduleFolder(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return std::string();
  std::string path;
  if (map && map->l_name && map->l_name[0] != '\0') {
    path = map->l_name;
  } else {
    // The program itself: the loader records no name for it.
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    path.assign(buffer, static_cast<size_t>(n));
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash == 0 ? 1 : slash);
}

LazyLibrary::LazyLibrary(std::string soname, std::initializer_list<const char*> symbols)
    : soname_(std::move(soname)), symbols_(symbols.begin(), symbols.end()) {}

bool LazyLibrary::load() {
  std::call_once(once_, [this] { open(); });
  return loaded();
}

bool LazyLibrary::loaded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loaded_ && !processEnding.load();
}

std::string LazyLibrary::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void LazyLibrary::open() {
  std::string error;
  void* handle = nullptr;
  const std::string folder = moduleFolder(reinterpret_cast<const void*>(&moduleFolder));
  if (!folder.empty()) {
    const std::string beside = folder + "/" + soname_;
    if (::access(beside.c_str(), F_OK) == 0) {
      handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) error = ::dlerror();
    }
  }
  if (!handle) {
    handle = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      if (error.empty()) error = why ? why : ("cannot open " + soname_);
    }
  }
  std::vector<void*> addresses;
  if (handle) {
    error.clear();
    for (const std::string& name : symbols_) {
      void* address = ::dlsym(handle, name.c_str());
      if (!address) {
        error = soname_ + " lacks " + name;
        break;
      }
      addresses.push_back(address);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  error_ = error;
  if (error.empty()) {
    addresses_ = std::move(addresses);
    loaded_ = true;
    std::atexit(markProcessEnding);
  }
}

}  // namespace talvex
