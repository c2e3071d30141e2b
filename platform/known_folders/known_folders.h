#pragma once
// Stand-in for the Windows known-folder service. Two roots:
//
//   per-user "roaming" data folder   (Windows: FOLDERID_RoamingAppData)
//     1. $TALVEX_ROAMING_DIR when set and not empty
//     2. $XDG_CONFIG_HOME when set to an absolute path
//     3. $HOME/.config (HOME from the environment, else the password database)
//
//   machine-wide "common" data folder (Windows: FOLDERID_ProgramData)
//     1. $TALVEX_COMMON_DIR when set and not empty
//     2. /var/lib
//
// Paths are UTF-8 (byte) strings without a trailing '/'; nothing is created.
// Both are read afresh on every call; any thread may call them.
#include <string>

namespace talvex::known_folders {

// Throws std::runtime_error("no roaming application-data folder") when
// neither the environment nor the password database names a home folder.
std::string roamingAppDataDir();

std::string commonAppDataDir();

}  // namespace talvex::known_folders
