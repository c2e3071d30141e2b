// Start-up of the bridge: the executable search, the log targets and what
// they mean for the worker's command line, the configuration record, and
// handlers created and used from several threads.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

namespace {

// The six random characters of each "start ... voxbridge-<pid>-<id>-XXXXXX" line.
std::vector<std::string> nameSuffixes(const std::string& reportPath) {
    std::vector<std::string> suffixes;
    for (const std::string& line : linesStartingWith(reportPath, "start ")) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("voxbridge-\\d+-\\d+-([0-9A-Za-z]{6})"))) suffixes.push_back(m[1]);
    }
    return suffixes;
}

TEST_F(StartupTest, FirstChannelNamesOfSeparateProcessesDiffer) {
    // Each speaking process's first name must be one nobody could foresee
    // (and take first): the same first name in every process would let
    // another user block it in advance.
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    initializeWith(fakeWorkerPath());
    constexpr int kProcesses = 4;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t child = fork();
        if (child == 0) _exit(speakOnce() == 0 ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> suffixes = nameSuffixes(reportPath);
    ASSERT_EQ(suffixes.size(), static_cast<size_t>(kProcesses));
    EXPECT_EQ(std::set<std::string>(suffixes.begin(), suffixes.end()).size(), suffixes.size());
}

TEST_F(StartupTest, NamesLeftByKilledSpeakersGoAtTheNextStart) {
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    // The speaker waits for its worker (which never connects) far longer
    // than this test can take to look, so its names are there when it looks.
    writeSettings(120000, kUnreachedLimitMs, kUnreachedLimitMs);
    initializeWith(fakeWorkerPath());
    // A speaking process killed after making its channel, before the worker
    // took it: its socket and its block stay behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    setenv("FAKE_WORKER_START", "never", 1);
    const pid_t speaker = fork();
    if (speaker == 0) {
        close(ready[0]);
        Handler* h = nullptr;
        sapi_NewHandler(&h);
        (void)!write(ready[1], "x", 1);
        Recorder r;
        SAPI_SpeakCallbacks cb = r.callbacks();
        sapi_Speak(h, "voice", u"Hello.", 0, 0, 1.0f, 1.0f, &cb);
        _exit(0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    const std::string prefix = "voxbridge-" + std::to_string(speaker) + "-";
    auto countNames = [&] {
        int count = 0;
        for (const std::string& where : {std::string("/dev/shm"), dir + "/ipc"}) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(where, ec))
                count += e.path().filename().string().rfind(prefix, 0) == 0;
        }
        return count;
    };
    // The limit only ends the wait should the names never appear.
    waitUntil([&] { return countNames() >= 2; }, 30.0);
    ASSERT_EQ(countNames(), 2) << "the speaker made its pipe and its block";
    kill(speaker, SIGKILL);
    int status = 0;
    waitpid(speaker, &status, 0);
    // Its worker ("never" connects) is an orphan now; it ends by itself later.
    EXPECT_EQ(countNames(), 2);

    setenv("FAKE_WORKER_START", "normal", 1);
    EXPECT_EQ(speakOnce(), 0);
    EXPECT_EQ(countNames(), 0);
}

TEST_F(StartupTest, SharedChannelFolderIsLeftAsItIsAndNotUsed) {
    // TALVEX_IPC_DIR naming a folder everybody may write to: the bridge and
    // its worker meet in a private folder instead, and the shared one keeps
    // its mode.
    const std::string shared = dir + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    setenv("TALVEX_IPC_DIR", shared.c_str(), 1);
    setenv("FAKE_WORKER_SCRIPT", "plain", 1);
    initializeWith(fakeWorkerPath());
    EXPECT_EQ(speakOnce(), 0);
    EXPECT_TRUE(linesStartingWith(reportPath, "connect-failed").empty());
    struct stat st {};
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
}

}  // namespace
