#pragma once
// Ties the host to the machine it runs on: data folders, settings files,
// process id, Base64 and MD5-hex encodings, and three small string chores.
// Nothing is cached: every settings read opens and parses its file anew, so
// any thread may call these functions.
//
// Folders (see platform/known_folders):
//   machine-wide data folder  $TALVEX_COMMON_DIR, else /var/lib
//   per-user roaming folder   $TALVEX_ROAMING_DIR, else $XDG_CONFIG_HOME, else ~/.config
// Files:
//   <roaming>/Talvex.ini                      per-user settings (profile rules)
//   <common>/Talvex/config.ini                machine-wide settings (strict ini)
//   <common>/Talvex/combinedDictionary.txt    replacement dictionary
#include <cstdint>
#include <string>
#include <vector>

// The folder word below the machine-wide and per-user data folders.
#ifndef PRODUCT_NAME
#define PRODUCT_NAME "Talvex"
#endif

namespace utils {

// The most audio (22050 Hz samples) one speak request may produce; audio
// beyond it is cut (and the cut logged). The setting TALVEX_MAX_AUDIO_SECONDS
// (whole seconds, 1 .. 20000, read once) replaces our default of 600 s, which
// keeps every sample count of a request far inside int's range.
constexpr int32_t kDefaultMaxAudioSeconds = 600;
int32_t maxRequestAudioSamples();
// Replaces the limit for the rest of the process (tests); values outside
// 1 .. 20000 s of samples are ignored.
void setMaxRequestAudioSamples(int32_t samples);

// Machine-wide data folder (UTF-8). Throws std::runtime_error when the
// platform names none.
std::string getAppDataDir();
// Per-user roaming folder as UTF-16. Throws std::runtime_error when the
// platform names none.
std::u16string getRoamingAppDataDir();
// <roaming>/Talvex.ini
std::u16string getConfigPath();
// <common>/Talvex/config.ini
std::string getGlobalConfigPath();
// <common>/Talvex/combinedDictionary.txt
std::string getDictionaryPath();

// Per-user settings (Talvex.ini). Section and key match case-insensitively;
// a boolean is true exactly when the value is "yes" (case-sensitive);
// a missing file, section or key gives the default.
bool getConfigBool(const std::string& section, const std::string& key, bool defaultValue);
// A missing or empty value gives the default; otherwise the leading decimal
// number of the value (no number: 0).
int getConfigInt(const std::string& section, const std::string& key, int defaultValue);

// Machine-wide settings (config.ini). Section and key match exactly
// (case-sensitive); values are trimmed; lines starting with ';' or '#' are
// comments. A missing file, section or key gives the default. A file that
// cannot be read or parsed (a line without '=', an unclosed '[', a duplicate
// section or key) also gives the default and writes a log line.
std::string getGlobalConfigString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue);
// true exactly when the value (or "yes"/"no" for the default) is "yes".
bool getGlobalConfigBool(const std::string& section, const std::string& key, bool defaultValue);
// The value as a decimal integer with optional sign and surrounding blanks;
// anything else (or a value outside the int range) gives the default.
int getGlobalConfigInt(const std::string& section, const std::string& key, int defaultValue);

// The current process id, the first field of every log line.
uint32_t getProcessId();

// ASCII letters lower-cased; other bytes unchanged.
std::string toLower(const std::string& text);
// Without the leading and trailing ASCII white space.
std::string trim(const std::string& text);
// Pieces between delimiters; empty pieces kept except after a final
// delimiter; an empty text gives no pieces.
std::vector<std::string> split(const std::string& text, char delimiter);

// MD5 (RFC 1321) as 32 lower-case hexadecimal digits.
std::string hashDataToMD5Hex(const std::string& bytes);
// MD5 of the whole file; throws std::runtime_error("unable to open file: |path|").
std::string hashFileToMD5Hex(const std::string& path);

// Standard Base64 with '=' padding, no line breaks.
std::string encode64(const std::string& bytes);
// Decoded bytes; each '=' decodes as zero bits, so padding leaves zero bytes
// at the end, which decode64binary keeps. Throws std::runtime_error
// ("attempt to decode a value not in base64 char set") on any character
// outside the alphabet and '=' (white space included) and on a length of
// the form 4m + 1.
std::string decode64binary(const std::string& text);
// decode64binary without any trailing zero bytes (for texts only).
std::string decode64(const std::string& text);

}  // namespace utils
