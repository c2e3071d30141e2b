// Start-up of the bridge: the executable search, the log targets and what
// they mean for the worker's command line, the configuration record, and
// handlers created and used from several threads.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

#include "StringUtils.h"
#include "bridge_test_support.h"
#include "utils.h"

using namespace bridge_test;

namespace {

class StartupTest : public BridgeFixture {
 protected:
    // One speak call on a new handler; returns its result.
    int32_t speakOnce(const char16_t* text = u"Hello.") {
        Handler* h = nullptr;
        sapi_NewHandler(&h);
        EXPECT_NE(h, nullptr);
        Recorder r;
        SAPI_SpeakCallbacks cb = r.callbacks();
        const int32_t result = sapi_Speak(h, "voice", text, 0, 0, 1.0f, 1.0f, &cb);
        sapi_FreeHandler(h);
        return result;
    }
};

struct SearchCase {
    const char* name;
    const char* linkAt;     // where "voxhost" is placed, relative to the temp folder ("" none)
    const char* enter;      // folder entered before sapi_Initialize, relative to the temp folder
    bool useOverride;       // TALVEX_VOXHOST_PATH names the fake worker
    int expectedInit;
    int32_t expectedSpeak;
    const char* workerCwd;  // relative to the temp folder, when the worker starts
};

TEST_F(StartupTest, ExecutableSearchCurrentFolderThenParent) {
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    const SearchCase cases[] = {
        {"in the current folder", "voxhost", ".", false, 0, 0, "."},
        {"one folder up", "voxhost", "sub", false, 0, 0, "."},
        {"in the entered subfolder", "sub/voxhost", "sub", false, 0, 0, "sub"},
        {"nowhere", "", "sub", false, 1, 1, nullptr},
        {"override by environment", "", "sub", true, 0, 0, "."},
    };
    for (const SearchCase& c : cases) {
        std::filesystem::remove(dir + "/voxhost");
        std::filesystem::remove_all(dir + "/sub");
        std::filesystem::create_directory(dir + "/sub");
        std::filesystem::remove(reportPath);
        if (*c.linkAt) std::filesystem::create_symlink(fakeWorkerPath(), dir + "/" + c.linkAt);
        if (c.useOverride) setenv("TALVEX_VOXHOST_PATH", fakeWorkerPath().c_str(), 1);
        else unsetenv("TALVEX_VOXHOST_PATH");
        ASSERT_EQ(chdir((dir + "/" + c.enter).c_str()), 0);
        notifications().clear();

        EXPECT_EQ(sapi_Initialize(u""), c.expectedInit) << c.name;
        EXPECT_EQ(speakOnce(), c.expectedSpeak) << c.name;
        if (c.workerCwd) {
            const std::string expectedCwd =
                c.useOverride ? std::filesystem::path(fakeWorkerPath()).parent_path().string()
                              : std::filesystem::canonical(dir + "/" + c.workerCwd).string();
            EXPECT_EQ(linesStartingWith(reportPath, "cwd "),
                      std::vector<std::string>{"cwd " + expectedCwd})
                << c.name;
        } else {
            ASSERT_EQ(notifications().size(), 1u) << c.name;
            EXPECT_EQ(notifications()[0].text, "Voice engine has stopped.") << c.name;
        }
    }
    unsetenv("TALVEX_VOXHOST_PATH");
}

std::string decodeLogPathArgument(const std::string& base64) {
    const std::string bytes = utils::decode64binary(base64);
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                              (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    return StringUtils::wstring_to_stringUTF8(units);
}

struct LogCase {
    const char* fileName;
    const char* workerFileName;  // with the handler id put in place of %d
};

TEST_F(StartupTest, LogFileTargetGivesWorkerItsOwnLogPath) {
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    const LogCase cases[] = {
        {"Talvex-log.txt", "Talvex-log-worker-%d.txt"},
        {"bridge", "bridge-worker-%d"},
    };
    for (const LogCase& c : cases) {
        std::filesystem::remove(reportPath);
        const std::string logPath = dir + "/" + c.fileName;
        {
            SavedStreams saved;
            initializeWith(fakeWorkerPath(), StringUtils::stringUTF8_to_wstring(logPath).c_str());
            EXPECT_EQ(speakOnce(), 0) << c.fileName;
        }
        const auto log = readLines(logPath);
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("[libvoxbridge] Initializing SAPI implementation...") != std::string::npos;
        })) << c.fileName;

