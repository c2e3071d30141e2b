// Shared by the tests that load the built liblexon.so with dlopen, as voxhost
// loads it: where the build's programs and fixture folder are, and binding one
// exported function by name.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "lexon.h"

namespace lexon_built {

// The build's bin/ folder (TALVEX_BIN_DIR overrides it).
inline std::string binDir() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin";
}

// The fixture resources the build writes beside voxhost
// (TALVEX_LEXON_FIXTURE_DIR overrides it).
inline std::string fixtureFolder() {
  const char* folder = std::getenv("TALVEX_LEXON_FIXTURE_DIR");
  return folder ? folder : binDir() + "/resources.dat";
}

// One export of a library opened with dlopen; null when it is missing.
template <typename F>
F bind(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

// liblexon's exports, bound from one copy of a liblexon.so opened with dlopen
// (the library stays loaded until the caller closes `handle`).
struct Exports {
  void* handle = nullptr;
  decltype(&lexon_InitializeOptions) initializeOptions = nullptr;
  decltype(&lexon_InitializeEx) initializeEx = nullptr;
  decltype(&lexon_IsLanguageSupported) isSupported = nullptr;
  decltype(&lexon_EnableLanguage) enable = nullptr;
  decltype(&lexon_PhoneticizeUTF8) phoneticize = nullptr;
  decltype(&lexon_NormalizeUTF8) normalize = nullptr;
  decltype(&lexon_Free) freeString = nullptr;
  decltype(&lexon_Finalize) finalize = nullptr;

  // Opens the library at `path` (the build's by default) and binds every
  // export; an empty string, or what went wrong.
  std::string open(const std::string& path = binDir() + "/liblexon.so") {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return dlerror();
    initializeOptions = bind<decltype(initializeOptions)>(handle, "lexon_InitializeOptions");
    initializeEx = bind<decltype(initializeEx)>(handle, "lexon_InitializeEx");
    isSupported = bind<decltype(isSupported)>(handle, "lexon_IsLanguageSupported");
    enable = bind<decltype(enable)>(handle, "lexon_EnableLanguage");
    phoneticize = bind<decltype(phoneticize)>(handle, "lexon_PhoneticizeUTF8");
    normalize = bind<decltype(normalize)>(handle, "lexon_NormalizeUTF8");
    freeString = bind<decltype(freeString)>(handle, "lexon_Free");
    finalize = bind<decltype(finalize)>(handle, "lexon_Finalize");
    const bool all = initializeOptions && initializeEx && isSupported && enable && phoneticize && normalize &&
                     freeString && finalize;
    return all ? "" : path + " lacks an export";
  }

  // Starts the library over a resources folder.
  void start(const std::string& dataPath) const {
    lexon_InitOptions options{};
    initializeOptions(&options);
    options.dataPath = dataPath.c_str();
    initializeEx(&options);
  }

  // Starts the library over the build's fixture folder.
  void startOverFixtures() const { start(fixtureFolder()); }
};

}  // namespace lexon_built
