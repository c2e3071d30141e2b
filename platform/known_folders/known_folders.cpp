// Stand-in for the Windows known-folder service; see known_folders.h.
#include "known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace talvex::known_folders {

namespace {

std::string environment(const char* name) {
  // Unset and empty variables both come back as an empty string, so callers need only one test.
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A lone "/" is kept, since stripping it would leave an empty path.
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string homeDir() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  // sysconf may answer -1 when it has no fixed limit; the fallback size then applies.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A zero result with found still null means no entry for this user. The folder name lies in
  // buffer, so it is copied into the returned string before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return std::string();
}

}  // namespace

std::string roamingAppDataDir() {
  std::string dir = environment("TALVEX_ROAMING_DIR");
  if (!dir.empty()) return withoutTrailingSlash(dir);
  dir = environment("XDG_CONFIG_HOME");
  // A relative value is ignored and the search moves on to the home folder.
  if (!dir.empty() && dir.front() == '/') return withoutTrailingSlash(dir);
  std::string home = homeDir();
  if (home.empty()) throw std::runtime_error("no roaming application-data folder");
  return withoutTrailingSlash(home) + "/.config";
}

std::string commonAppDataDir() {
  std::string dir = environment("TALVEX_COMMON_DIR");
  if (!dir.empty()) return withoutTrailingSlash(dir);
  return "/var/lib";
}

}  // namespace talvex::known_folders
