// Test utility: runs a program with given arguments, environment additions and
// standard input, collects standard output and error at the same time, and
// kills it when it overruns a time limit.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testchild {

struct Outcome {
    // Also stays -1 after a timeout, so timedOut is what tells a hang from a crash.
    int exitCode = -1;  // -1: killed or did not end normally
    bool timedOut = false;
    std::string out;
    std::string err;
};

// The environment variable wins over the folder fixed at build time.
inline std::string binDir()
{
    const char* dir = std::getenv("TALVEX_BIN_DIR");
    return dir ? dir : std::string(TALVEX_BINARY_DIR) + "/bin";
}

// 32-bit little-endian length, then the text: what the parent sends.
inline std::string framedText(const std::string& text)
{
    // A text of 261 bytes gets the prefix 05 01 00 00.
    const auto n = static_cast<uint32_t>(text.size());
    std::string frame;
    for (int i = 0; i < 4; ++i)
        frame += static_cast<char>((n >> (8 * i)) & 0xff);
    return frame + text;
}

// Default limit of a run: far beyond what a loaded machine with sanitizers
// needs, so a child killed at it (timedOut) has hung, not been slow.
inline constexpr int kHangLimitMs = 60000;

// Starts the program on three pipes and serves them from one poll loop, so neither side can block
// on a full pipe while the other waits. The loop ends when both output pipes are closed or the
// time is up; then the child is reaped. Throws runtime_error when a pipe cannot be made or the
// program cannot be started.
inline Outcome run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                   const std::map<std::string, std::string>& envOverrides = {}, int timeoutMs = kHangLimitMs,
                   bool closeInput = false)
{
    // A child may exit without reading its input; the write then fails with EPIPE instead of
    // killing the test.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    // The child keeps only the copies made by dup2 below, which lose the close-on-exec flag. If it
    // inherited in[1], it would hold its own input open and never see its end.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once argStore is complete, because growing the vector would move the
    // strings.
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // Inherited entries that are overridden are left out, so the child finds one value for
        // such a key.
        if (!envOverrides.count(key))
            envStore.push_back(entry);
    }
    for (const auto& [k, v] : envOverrides)
        envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends; while it held a write end, reading the output would
    // never reach its end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    Outcome o;
    size_t written = 0;
    int inFd = in[1];
    // A blocking write of a long input could stall here while the child waits for its output to be
    // drained.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        // Worked out again each round, so the limit covers the whole run and not a single wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            o.timedOut = true;
            break;
        }
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // poll skips negative descriptors and reports no events for them, which takes a finished
        // stream out of the wait.
        fds[0].fd = outOpen ? out[0] : -1;
        fds[1].fd = errOpen ? err[0] : -1;
        fds[2].fd = (inFd >= 0 && written < input.size()) ? inFd : -1;
        if (poll(fds, 3, static_cast<int>(left)) < 0)
            continue;
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN) {
                close(inFd);
                inFd = -1;
            }
        }
        // Without closeInput the pipe stays open until the loop ends, so a child that waits for
        // end of input runs into the limit.
        if (closeInput && inFd >= 0 && written == input.size()) {
            close(inFd);
            inFd = -1;
        }
        char buf[65536];
        for (int k = 0; k < 2; ++k) {
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = read(fds[k].fd, buf, sizeof buf);
                if (n > 0)
                    (k == 0 ? o.out : o.err).append(buf, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR)
                    (k == 0 ? outOpen : errOpen) = false;
            }
        }
    }
    if (inFd >= 0)
        close(inFd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // Needed after a kill as well, or the child would remain as a zombie.
    waitpid(pid, &status, 0);
    if (!o.timedOut && WIFEXITED(status))
        o.exitCode = WEXITSTATUS(status);
    return o;
}

}  // namespace testchild
