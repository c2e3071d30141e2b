/*
 * Turns text into audio by running an outside speech program as a child process for each call and
 * collecting what it prints. The two engine functions at the end differ only in program name and
 * logging; both go through synthesizeWithHelper, which reads the settings, starts the child and
 * decides what counts as failure. The child gets the voice name as its argument and the
 * length-prefixed text on standard input; its standard output is the audio and its standard error
 * becomes text lines. One deadline covers writing, reading and the child's exit, and a run that
 * does not complete ends with the child's process group being killed.
 */
#include "ExternalBackends.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Log.h"
#include "StringUtils.h"
#include "utils.h"

extern char** environ;

namespace helperbackend {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultTimeoutSeconds = 60;
// After SIGKILL the child is gone within moments; this only guards against a
// child stuck in the kernel, which is then left unreaped rather than waited on.
constexpr int kReapAfterKillMs = 5000;

// Sole owner of one descriptor, with -1 meaning none. Copying is deleted because two owners would
// close the same number twice, the second time perhaps hitting a descriptor opened since. An early
// reset leaves -1, so the destructor then does nothing.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Close-on-exec keeps these ends out of other programs the process may start. On failure both
// arguments stay as they were and errno holds the cause.
bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return true;
}

// Rounds down to whole milliseconds, so 0.9 ms left already counts as expired. The upper clamp is
// there because poll takes an int.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Waits until the child has ended or the deadline passes. Returns true when
// it was reaped (exitCode set when it exited normally). A child that some
// other part of the process already reaped counts as ended.
bool waitForExit(pid_t pid, Clock::time_point deadline, int& exitCode)
{
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // An exit with status 3 gives 3; a child ended by a signal gives -1.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (r < 0 && errno == ECHILD)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        // Tested after waitpid, so a child that has already ended is still reaped when the
        // deadline has passed.
        if (msLeft(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Appends to lines: "a\r\n\r\nb\n" adds "a", "" and "b". Blank lines inside the text are kept, but
// a final newline adds no empty entry.
void splitLines(const std::string& text, std::vector<std::string>& lines)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
}

std::string ownProgramDir()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // "/opt/x/voxhost" gives "/opt/x"; for a program directly in the root the slash itself is
    // kept, giving "/".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

// Puts a 32-bit little-endian byte count before the text: 300 bytes start with 2C 01 00 00. The
// count would wrap above UINT32_MAX, so runVoiceHelper refuses such texts first.
std::string frameText(const std::string& text)
{
    const auto n = static_cast<uint32_t>(text.size());
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return frame + text;
}

HelperSettings readHelperSettings()
{
    HelperSettings s;
    const char* dir = std::getenv("TALVEX_HELPER_DIR");
    s.programDir = (dir && *dir) ? dir : ownProgramDir() + "/x86";
    int seconds = kDefaultTimeoutSeconds;
    try {
        seconds = utils::getConfigInt("general", "helper_timeout_seconds", kDefaultTimeoutSeconds);
    } catch (const std::exception& e) {
        talvex::logLine("ttsengine", "Cannot read the helper time limit, using %d s: %s", kDefaultTimeoutSeconds,
                        e.what());
    }
    // Keeps the value between 1 and 2147483 seconds, so that the multiplication by 1000 below
    // cannot overflow an int. Zero and negative settings become one second.
    if (seconds < 1)
        seconds = 1;
    if (seconds > INT_MAX / 1000)
        seconds = INT_MAX / 1000;
    s.timeoutMs = seconds * 1000;
    return s;
}

// Runs one child from start to reaping. A completed run means that both outputs closed and the
// child ended in time; its exit code may still be non-zero. Otherwise failure says why, and audio
// may hold a partial result.
HelperRun runVoiceHelper(const std::string& program, const std::string& argument, const std::string& text,
                         int timeoutMs)
{
    HelperRun run;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (text.size() > UINT32_MAX) {
        run.failure = "text too long for the helper protocol";
        return run;
    }
    // A child that dies early must not kill voxhost through a write to its pipe.
    ::signal(SIGPIPE, SIG_IGN);

    Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!makePipe(inRead, inWrite) || !makePipe(outRead, outWrite) || !makePipe(errRead, errWrite)) {
        run.failure = std::string("cannot create pipes: ") + std::strerror(errno);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, STDERR_FILENO);
    // Only the three standard handles reach the child, whatever else voxhost
    // has open (sockets, shared memory, log file).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child leads a process group of its own, so a time-out kills
    // whatever it started as well.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid the group id, which is what lets kill(-pid) below reach
    // the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    // No shell is involved, so spaces and quotes in the voice name arrive unchanged as one
    // argument.
    std::string arg0 = program, arg1 = argument;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int spawnResult = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copies of the child's ends go, so its exit ends its output.
    inRead.reset();
    outWrite.reset();
    errWrite.reset();
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawnResult != 0) {
        run.failure = "cannot start " + program + ": " + std::strerror(spawnResult);
        return run;
    }
    run.started = true;

    const std::string input = frameText(text);
    // The write end is made non-blocking because a child that fills its output pipe before reading
    // all its text would otherwise leave both sides waiting for each other.
    size_t written = 0;
    ::fcntl(inWrite.fd, F_SETFL, ::fcntl(inWrite.fd, F_GETFL) | O_NONBLOCK);
    std::string errBytes;
    bool outOpen = true, errOpen = true;
    char buf[64 * 1024];

    while (outOpen || errOpen) {
        const int left = msLeft(deadline);
        if (left == 0) {
            run.timedOut = true;
            break;
        }
        // poll skips negative descriptors, so finished streams are masked and the indexes stay
        // fixed: 0 output, 1 errors, 2 input. Without the mask on input, a writable pipe would
        // wake the loop constantly once the text is sent. That end stays open until the loop is
        // over, so the child must find the end of the text from the length prefix, not from end of
        // file.
        pollfd fds[3] = {{outOpen ? outRead.fd : -1, POLLIN, 0},
                         {errOpen ? errRead.fd : -1, POLLIN, 0},
                         {(inWrite.fd >= 0 && written < input.size()) ? inWrite.fd : -1, POLLOUT, 0}};
        const int ready = ::poll(fds, 3, left);
        if (ready < 0) {
            // The retry computes the time left again, so signals do not extend the deadline.
            if (errno == EINTR)
                continue;
            run.failure = std::string("poll failed: ") + std::strerror(errno);
            break;
        }
        if (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
            const ssize_t n = ::write(inWrite.fd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                written = input.size();  // the child stopped reading; its output tells the rest
        }
        // A hang-up can arrive with data still in the pipe, so it leads to a read; only a read of
        // 0 or a real error marks the stream as ended.
        for (int k = 0; k < 2; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                (k == 0 ? outOpen : errOpen) = false;
                continue;
            }
            if (k == 0) {
                // Checked before appending, so audio never exceeds the limit. The failure text set
                // here also leads to the kill below.
                if (run.audio.size() + static_cast<size_t>(n) > kMaxAudioBytes) {
                    run.outputTooLarge = true;
                    run.failure = "standard output larger than " + std::to_string(kMaxAudioBytes) + " bytes";
                    outOpen = errOpen = false;
                    break;
                }
                run.audio.append(buf, static_cast<size_t>(n));
            } else if (errBytes.size() < kMaxErrorBytes) {
                // Past the limit the bytes are still read but dropped; leaving them in the pipe
                // could block the child on its error output.
                errBytes.append(buf, std::min(static_cast<size_t>(n), kMaxErrorBytes - errBytes.size()));
            }
        }
    }
    if (run.timedOut)
        run.failure = "no result within " + std::to_string(timeoutMs) + " ms";
    inWrite.reset();
    outRead.reset();
    errRead.reset();

    if (run.failure.empty()) {
        // Output ended; the child may still be running (or hung) past that.
        if (waitForExit(pid, deadline, run.exitCode)) {
            run.completed = true;
        } else {
            // waitForExit returns false both for an expired deadline and for a waitpid error; the
            // time left tells them apart.
            run.timedOut = msLeft(deadline) == 0;
            run.failure = run.timedOut ? "did not end within " + std::to_string(timeoutMs) + " ms"
                                       : std::string("waiting for the child failed: ") + std::strerror(errno);
        }
    }
    if (!run.completed) {
        ::kill(-pid, SIGKILL);  // the child's group: the child and what it started
        ::kill(pid, SIGKILL);
        // Reaping has its own allowance, since the main deadline may be used up: with the default
        // 60 s limit a call can take about 65 s. The status goes to a throwaway so that the kill
        // does not overwrite run.exitCode.
        int ignored = 0;
        if (!waitForExit(pid, Clock::now() + std::chrono::milliseconds(kReapAfterKillMs), ignored))
            run.failure += " (child not reaped)";
        else
            run.failure += ", killed";
    }
    // Done for failed runs too, so the caller can log what the child reported before it failed.
    splitLines(errBytes, run.errorLines);
    return run;
}

}  // namespace helperbackend

