// voxhost: the worker process that one libvoxbridge handler starts. It
// connects to the handler's pipe and shared block, serves speak requests one
// at a time and exits when the channel closes or fails.
//
//   voxhost <base name> [<Base64 of the UTF-16LE log file path>]
//
// Exit codes: 0 after the request loop has ended; 1 when started without
// arguments; 2 when start-up fails before the loop (bad log argument, no
// pipe or shared block, cache folder or back-end start-up failure).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "Log.h"
#include "ProcessUtils.h"
#include "StringUtils.h"
#include "host/engine_backends.h"
#include "host/host.h"
#include "ipc/RPC.h"
#include "utils.h"
#include "winipc.h"

#ifndef voxhost_GIT_REVISION
#define voxhost_GIT_REVISION "unknown"
#endif

namespace {

constexpr const char* kTag = "voxhost";

// Argument 2: Base64 of UTF-16LE bytes. Units are taken in pairs (an odd last
// byte dropped) and the path ends at the first zero unit, so the zero units
// that "=" padding decodes to are not part of it.
std::u16string decodeLogPath(const std::string& base64) {
  const std::string bytes = utils::decode64binary(base64);
  std::u16string path;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == 0) break;
    path.push_back(unit);
  }
  return path;
}

// Sends standard output and standard error to the log file, appending,
// unbuffered. The file is private to the user (it holds the spoken texts).
// When it cannot be opened the original streams stay.
void redirectOutput(const std::string& logPathUtf8) {
  int fd = ::open(logPathUtf8.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    talvex::logLine(kTag, "Log file |%s| cannot be opened; logging stays here", logPathUtf8.c_str());
    return;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(fd, STDOUT_FILENO);  // dup2 clears close-on-exec on 1 and 2 only
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) {
    std::fputs("Can't be ran directly\n", stdout);
    return 1;
  }
  ProcessUtils::restartWithSleepingOpenMpWaiters(argv, kTag);
  // A bridge that goes away must read as a closed stream, never a signal.
  std::signal(SIGPIPE, SIG_IGN);

  std::shared_ptr<winipc::NamedPipe> pipe;
  std::shared_ptr<winipc::NamedSharedMemory> sharedMemory;
  RPCSpeakRequestShm* stopBlock = nullptr;
  try {
    const std::string baseName = argv[1];
    const std::u16string logPath = argc > 2 ? decodeLogPath(argv[2]) : std::u16string();
    const std::string logPathUtf8 = StringUtils::wstring_to_stringUTF8(logPath);
    const std::string pipeName = baseName + "-pipe";
    const std::string shmName = baseName + "-shm";

    talvex::logLine(kTag, "Git revision: %s", voxhost_GIT_REVISION);
    talvex::logLine(kTag, "Log path |%s|...", logPathUtf8.c_str());
    talvex::logLine(kTag, "Connecting to pipe |%s|...", pipeName.c_str());
    if (!logPath.empty()) redirectOutput(logPathUtf8);
    talvex::logLine(kTag, "64bit version");
    talvex::logLine(kTag, "Git revision: %s", voxhost_GIT_REVISION);

    try {
      pipe = winipc::NamedPipe::connectToServer(pipeName);
    } catch (const winipc::NamedPipeConnectException&) {
      // The bridge has gone before we connected (or never made the pipe): its
      // shared block would stay behind with nobody left to remove it.
      winipc::removeSharedMemoryName(shmName);
      throw;
    }
    sharedMemory = winipc::NamedSharedMemory::open(shmName, kSharedBlockBytes);
    stopBlock = static_cast<RPCSpeakRequestShm*>(sharedMemory->getBuffer());
    initHost();
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "Start-up failed:\n%s", e.what());
    return 2;
  }

  runRequestLoop(pipe, stopBlock);

  try {
    engine_Finalize();
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "Shut-down failed:\n%s", e.what());
  }
  stopBlock = nullptr;
  sharedMemory.reset();
  pipe.reset();
  return 0;
}
