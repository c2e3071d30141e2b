// Measures the worker channel:
//  1. request/response round trips per second against the built voxhost;
//  2. audio throughput (MB/s) of 1-second 22050 Hz responses written by a
//     worker process with voxhost's own response writer (sendResponse) and
//     read by the client with recvObject;
//  3. the same bytes through a raw socket pair (write/read) for comparison.
//
//   bench_channel [round trips] [seconds of audio]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "ipc/Frame.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kSecondBytes = 22050 * 2;  // one second of 16-bit mono PCM

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The environment variable wins over the directory compiled in.
std::string voxhostPath() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return std::string(bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/voxhost";
}

// Polls every 10 ms and returns the exit code, or -1 if a signal ended the child or it had to be
// killed. The blocking wait after the kill reaps it, so no zombie is left.
int waitChild(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 3000; ++i) {  // 30 s at most
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

void roundTrips(const std::string& base, int count) {
  // Both objects are created before the spawn, under names derived from the base name, which is
  // the child's only argument. The memory object is held until the function returns.
  auto shm = winipc::NamedSharedMemory::create(base + "-shm", kSharedBlockBytes);
  auto pipe = winipc::NamedPipe::createServer(base + "-pipe", 131072, 5242880);
  std::string program = voxhostPath();
  std::string name = base;
  char* argv[] = {program.data(), name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's stderr to /dev/null, which keeps its messages out of the benchmark output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  pipe->waitForClient(10000);

  RPCSpeakRequest request;
  request.voiceId = "default";
  request.text = u"A sentence of ordinary length, about as long as a chunk of speech.";
  request.detectedLang = "en";
  // The clock starts after the wait for the client, so process start-up is not counted.
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    request.requestId = i;
    sendObject(*pipe, request);
    // Each response is read before the next request goes out, so one request is in flight at a
    // time and the figure reflects latency. 5000 trips in 0.25 s would print 20000 per second and
    // 50 us each.
    recvObject<RPCSpeakResponse>(pipe, 10000);
  }
  const double s = secondsSince(start);
  // Our end is released before the wait; a worker still blocked reading from it would otherwise
  // use up the 30 s limit.
  pipe.reset();
  const int code = waitChild(pid);
  std::printf("voxhost round trips: %d in %.3f s = %.0f per second (%.1f us each), exit %d\n", count,
              s, count / s, 1e6 * s / count, code);
}

void responseThroughput(const std::string& base, int seconds) {
  const std::string pipeName = base + "-audio-pipe";
  auto server = winipc::NamedPipe::createServer(pipeName, 131072, 5242880);
  pid_t pid = fork();
  if (pid == 0) {
    // The worker: voxhost's receive path and response writer.
    auto pipe = winipc::NamedPipe::connectToServer(pipeName);
    RPCSpeakRequest request;
    // The request serves as a start signal: its content is not used, but no audio is sent before
    // it arrives.
    deserializeRecord(receiveFrame(pipe, winipc::kInfiniteTimeout), request);
    std::string audio(kSecondBytes, '\0');
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 31);
    for (int i = 0; i < seconds; ++i) {
      RPCSpeakResponse response;
      // The buffer is reused for every response, so each one carries a fresh copy, and that
      // copying is part of the measured time.
      response.audio = audio;
      response.timings.push_back({0, 3, 0, 22049});
      // Only the final response has last set, which ends the client's loop: for 3 seconds the
      // values are 0, 0, 1.
      response.last = i + 1 == seconds ? 1 : 0;
      sendResponse(*pipe, std::move(response));
    }
    // _exit skips the stdio flush, so output the parent had buffered before the fork is not
    // printed twice.
    _exit(0);
  }
  server->waitForClient(10000);
  RPCSpeakRequest request;
  request.text = u"go";
  const auto start = Clock::now();
  sendObject(*server, request);
  size_t bytes = 0;
  for (;;) {
    RPCSpeakResponse r = recvObject<RPCSpeakResponse>(server, 10000);
    bytes += r.audio.size();
    if (r.last) break;
  }
  const double s = secondsSince(start);
  waitChild(pid);
  std::printf("channel audio: %d s of 22050 Hz PCM (%.1f MB) in %.3f s = %.1f MB/s, %.0f responses/s\n",
              seconds, bytes / 1e6, s, bytes / 1e6 / s, seconds / s);
}

// Sends the same pattern in the same one-second blocks as responseThroughput, but without frames
// or records, so the gap between the two figures shows what the channel costs.
void rawSocketThroughput(int seconds) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string audio(kSecondBytes, '\0');
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>(i * 31);
    for (int i = 0; i < seconds; ++i) {
      size_t at = 0;
      while (at < audio.size()) {
        // send may take only part of the block, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed reader into an error return.
        ssize_t n = send(fds[1], audio.data() + at, audio.size() - at, MSG_NOSIGNAL);
        if (n <= 0) _exit(1);
        at += static_cast<size_t>(n);
      }
    }
    _exit(0);
  }
  // The parent must drop its copy of the writing end; otherwise read would never report end of
  // file if the child stopped early.
  close(fds[1]);
  std::vector<char> buffer(kSecondBytes);
  size_t bytes = 0;
  const auto start = Clock::now();
  // Counts bytes, not reads, since a read may return less than a block. If the stream ends early,
  // the rate is based on what did arrive.
  while (bytes < kSecondBytes * static_cast<size_t>(seconds)) {
    ssize_t n = read(fds[0], buffer.data(), buffer.size());
    if (n <= 0) break;
    bytes += static_cast<size_t>(n);
  }
  const double s = secondsSince(start);
  close(fds[0]);
  waitChild(pid);
  std::printf("raw socket pair: %.1f MB in %.3f s = %.1f MB/s\n", bytes / 1e6, s, bytes / 1e6 / s);
}

}  // namespace

int main(int argc, char** argv) {
  const int trips = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20000;
  // With SIGPIPE ignored, writing to a worker that has gone gives an error instead of ending the
  // benchmark.
  signal(SIGPIPE, SIG_IGN);
  char tmpl[] = "/tmp/talvex-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  // Set before any child starts, since the spawned voxhost receives this environment and the
  // forked workers inherit it.
  setenv("TALVEX_IPC_DIR", (root + "/ipc").c_str(), 1);
  setenv("TALVEX_COMMON_DIR", (root + "/common").c_str(), 1);
  setenv("TALVEX_ROAMING_DIR", (root + "/roaming").c_str(), 1);
  // The process id keeps the names of concurrent runs apart.
  const std::string base = "voxbridge-" + std::to_string(getpid()) + "-1-bench0";
  roundTrips(base, trips);
  responseThroughput(base, seconds);
  rawSocketThroughput(seconds);
  std::filesystem::remove_all(root);
  return 0;
}
