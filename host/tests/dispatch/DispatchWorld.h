// Test utility for the dispatch tests: a private machine-wide and per-user
// folder (catalogue, config.ini, Talvex.ini, dictionary), the built helper
// programs with the vendor SDK stand-in, the in-process back ends started
// once per test program, and a send function that collects responses.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/engine_backends.h"
#include "host/host.h"
#include "host/processRequest.h"
#include "host/voices.h"

namespace dispatchtest {

namespace fs = std::filesystem;

inline std::string binDir() {
  const char* dir = std::getenv("TALVEX_BIN_DIR");
  return dir ? dir : std::string(TALVEX_BINARY_DIR) + "/bin";
}

inline void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The folders of one test program; the back ends are started once.
class World : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/talvex-dispatch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(common());
    fs::create_directories(root / "roaming");
    setenv("TALVEX_COMMON_DIR", (root / "common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (root / "roaming").c_str(), 1);
    useBuiltHelpers();
    setenv("TALVEX_VENDOR_BUNDLE_DIRS", (binDir() + "/vendor_sdk_standin").c_str(), 1);
    setenv("TALVEX_SDK_STANDIN_VOICES", "Veska2,HebVendor,Other", 1);
    setenv("TALVEX_SDK_STANDIN_SAMPLES", "4410", 1);
    // liblexon's built engines read the build's fixture folder.
    engine_Initialize((std::string(TALVEX_BINARY_DIR) + "/bin/resources.dat").c_str(), prepareAndGetCacheDir2(), false, 7);
  }
  void TearDown() override {
    engine_Finalize();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path common() const { return root / "common" / "Talvex"; }

  void useBuiltHelpers() { setenv("TALVEX_HELPER_DIR", (binDir() + "/x86").c_str(), 1); }

  // Writes voice.json and loads it into the process-wide catalogue.
  void catalogue(const std::string& json) {
    writeFile(common() / "voice.json", json);
    installedVoices = voices::getInstalledVoices();
  }
  void config(const std::string& ini) { writeFile(common() / "config.ini", ini); }
  void userSettings(const std::string& ini) { writeFile(root / "roaming" / "Talvex.ini", ini); }
  // Empties the per-user IPC cache folder.
  void clearCache() {
    std::error_code ec;
    fs::remove_all(root / "roaming" / "Talvex" / "Cache", ec);
  }

  fs::path root;
};

// Registered once per test program (the first include wins).
inline World* world() {
  static World* instance = static_cast<World*>(::testing::AddGlobalTestEnvironment(new World));
  return instance;
}

// Responses of one request.
struct Answers {
  std::vector<RPCSpeakResponse> list;
  SendResponseFunction send() {
    return [this](RPCSpeakResponse response) { list.push_back(std::move(response)); };
  }
  std::string audio() const {
    std::string all;
    for (const auto& r : list) all += r.audio;
    return all;
  }
};

inline RPCSpeakRequest request(const std::string& voiceId, const std::u16string& text, const std::string& lang,
                               float speed = 1.0f, float volume = 1.0f) {
  RPCSpeakRequest r;
  r.clientProcessId = 4242;
  r.requestId = 7;
  r.voiceId = voiceId;
  r.text = text;
  r.detectedLang = lang;
  r.speed = speed;
  r.volume = volume;
  return r;
}

}  // namespace dispatchtest
