/*
 * Supplies folder locations, settings, small string helpers, MD5 and Base64 conversion, and the
 * limit on audio per request. Settings return the caller's default when an entry is missing, but
 * take two routes: per-user values come through the profile functions, while machine-wide ones are
 * parsed from config.ini afresh on each call, so an edit to that file shows at the next read. The
 * audio limit is the state kept here: an atomic filled from the environment on first use and
 * replaceable at run time.
 */
#include "utils.h"

#include <atomic>
#include <cstdlib>

#include <unistd.h>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"
#include "known_folders.h"
#include "md5.h"
#include "profile.h"

namespace utils {

namespace {

constexpr const char* kLogTag = "talvex/config";
// config.ini holds a handful of keys; anything larger is not a settings file.
constexpr size_t kMaxConfigBytes = 1024 * 1024;

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string userConfigPathUtf8() { return StringUtils::wstring_to_stringUTF8(getConfigPath()); }

// The entry section.key of config.ini; nullopt when the file, the section or
// the key is missing, or when the file cannot be read or parsed (logged).
std::optional<std::string> readGlobalEntry(const std::string& section, const std::string& key) {
  boost::property_tree::ptree tree;
  const std::string path = getGlobalConfigPath();
  std::error_code error;
  // The error_code overload keeps a failed check, such as a folder that may not be searched, from
  // throwing. That case is logged; a file that is simply absent is not.
  bool exists = std::filesystem::exists(path, error);
  if (error) {
    talvex::logLine(kLogTag, "Cannot check %s: %s; using defaults", path.c_str(), error.message().c_str());
    return std::nullopt;
  }
  if (!exists) return std::nullopt;
  try {
    // Read through our own close-on-exec descriptor, then parse from memory.
    std::error_code sizeError;
    auto size = std::filesystem::file_size(path, sizeError);
    // Refuses an oversized file before loading it. A failed size query is let through, because the
    // read and the second check on text.size() still decide; that check also catches a file that
    // grew in between.
    if (!sizeError && size > kMaxConfigBytes) throw std::runtime_error("file too large");
    std::string text = FileUtils::readBinaryFile(path);
    if (text.size() > kMaxConfigBytes) throw std::runtime_error("file too large");
    std::istringstream stream(text);
    boost::property_tree::ini_parser::read_ini(stream, tree);
  } catch (const std::exception& e) {
    talvex::logLine(kLogTag, "Cannot read %s: %s; using defaults", path.c_str(), e.what());
    return std::nullopt;
  }
  // Section and key are joined and split again at '.', so a dot inside either counts as a further
  // level: section "a.b" with key "c" looks for a, then b, then c.
  auto value = tree.get_optional<std::string>(boost::property_tree::ptree::path_type(section + "." + key, '.'));
  if (!value) return std::nullopt;
  return *value;
}

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

[[noreturn]] void throwNotBase64() { throw std::runtime_error("attempt to decode a value not in base64 char set"); }

}  // namespace

// ---- folders ----

std::string getAppDataDir() { return talvex::known_folders::commonAppDataDir(); }

std::u16string getRoamingAppDataDir() {
  return StringUtils::stringUTF8_to_wstring(talvex::known_folders::roamingAppDataDir());
}

std::u16string getConfigPath() {
  return StringUtils::stringUTF8_to_wstring(join(talvex::known_folders::roamingAppDataDir(), "Talvex.ini"));
}

std::string getGlobalConfigPath() { return join(join(getAppDataDir(), PRODUCT_NAME), "config.ini"); }

std::string getDictionaryPath() { return join(join(getAppDataDir(), PRODUCT_NAME), "combinedDictionary.txt"); }

// ---- per-user settings ----

bool getConfigBool(const std::string& section, const std::string& key, bool defaultValue) {
  std::string value =
      talvex::profile::getPrivateProfileString(section, key, defaultValue ? "yes" : "no", userConfigPathUtf8());
  // Any text other than the exact lowercase "yes" is false, whatever the default was; the default
  // matters only for a missing entry.
  return value == "yes";
}

int getConfigInt(const std::string& section, const std::string& key, int defaultValue) {
  return talvex::profile::getPrivateProfileInt(section, key, defaultValue, userConfigPathUtf8());
}

// ---- machine-wide settings ----

std::string getGlobalConfigString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) {
  std::optional<std::string> value = readGlobalEntry(section, key);
  return value ? *value : defaultValue;
}

bool getGlobalConfigBool(const std::string& section, const std::string& key, bool defaultValue) {
  std::optional<std::string> value = readGlobalEntry(section, key);
  return (value ? *value : std::string(defaultValue ? "yes" : "no")) == "yes";
}

