// The voice catalogue reader.
#include "host/voices.h"

#include <sys/stat.h>

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "FileUtils.h"
#include "Log.h"
#include "StringUtils.h"
#include "talvex_vfs_loader.h"
#include "utils.h"

namespace voices {
namespace {

// The catalogue's VoiceType number: an integer, a fraction cut toward zero,
// true and false as 1 and 0. Anything that is not a number or a boolean is
// the JSON reader's type error.
std::string voiceTypeName(const nlohmann::ordered_json& value) {
  double number = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
  number = std::trunc(number);
  if (number == 1.0) return "Internal";
  if (number == 2.0) return "Acapela";
  if (number == 3.0) return "ExternalSAPI";
  throw std::runtime_error("invalid voice type");
}

// An Id whose default archive would lie outside the Voices folder: one that
// holds a path separator (either system's) or a NUL. Every other Id, the empty
// one included, names a file inside it ("" gives "Voices/.dat").
bool leavesVoicesFolder(const std::string& id) {
  return id.find('/') != std::string::npos || id.find('\\') != std::string::npos ||
         id.find('\0') != std::string::npos;
}

// "Voices" joined with Id, the extension after Id's last dot replaced by
// ".dat" (an Id without a dot gets ".dat" appended).
std::string defaultArchivePath(const std::string& voicesDir, const std::string& id) {
  const size_t dot = id.rfind('.');
  const std::string stem = dot == std::string::npos ? id : id.substr(0, dot);
  return voicesDir + "/" + stem + ".dat";
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<InstalledVoice> parseInstalledVoices(const std::string& json,
                                                 const std::string& voicesDir) {
  // ordered_json keeps an object's members in file order.
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json);
  std::vector<InstalledVoice> result;
  if (!doc.is_array() && !doc.is_object()) throw std::runtime_error("invalid voice catalogue");
  for (const auto& item : doc) {
    InstalledVoice voice;
    voice.Id = item.at("Id").get<std::string>();
    voice.ExternalId = item.at("ExternalId").get<std::string>();
    voice.LanguageCode = item.at("LanguageCode").get<std::string>();
    const auto& downloaded = item.at("DownloadedPath");
    voice.VoiceType = voiceTypeName(item.at("VoiceType"));
    if (downloaded.is_null()) {
      // One such entry is left out; the other voices keep speaking.
      if (leavesVoicesFolder(voice.Id)) {
        talvex::logLine("voxhost", "Voice entry skipped: its Id leaves the Voices folder: %s",
                        StringUtils::forConsole(voice.Id).c_str());
        continue;
      }
      voice.DownloadedPath = defaultArchivePath(voicesDir, voice.Id);
    } else {
      voice.DownloadedPath = downloaded.get<std::string>();
    }
    result.push_back(voice);
  }
  return result;
}

std::vector<InstalledVoice> getInstalledVoices() {
  const std::string productDir = utils::getAppDataDir() + "/" + PRODUCT_NAME;
  const std::string datPath = productDir + "/voice.dat";
  const std::string jsonPath = productDir + "/voice.json";
  const std::string voicesDir = productDir + "/Voices";
  const std::string text = exists(datPath)
                               ? talvex_vfs_loader::decryptWithModelKey(FileUtils::readBinaryFile(datPath))
                               : FileUtils::readBinaryFile(jsonPath);
  return parseInstalledVoices(text, voicesDir);
}

}  // namespace voices
