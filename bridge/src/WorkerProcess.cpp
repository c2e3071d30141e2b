#include "WorkerProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace voxbridge {
namespace {

std::string errnoText(int code) {
    return "#" + std::to_string(code) + " - " + strerror(code);
}

// Owns the posix_spawn helper records for the duration of one start.
struct SpawnRecords {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnRecords() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnRecords() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

void check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(std::string("process start failed: ") + what + " (" + errnoText(rc) + ")");
}

}  // namespace

WorkerProcess::~WorkerProcess() {
    terminate();
}

void WorkerProcess::start(const SpawnOptions& options) {
    if (pid_ != 0) terminate();
    exitCode_ = kStillActive;

    SpawnRecords records;
    if (!options.shareConsole) {
        check(posix_spawn_file_actions_addopen(&records.actions, 0, "/dev/null", O_RDONLY, 0), "stdin");
        check(posix_spawn_file_actions_addopen(&records.actions, 1, "/dev/null", O_WRONLY, 0), "stdout");
        check(posix_spawn_file_actions_addopen(&records.actions, 2, "/dev/null", O_WRONLY, 0), "stderr");
    }
    // Every descriptor of ours is close-on-exec already; closing the rest here
    // as well means no worker ever holds another worker's channel, even one
    // opened by code outside this library without the flag.
    check(posix_spawn_file_actions_addclosefrom_np(&records.actions, 3), "closefrom");
    if (!options.workingDir.empty()) {
        check(posix_spawn_file_actions_addchdir_np(&records.actions, options.workingDir.c_str()), "chdir");
    }
    sigset_t allSignals, noSignals;
    sigfillset(&allSignals);
    sigemptyset(&noSignals);
    check(posix_spawnattr_setsigdefault(&records.attributes, &allSignals), "signals");
    check(posix_spawnattr_setsigmask(&records.attributes, &noSignals), "signal mask");
    check(posix_spawnattr_setflags(&records.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
          "flags");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Our environment with the options' entries set over it.
    std::vector<char*> envp;
    for (const std::string& entry : options.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const size_t nameLength = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
        bool replaced = false;
        for (const std::string& entry : options.environment)
            replaced = replaced || (entry.size() > nameLength && entry[nameLength] == '=' &&
                                    entry.compare(0, nameLength, *e, nameLength) == 0);
        if (!replaced) envp.push_back(*e);
    }
    envp.push_back(nullptr);

    pid_t child = 0;
    const int rc = posix_spawn(&child, options.program.c_str(), &records.actions, &records.attributes,
                               argv.data(), envp.data());
    if (rc != 0) {
        throw std::runtime_error("process start failed: " + options.program + " (" + errnoText(rc) + ")");
    }
    pid_ = child;
}

bool WorkerProcess::reap(bool block) {
    if (pid_ == 0) return true;
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return false;  // still running
    if (rc == pid_) {
        if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
        else exitCode_ = 1;
    } else if (exitCode_ == kStillActive) {
        exitCode_ = 1;  // ECHILD: someone else reaped it; it is gone either way
    }
    pid_ = 0;
    return true;
}

bool WorkerProcess::running() {
    if (pid_ == 0) return false;
    return !reap(false);
}

void WorkerProcess::terminate(int reapLimitMs) {
    if (pid_ == 0) return;
    if (reap(false)) return;  // already ended: only keep its exit code
    kill(pid_, SIGKILL);
    for (int waitedMs = 0; waitedMs <= reapLimitMs; waitedMs += 5) {
        if (reap(false)) {
            exitCode_ = 1;
            return;
        }
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    // The system has not finished it within the limit (a process stuck in the
    // kernel): give it up rather than block the caller; it is marked ended.
    pid_ = 0;
    exitCode_ = 1;
}

}  // namespace voxbridge
