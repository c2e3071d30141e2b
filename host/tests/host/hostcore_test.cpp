// voxhost's start-up pieces in process: settings, cache folders, catalogue
// loading and the stop callback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "StringUtils.h"
#include "host/host.h"
#include "host/voices.h"

namespace {

namespace fs = std::filesystem;

// Collects what the code under test writes to standard error.
class StderrCapture {
 public:
  // Redirects at descriptor level, so output is caught whichever stream or call writes it. The
  // original descriptor is kept in saved_ for finish() to put back.
  explicit StderrCapture(const std::string& path) : path_(path) {
    saved_ = dup(STDERR_FILENO);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  // Call exactly once per capture: only this restores standard error, and it closes saved_.
  // Restoring comes before reading, so later messages no longer go to the file.
  std::string finish() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
  int saved_;
};

class HostCore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/talvex-hostcore-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The roaming folder is deliberately not created: the cache test relies on the code under test
    // making the missing parents too.
    fs::create_directories(root_ + "/common/Talvex");
    setenv("TALVEX_COMMON_DIR", (root_ + "/common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (root_ + "/roaming").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

TEST_F(HostCore, CacheFoldersAreCreatedBelowTheRoamingFolder) {
  const std::string cache = StringUtils::wstring_to_stringUTF8(prepareAndGetCacheDir());
  const std::string cache2 = StringUtils::wstring_to_stringUTF8(prepareAndGetCacheDir2());
  EXPECT_EQ(cache, root_ + "/roaming/Talvex/Cache");
  EXPECT_EQ(cache2, root_ + "/roaming/Talvex/Cache2");
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_directory(cache2));
}

// Calls initHost repeatedly in one process, so each call has to read the settings and the
// catalogue afresh.
TEST_F(HostCore, InitHostUsesDefaultSettingsAndLoadsTheCatalogue) {
  struct Case {
    const char* label;
    const char* ini;  // nullptr: no Talvex.ini
    const char* engineLine;
  };
  const Case cases[] = {
      {"no ini file", nullptr, "cache on, 7 days"},
      {"settings given", "[general]\ncache_days=3\nuse_cache=no\n", "cache off, 3 days"},
  };
  std::ofstream(root_ + "/common/Talvex/voice.json")
      << R"([{"Id":"first","VoiceType":1,"ExternalId":"","LanguageCode":"he","DownloadedPath":null}])";
  for (const Case& c : cases) {
    // An ofstream does not create folders, so the roaming folder must exist before the ini file is
    // written.
    fs::create_directories(root_ + "/roaming");
    fs::remove(root_ + "/roaming/Talvex.ini");
    if (c.ini) std::ofstream(root_ + "/roaming/Talvex.ini") << c.ini;
    StderrCapture capture(root_ + "/stderr.txt");
    initHost();
    const std::string log = capture.finish();
    EXPECT_NE(log.find(c.engineLine), std::string::npos) << c.label << "\n" << log;
    EXPECT_NE(log.find("] [voxhost] ID: first\n"), std::string::npos) << c.label << "\n" << log;
    // Still one voice on the second pass: initHost replaces the list; appending would give two.
    ASSERT_EQ(installedVoices.size(), 1u) << c.label;
    EXPECT_EQ(installedVoices[0].DownloadedPath, root_ + "/common/Talvex/Voices/first.dat");
  }
  // A catalogue that cannot be read replaces the list by an empty one.
  std::ofstream(root_ + "/common/Talvex/voice.json") << R"([{"Id":"x","VoiceType":9}])";
  // The list still holds "first" from the loop, so finding it empty below proves that it was
  // cleared. Reopening the capture file truncates it, so the message found can only come from this
  // call.
  StderrCapture capture(root_ + "/stderr.txt");
  initHost();
  EXPECT_NE(capture.finish().find("Voice catalogue not loaded"), std::string::npos);
  EXPECT_TRUE(installedVoices.empty());
}

TEST(HostStop, StopCallbackReadsByteZeroOfTheSharedBlock) {
  // The braces zero the block, so the flag starts out clear.
  RPCSpeakRequestShm block{};
  EXPECT_FALSE(readStopFlag(&block));
  block.stopRequested = 1;
  EXPECT_TRUE(readStopFlag(&block));
  block.stopRequested = 0;
  block.unused[0] = 1;  // only byte 0 counts
  EXPECT_FALSE(readStopFlag(&block));
  // Without a block there is no stop request, and the callback must not read through the null
  // pointer.
  EXPECT_FALSE(readStopFlag(nullptr));
}

}  // namespace