namespace {

// What differs between the two helper programs.
struct HelperKind {
    const char* program;       // file name in the helper folder
    bool logsErrorLines;       // vendorhost's standard error goes to our log
};

std::string synthesizeWithHelper(const HelperKind& kind, const std::string& voiceName, const std::string& text,
                                 bool* failed)
{
    // Set first, so that an early return or an exception leaves the call marked as failed. The
    // pointer may be null.
    if (failed)
        *failed = true;
    talvex::logLine("ttsengine", "Synthesizing: %s...", StringUtils::forConsole(text).c_str());
    const helperbackend::HelperSettings settings = helperbackend::readHelperSettings();
    const std::string program = settings.programDir + "/" + kind.program;
    helperbackend::HelperRun run = helperbackend::runVoiceHelper(program, voiceName, text, settings.timeoutMs);
    if (kind.logsErrorLines)
        for (const auto& line : run.errorLines)
            talvex::logLine("ttsengine", "[vendorhost] %s", StringUtils::forConsole(line).c_str());
    // Partial audio from an uncompleted run is discarded here.
    if (!run.completed) {
        talvex::logLine("ttsengine", "%s: %s", kind.program, run.failure.c_str());
        talvex::logLine("ttsengine", "%s error", kind.program);
        return std::string();
    }
    talvex::logLine("ttsengine", "%s finished without errors, returned %d bytes of data", kind.program,
                    static_cast<int>(run.audio.size()));
    // Exit code 3 with some audio is a success, and so is exit code 0 with none; only no audio
    // together with a non-zero code is a failure.
    if (failed)
        *failed = run.audio.empty() && run.exitCode != 0;
    // A member of a local is not moved implicitly on return, so without std::move the whole audio
    // would be copied.
    return std::move(run.audio);
}

}  // namespace

std::string engine_SynthesizeAcapela(const std::string& voiceName, const std::string& text, bool* failed)
{
    talvex::logLine("ttsengine", "Acapela synthesize using voice name: %s", voiceName.c_str());
    return synthesizeWithHelper({"vendorhost", true}, voiceName, text, failed);
}

// This helper's error lines are collected but not logged; a run that does not complete still logs
// its failure text.
std::string engine_SynthesizeSAPI(const std::string& voiceName, const std::string& text, bool* failed)
{
    talvex::logLine("ttsengine", "SAPI synthesize using voice id: %s", voiceName.c_str());
    return synthesizeWithHelper({"sysvoicehost", false}, voiceName, text, failed);
}
