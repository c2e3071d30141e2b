// Shared by the tests that load the built liblexon.so with dlopen, as voxhost
// loads it: where the build's programs and fixture folder are, and binding one
// exported function by name.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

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

}  // namespace lexon_built
