#pragma once
// winipc: the worker channel's transport, a small layer of our own that stands
// in for Win32 named pipes and named file mappings.
//
//   server (bridge, test harness)                 client (voxhost)
//   auto shm  = NamedSharedMemory::create(base + "-shm", 100);
//   auto pipe = NamedPipe::createServer(base + "-pipe", 131072, 5242880);
//   ... start the worker ...                      auto pipe = NamedPipe::connectToServer(base + "-pipe");
//   pipe->waitForClient(timeoutMs);               auto shm  = NamedSharedMemory::open(base + "-shm", 100);
//   pipe->write(...) / pipe->read(..., timeoutMs) pipe->read(...) / pipe->write(...)
//
// On Linux a pipe name is a Unix-domain stream socket in the runtime folder
// (runtimeDir(): the first of $TALVEX_IPC_DIR, $XDG_RUNTIME_DIR/talvex and
// /tmp/talvex-<uid> that is, or can be made, a folder of the user with mode
// 0700; a folder that is not ours and private is never used or changed, and a
// private /tmp/talvex-<uid>-<random> folder is used instead). The server accepts exactly
// one client of the same user id and then removes the listening name. Shared
// memory is a POSIX shared-memory object "/<name>", mode 0600.
//
// Error texts carry errno ("#<code> - <strerror>") where Windows gives its
// last error. A peer that has gone away reads as 0 bytes (never SIGPIPE:
// SIGPIPE is ignored once per process and writes use MSG_NOSIGNAL). Every
// descriptor is close-on-exec. No locks: one thread per pipe end at a time.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace winipc {

// Read time-out meaning "until data arrives or the peer goes away".
constexpr uint32_t kInfiniteTimeout = 0xFFFFFFFFu;
// Default limit of waitForClient() and of a blocked write (peer not reading).
constexpr uint32_t kDefaultConnectTimeoutMs = 30000;
constexpr uint32_t kDefaultWriteTimeoutMs = 60000;

// Text of errno as "#<code> - <message>"; empty when errno is 0.
std::string GetLastErrorAsString();
// Wall-clock milliseconds; wraps about every 49.7 days.
uint32_t getTimeMS();
// The folder that holds the pipe sockets (see above), created as needed;
// empty when no private folder can be had.
std::string runtimeDir();
// Removes pipe and shared-memory names "<prefix><pid>-..." of this user whose
// process <pid> has ended (left by a process that was killed before its peer
// took them). Returns how many names were removed.
int removeLeftoverNames(const std::string& prefix);
// Removes the shared-memory name if this user's object has it; true when removed.
bool removeSharedMemoryName(const std::string& name);

class WindowsException : public std::exception {
 public:
  // message = fixedText + " (" + GetLastErrorAsString() + ")", taken now.
  explicit WindowsException(const char* fixedText);
  ~WindowsException() override = default;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

struct NamedPipeAccessException : WindowsException {
  NamedPipeAccessException() : WindowsException("named pipe failed") {}
};
struct NamedPipeConnectException : WindowsException {
  NamedPipeConnectException() : WindowsException("named pipe connect failed") {}
};
struct NamedPipeTimeoutException : WindowsException {
  NamedPipeTimeoutException() : WindowsException("named pipe timeout") {}
};
struct NamedPipeCreationFailedException : WindowsException {
  NamedPipeCreationFailedException() : WindowsException("named pipe creation failed") {}
};
struct NamedSharedMemoryConnectException : WindowsException {
  NamedSharedMemoryConnectException() : WindowsException("named pipe connect failed") {}
};
struct NamedSharedMemoryCreationException : WindowsException {
  NamedSharedMemoryCreationException() : WindowsException("named pipe creation failed") {}
};
struct NamedSharedMemoryNotFoundException : WindowsException {
  NamedSharedMemoryNotFoundException() : WindowsException("named pipe not found") {}
};

class NamedPipe {
 public:
  NamedPipe() = default;
  NamedPipe(NamedPipe&& other) noexcept;
  NamedPipe& operator=(NamedPipe&& other) noexcept;
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;
  // Closes the connection (and a listening socket not yet accepted from,
  // removing its name).
  ~NamedPipe();

  // Listens on the name; the buffer sizes (bytes) become the socket's send
  // and receive buffers, as far as the system allows. A stale socket of a
  // dead server is replaced; a live one makes this fail.
  // Failure: NamedPipeCreationFailedException.
  static std::shared_ptr<NamedPipe> createServer(const std::string& name, int outBufferSize,
                                                 int inBufferSize);
  // Accepts the one client (also one that connected before this call),
  // refusing connections of other user ids, then removes the listening name.
  // Returns non-zero once connected (at once when already connected).
  // Failure or no client within the time limit: NamedPipeConnectException.
  int waitForClient();
  int waitForClient(uint32_t timeoutMs);

  // Connects to a listening server of the same user id.
  // No such pipe: NamedPipeConnectException carrying "#2" (ENOENT).
  static std::shared_ptr<NamedPipe> connectToServer(const std::string& name);

  // Reads at most `size` bytes once; returns the count (maybe fewer), 0 when
  // the peer has closed. With timeoutMs != kInfiniteTimeout and nothing to
  // read within that time: NamedPipeTimeoutException (timeout 0: no wait).
  // Other failures: NamedPipeAccessException.
  int read(void* buffer, int size, uint32_t timeoutMs);
  // Writes all `size` bytes; returns size. Peer gone, or the peer not taking
  // data within the write time limit: NamedPipeAccessException.
  int write(const void* buffer, int size);
  // Bytes readable now without blocking. Failure: NamedPipeAccessException.
  int availableBytes();

  void setWriteTimeoutMs(uint32_t timeoutMs) { writeTimeoutMs_ = timeoutMs; }

 private:
  void release() noexcept;

  int fd_ = -1;            // the connection, -1 until connected
  int listenFd_ = -1;      // server only, until the client is accepted
  std::string socketPath_; // server only: the listening name to remove
  int wantedSndBuf_ = 0;   // server only: buffer sizes for the connection
  int wantedRcvBuf_ = 0;
  uint32_t writeTimeoutMs_ = kDefaultWriteTimeoutMs;
};

class NamedSharedMemory {
 public:
  NamedSharedMemory() = default;
  NamedSharedMemory(NamedSharedMemory&& other) noexcept;
  NamedSharedMemory& operator=(NamedSharedMemory&& other) noexcept;
  NamedSharedMemory(const NamedSharedMemory&) = delete;
  NamedSharedMemory& operator=(const NamedSharedMemory&) = delete;
  // Unmaps the view; the creator also removes the name.
  ~NamedSharedMemory();

  // Creates a new zero-filled block of `size` bytes (an existing name fails).
  // Failure: NamedSharedMemoryCreationException.
  static std::shared_ptr<NamedSharedMemory> create(const std::string& name, uint64_t size);
  // Maps an existing block of at least `size` bytes, created by the same
  // user, then removes its name (the block lives while either side maps it).
  // Missing: NamedSharedMemoryNotFoundException ("#2"); not openable, of
  // another user or too small: NamedSharedMemoryConnectException; mapping
  // failed: NamedSharedMemoryCreationException.
  static std::shared_ptr<NamedSharedMemory> open(const std::string& name, uint64_t size);

  void* getBuffer() const { return view_; }

 private:
  void release() noexcept;

  void* view_ = nullptr;
  uint64_t size_ = 0;
  std::string unlinkName_;  // creator only, until destroyed
};

}  // namespace winipc
