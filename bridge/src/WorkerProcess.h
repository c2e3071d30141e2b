#pragma once
// One child process started with posix_spawn and reaped by its owner.
// Used from one thread at a time (the handler's speaking thread, or the thread
// that frees the handler).
#include <sys/types.h>

#include <string>
#include <vector>

namespace voxbridge {

struct SpawnOptions {
    std::string program;            // absolute path of the executable
    std::vector<std::string> args;  // arguments after argument 0 (the program)
    std::string workingDir;         // folder the child starts in; empty: ours
    bool shareConsole = false;      // true: the child inherits our standard streams;
                                    // false: they are /dev/null (the hidden worker)
    std::vector<std::string> environment;  // "NAME=value" set in the child (over ours)
};

class WorkerProcess {
 public:
    // Exit code reported while the child runs (the value Windows reports).
    static constexpr int kStillActive = 259;

    WorkerProcess() = default;
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    // Kills and reaps a child still attached.
    ~WorkerProcess();

    // Starts the child; a previous child must have been terminated. The child
    // gets no descriptor of ours beyond 0-2, default signal handling and an
    // empty signal mask. Failure: std::runtime_error naming the errno.
    void start(const SpawnOptions& options);

    // True while the child has not ended; reaps it (and keeps its exit code)
    // once it has. False when there is no child.
    bool running();

    // Ends the child if it still runs (SIGKILL, exit code taken as 1) and
    // reaps it, waiting at most reapLimitMs for the system to finish it.
    // Without a child: nothing.
    void terminate(int reapLimitMs = 2000);

    pid_t pid() const { return pid_; }
    // kStillActive until the child has been reaped; then its exit status
    // (128 + signal number for a child ended by a signal; 1 after terminate()).
    int exitCode() const { return exitCode_; }

 private:
    bool reap(bool block);

    pid_t pid_ = 0;                 // 0: no child attached
    int exitCode_ = kStillActive;
};

}  // namespace voxbridge
