#pragma once
// Shared pieces of the bridge tests: a private temp folder with settings and
// a channel folder, callbacks that record what the bridge hands back, the
// gate through which the test paces the fake worker, the notifier hook, and
// helpers to inspect child processes and descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "open_descriptors.h"
#include "voxbridge.h"

namespace bridge_test {

inline std::string binaryDir() { return TALVEX_BINARY_DIR; }
inline std::string fakeWorkerPath() { return binaryDir() + "/tests/voxbridge_fake_worker"; }

// What the application side received during speak calls.
struct Recorder {
    std::string audio;                      // every byte taken by writeAudio
    std::vector<SAPI_SpeakEvent> events;
    std::vector<size_t> audioSizeAtEvent;   // audio.size() when each event arrived
    int writeCalls = 0;
    int abortChecks = 0;
    int abortsReported = 0;   // abort checks answered true
    int abortFromWrite = -1;  // isAborted is true once writeCalls reaches this (-1: never)
    bool refuseWhenAborted = false;
    // The fake worker's gate (BridgeFixture::gateFd), or -1: every abort
    // check writes writeCalls to it as one byte. The bridge checks for an
    // abort only after a wait for the worker timed out (or the application
    // refused audio), and before waiting again it reads whatever is there:
    // a byte written after the worker sent something tells the worker the
    // bridge takes it in before its next time-out; the value tells how many
    // writes of audio the application took.
    int gateFd = -1;

    bool aborted() const { return abortFromWrite >= 0 && writeCalls >= abortFromWrite; }

    SAPI_SpeakCallbacks callbacks() {
        SAPI_SpeakCallbacks cb;
        cb.context = this;
        cb.writeAudio = [](const void* data, uint32_t count, void* ctx) -> int32_t {
            auto* r = static_cast<Recorder*>(ctx);
            if (r->refuseWhenAborted && r->aborted()) return 1;
            r->audio.append(static_cast<const char*>(data), count);
            ++r->writeCalls;
            return 0;
        };
        cb.addEvent = [](const SAPI_SpeakEvent* event, void* ctx) -> int32_t {
            auto* r = static_cast<Recorder*>(ctx);
            r->events.push_back(*event);
            r->audioSizeAtEvent.push_back(r->audio.size());
            return 0;
        };
        cb.isAborted = [](void* ctx) -> bool {
            auto* r = static_cast<Recorder*>(ctx);
            ++r->abortChecks;
            if (r->gateFd >= 0) {
                const unsigned char progress = static_cast<unsigned char>(r->writeCalls);
                (void)!write(r->gateFd, &progress, 1);  // never blocks; dropped when nobody reads
            }
            const bool aborted = r->aborted();
            if (aborted) ++r->abortsReported;
            return aborted;
        };
        return cb;
    }

    // Every 16-bit sample of the received audio equals `value`.
    bool allSamplesAre(int16_t value) const {
        for (size_t i = 0; i + 1 < audio.size(); i += 2) {
            const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(audio[i]) |
                                                   (static_cast<uint8_t>(audio[i + 1]) << 8));
            if (s != value) return false;
        }
        return audio.size() % 2 == 0;
    }
};

struct Notification {
    std::string text;
    std::string title;
};

inline std::vector<Notification>& notifications() {
    static std::vector<Notification> list;
    return list;
}

inline void recordNotification(const char* text, const char* title, void*) {
    notifications().push_back({text, title});
}

// Children of this process, and how many of them are zombies (ended, not reaped).
struct ChildCount {
    int alive = 0;
    int zombies = 0;
};

inline ChildCount countChildren() {
    ChildCount count;
    const pid_t self = getpid();
    DIR* d = opendir("/proc");
    if (!d) return count;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid != self) continue;
        if (state == 'Z') ++count.zombies;
        else ++count.alive;
    }
    closedir(d);
    return count;
}

inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> linesStartingWith(const std::string& path, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : readLines(path)) {
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
}

// Restores standard output and error after a test redirected them.
struct SavedStreams {
    int out = dup(1);
    int err = dup(2);
    ~SavedStreams() {
        fflush(stdout);
        fflush(stderr);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
    }
};

// A private folder that serves as roaming folder (Talvex.ini), channel folder
// and current folder, with "voxhost" in it a link to the program under test.
class BridgeFixture : public ::testing::Test {
 protected:
    void SetUp() override {
        char pattern[] = "/tmp/vbt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(mkdir((dir + "/ipc").c_str(), 0700), 0);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previousDir = cwd;
        setenv("TALVEX_ROAMING_DIR", dir.c_str(), 1);
        setenv("TALVEX_IPC_DIR", (dir + "/ipc").c_str(), 1);
        unsetenv("TALVEX_VOXHOST_PATH");
        reportPath = dir + "/report.txt";
        setenv("FAKE_WORKER_REPORT", reportPath.c_str(), 1);
        setenv("FAKE_WORKER_START", "normal", 1);
        setenv("FAKE_WORKER_SCRIPT", "words", 1);
        const std::string gatePath = dir + "/gate";
        ASSERT_EQ(mkfifo(gatePath.c_str(), 0600), 0);
        // Read and write, so the open never waits for a reader and the
        // worker never sees the FIFO's end.
        gateFd = open(gatePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(gateFd, 0);
        setenv("FAKE_WORKER_GATE", gatePath.c_str(), 1);
        writeSettings(kUnreachedLimitMs, kUnreachedLimitMs, kUnreachedLimitMs);
        notifications().clear();
        sapi_SetNotifier(&recordNotification, nullptr);
    }

    void TearDown() override {
        sapi_SetNotifier(nullptr, nullptr);
        if (gateFd >= 0) close(gateFd);
        gateFd = -1;
        if (chdir(previousDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previousDir;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void writeSettings(int connectMs, int replyMs, int drainMs) {
        std::ofstream ini(dir + "/Talvex.ini");
        ini << "[general]\n"
            << "worker_connect_timeout_ms=" << connectMs << "\n"
            << "worker_reply_timeout_ms=" << replyMs << "\n"
            << "worker_drain_timeout_ms=" << drainMs << "\n";
    }

    // Links <dir>/voxhost to `program`, enters <dir> and initialises the bridge.
    void initializeWith(const std::string& program, const char16_t* logTarget = u"") {
        std::filesystem::remove(dir + "/voxhost");
        std::filesystem::create_symlink(program, dir + "/voxhost");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(sapi_Initialize(logTarget), 0);
    }

    // The bridge's time limits when a test sets none of its own: far above
    // what the fake worker needs on a loaded machine, so only a fault (a
    // worker that stays silent, a stop byte never set) reaches them.
    static constexpr int kUnreachedLimitMs = 20000;

    std::string dir;
    std::string previousDir;
    std::string reportPath;
    int gateFd = -1;  // write end of the fake worker's gate (FAKE_WORKER_GATE)
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Polls `done` until it holds or `limitSeconds` have passed; returns its last
// value. The limit only ends a wait for something that never happens.
inline bool waitUntil(const std::function<bool()>& done, double limitSeconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (secondsSince(start) > limitSeconds) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace bridge_test
