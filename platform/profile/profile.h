#pragma once
// Stand-in for the Windows private-profile functions
// (GetPrivateProfileString / GetPrivateProfileInt / WritePrivateProfileString)
// over UTF-8 ini files, with the rules callers rely on:
//   - "[section]" lines open a section; "key = value" lines add a key;
//     section and key names match case-insensitively (ASCII);
//   - names and values are trimmed of surrounding spaces and tabs, and one
//     pair of matching surrounding quotes ('...' or "...") is removed from a value;
//   - the first section of a name is the one searched, and in it the first
//     key of a name wins (later duplicates are ignored);
//   - lines starting with ';' are comments; lines without '=' and keys before
//     the first section are ignored; a UTF-8 byte-order mark is skipped;
//   - a missing file, section or key gives the default. Reading never fails.
// Files are read afresh on every call; nothing is cached. Any thread may call
// these; writers of one file, in any process, take turns (a lock on the
// file's folder, waited for at most a few seconds).
#include <string>

namespace talvex::profile {

// The value, or defaultValue when the file, section or key is missing.
std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

// The value read as a decimal integer (leading blanks, an optional sign, then
// digits; anything after the digits is ignored; no digits gives 0).
// A missing or empty value gives defaultValue.
int getPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path);

// Sets key in section (creating the file, the section or the key as needed),
// replacing the value of the first existing key of that name (whose
// spelling is kept). Writes a temporary file of its own beside path
// (path.<pid>.<n>.tmp, created exclusively) and renames it over path; such
// files left by writers that ended are removed. Returns false when the file
// cannot be written (the old file is kept).
bool writePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);

}  // namespace talvex::profile
