// Where the checkout and the build tree are, for tests, benchmarks and build
// tools that read fixtures or start sibling programs.
//
// The paths are not compiled into every program that uses them: they live in
// one small generated source file per build tree (talvex_build_paths.cpp), so
// the objects of the programs themselves do not depend on where the checkout
// is and a second clone reuses them from the compiler cache.
//
// The build includes this header ahead of each source that uses it.
#ifndef TALVEX_BUILD_PATHS_H
#define TALVEX_BUILD_PATHS_H

#include <string>

namespace talvex_build_paths {

// The checkout's root folder.
const char* sourceDir();
// The build tree's root folder (programs are in its bin/).
const char* binaryDir();

#ifdef TALVEX_TEST_SOURCE_SUBDIR
// The folder of the test source being compiled.
static inline const char* testSourceDir() {
  static const std::string dir = std::string(sourceDir()) + "/" TALVEX_TEST_SOURCE_SUBDIR;
  return dir.c_str();
}
#endif

}  // namespace talvex_build_paths

#define TALVEX_SOURCE_DIR (::talvex_build_paths::sourceDir())
#define TALVEX_BINARY_DIR (::talvex_build_paths::binaryDir())
#ifdef TALVEX_TEST_SOURCE_SUBDIR
#define TALVEX_TEST_SOURCE_DIR (::talvex_build_paths::testSourceDir())
#endif

#endif