// Accepts optional spaces, one sign, digits and optional spaces; anything else gives the default
// rather than a partial number. " -12 " gives -12, while "12px", "+" and "" give the default.
int getGlobalConfigInt(const std::string& section, const std::string& key, int defaultValue) {
  std::optional<std::string> value = readGlobalEntry(section, key);
  if (!value) return defaultValue;
  const std::string& text = *value;
  size_t i = 0;
  while (i < text.size() && isAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t digitsStart = i;
  long long number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + (text[i++] - '0');
    // Stops before a long digit string can overflow number. One past INT_MAX is still let through,
    // since 2147483648 after a minus sign is INT_MIN; without the sign the range check below
    // rejects it.
    if (number > static_cast<long long>(INT_MAX) + 1) return defaultValue;
  }
  if (i == digitsStart) return defaultValue;
  while (i < text.size() && isAsciiSpace(text[i])) ++i;
  if (i != text.size()) return defaultValue;
  if (negative) number = -number;
  if (number > INT_MAX || number < INT_MIN) return defaultValue;
  return static_cast<int>(number);
}

// ---- process and strings ----

uint32_t getProcessId() { return static_cast<uint32_t>(::getpid()); }

std::string toLower(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

std::string trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isAsciiSpace(text[begin])) ++begin;
  while (end > begin && isAsciiSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Empty pieces between delimiters are kept but a final one is not: "a,,b," split at ',' gives "a",
// "" and "b", and an empty text gives no pieces.
std::vector<std::string> split(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  std::istringstream stream(text);
  std::string piece;
  while (std::getline(stream, piece, delimiter)) pieces.push_back(piece);
  return pieces;
}

// ---- digests and Base64 ----

std::string hashDataToMD5Hex(const std::string& bytes) { return talvex_common::md5Hex(bytes.data(), bytes.size()); }

std::string hashFileToMD5Hex(const std::string& path) { return hashDataToMD5Hex(FileUtils::readBinaryFile(path)); }

std::string encode64(const std::string& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t group = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  // One or two bytes can remain. Zero bits fill up their last digit and "=" completes the group:
  // "M" (0x4D) gives the digits 19 and 16, hence "TQ==", and "Ma" gives "TWE=".
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// Padding decodes as zero bits and leaves zero bytes at the end: "TQ==" returns three bytes, 'M'
// and two zeros. Unpadded "TQ" returns just 'M', its last four bits dropped.
std::string decode64binary(const std::string& text) {
  if (text.size() % 4 == 1) throwNotBase64();
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    uint32_t value;
    if (c >= 'A' && c <= 'Z') value = uint32_t(c - 'A');
    else if (c >= 'a' && c <= 'z') value = uint32_t(c - 'a' + 26);
    else if (c >= '0' && c <= '9') value = uint32_t(c - '0' + 52);
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else if (c == '=') value = 0;
    else throwNotBase64();
    bits = (bits << 6) | value;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}

// Strips the zero bytes that padding leaves, and with them any zeros that ended the original data.
// Content where those matter goes through decode64binary.
std::string decode64(const std::string& text) {
  std::string bytes = decode64binary(text);
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

namespace {

constexpr int32_t kSampleRateHz = 22050;
// 20000 s of samples is about a quarter of int's range, so sums of a few
// such counts and the byte count of a cache entry stay representable.
constexpr long kMaxAudioSecondsSetting = 20000;

int32_t samplesFromSetting() {
  long seconds = kDefaultMaxAudioSeconds;
  if (const char* setting = std::getenv("TALVEX_MAX_AUDIO_SECONDS"); setting && *setting) {
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    // The test on *end rejects "10s". A number too large for long needs no errno check, because
    // strtol then returns LONG_MAX or LONG_MIN, both out of range.
    if (*end == '\0' && value >= 1 && value <= kMaxAudioSecondsSetting) {
      seconds = value;
    } else {
      talvex::logLine("talvex", "Ignoring TALVEX_MAX_AUDIO_SECONDS: whole seconds from 1 to %ld expected",
                      kMaxAudioSecondsSetting);
    }
  }
  return static_cast<int32_t>(seconds * kSampleRateHz);
}

// As a static inside the function, the cell reads the environment at the first call, exactly once
// even with several threads, and does not depend on the initialization order of other globals.
std::atomic<int32_t>& audioLimitCell() {
  static std::atomic<int32_t> cell{samplesFromSetting()};
  return cell;
}

}  // namespace

int32_t maxRequestAudioSamples() { return audioLimitCell().load(); }

// A value outside 1 to 441,000,000 (20000 s at 22050 Hz) is ignored and the current limit stays.
void setMaxRequestAudioSamples(int32_t samples) {
  if (samples >= 1 && samples <= kMaxAudioSecondsSetting * kSampleRateHz) audioLimitCell() = samples;
}

}  // namespace utils