        const auto starts = linesStartingWith(reportPath, "start ");
        ASSERT_EQ(starts.size(), 1u);
        std::smatch m;
        const std::string line = starts[0];
        ASSERT_TRUE(std::regex_match(line, m, std::regex("start 2 voxbridge-(\\d+)-(\\d+)-[0-9A-Za-z]{6} (\\S+)")))
            << line;
        EXPECT_EQ(m[1].str(), std::to_string(getpid()));
        char expected[256];
        snprintf(expected, sizeof expected, c.workerFileName, std::stoi(m[2].str()));
        EXPECT_EQ(decodeLogPathArgument(m[3].str()), dir + "/" + expected);
    }
}

TEST_F(StartupTest, ConsoleAndEmptyTargetsGiveOneArgument) {
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    const char16_t* targets[] = {nullptr, u""};
    for (const char16_t* target : targets) {
        std::filesystem::remove(reportPath);
        initializeWith(fakeWorkerPath(), target);
        EXPECT_EQ(speakOnce(), 0);
        const auto starts = linesStartingWith(reportPath, "start 1 voxbridge-");
        EXPECT_EQ(starts.size(), 1u);
    }
}

TEST_F(StartupTest, UnopenableLogFileLeavesStandardErrorAlone) {
    struct stat before, after;
    ASSERT_EQ(fstat(2, &before), 0);
    {
        SavedStreams saved;
        initializeWith(fakeWorkerPath(), u"/nonexistent-folder/sub/log.txt");
        ASSERT_EQ(fstat(2, &after), 0);
    }
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST_F(StartupTest, ConfigurationHoldsTwoRegistryFormGuids) {
    const SAPI_Configuration* config = sapi_GetConfiguration();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config, sapi_GetConfiguration());
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    const std::string libId = StringUtils::wstring_to_stringUTF8(config->libId);
    const std::string classId = StringUtils::wstring_to_stringUTF8(config->classId);
    EXPECT_TRUE(std::regex_match(libId, guid)) << libId;
    EXPECT_TRUE(std::regex_match(classId, guid)) << classId;
    EXPECT_NE(libId, classId);
}

TEST_F(StartupTest, HandlersFromSeveralThreadsGetConsecutiveIdsAndSpeakAtOnce) {
    setenv("FAKE_WORKER_SCRIPT", "words", 1);
    initializeWith(fakeWorkerPath());
    constexpr int kThreads = 3;
    Handler* handlers[kThreads] = {};
    int32_t results[kThreads] = {};
    Recorder recorders[kThreads];
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                sapi_NewHandler(&handlers[i]);
                SAPI_SpeakCallbacks cb = recorders[i].callbacks();
                results[i] = sapi_Speak(handlers[i], "voice", u"One two three. Four five.", 0, 0, 1.0f, 1.0f, &cb);
            });
        }
        for (auto& t : threads) t.join();
    }
    std::set<int> ids;
    for (const std::string& line : linesStartingWith(reportPath, "start ")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, std::regex("voxbridge-\\d+-(\\d+)-")));
        ids.insert(std::stoi(m[1].str()));
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(*ids.rbegin() - *ids.begin(), 2);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(recorders[i].audio.size(), 10000u);
        EXPECT_EQ(recorders[i].events.size(), 7u);  // 5 words, 2 of them announced twice
        sapi_FreeHandler(handlers[i]);
    }
    sapi_Finalize();
    EXPECT_EQ(countChildren().alive, 0);
}

}  // namespace
