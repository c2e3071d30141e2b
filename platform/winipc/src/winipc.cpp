// Unix-domain sockets and POSIX shared memory behind the Win32-shaped
// winipc interface (see winipc.h for the mapping).
#include "winipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace winipc {
namespace {

using Clock = std::chrono::steady_clock;

// Builds the exception after putting `err` into errno, because the
// exception's text is taken from errno at construction.
template <class E>
[[noreturn]] void raise(int err) {
  errno = err;
  throw E();
}

// A peer that disappears must read as a closed stream, not kill the process.
// An application's own SIGPIPE handler is left alone.
void ignoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      signal(SIGPIPE, SIG_IGN);
    }
  });
}

// A name is one path component: it must not reach outside the runtime folder
// or the shared-memory namespace.
bool validName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.size() < NAME_MAX;
}

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Waits for `events` on fd; timeoutMs < 0 waits until an event. Returns
// false on time-out; -1 with errno on failure is reported as an exception
// by the caller through the returned errno value.
int pollFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int rc = ::poll(&p, 1, timeoutMs);
    if (rc >= 0) {
      if (rc > 0 && (p.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
      }
      return rc;
    }
    if (errno != EINTR) return -1;
  }
}

// 0 when dir is a real folder of this user that nobody else can enter. With
// create, a missing folder (and missing folders above it) is made with mode
// 0700; an existing folder is never changed.
int privateFolderState(const std::string& dir, bool create) {
  if (dir.empty() || dir[0] != '/') return EINVAL;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || !create) return errno;
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
      if (pos == dir.size() || dir[pos] == '/') {
        std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
      }
    }
    if (::lstat(dir.c_str(), &st) != 0) return errno;
  }
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != ::geteuid()) return EACCES;
  if ((st.st_mode & 077) != 0) return EACCES;
  return 0;
}

int prepareRuntimeDir(const std::string& dir, bool create) { return privateFolderState(dir, create); }

// A private folder of our own below /tmp when none of the usual places can be
// used: the first (in name order) "talvex-<uid>-*" folder that is ours and
// private, or a new one with a random name nobody could have made before us.
std::string ownTemporaryRuntimeDir() {
  const std::string prefix = "talvex-" + std::to_string(::geteuid()) + "-";
  std::string best;
  if (DIR* tmp = ::opendir("/tmp")) {
    while (const dirent* e = ::readdir(tmp)) {
      const std::string name = e->d_name;
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string path = "/tmp/" + name;
      if (privateFolderState(path, false) == 0 && (best.empty() || path < best)) best = path;
    }
    ::closedir(tmp);
  }
  if (!best.empty()) return best;
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::string();
  return pattern;
}

// The process id in a name "<prefix><pid>-...", 0 when there is none.
pid_t ownerInName(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t end = prefix.size();
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == prefix.size() || end - prefix.size() > 9 || end >= name.size() || name[end] != '-') return 0;
  return static_cast<pid_t>(std::stol(name.substr(prefix.size(), end - prefix.size())));
}

bool processHasEnded(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

bool makeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool peerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// True when a socket file exists but nobody listens on it (a dead server).
bool isStaleSocket(const sockaddr_un& addr) {
  int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return false;
  int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  int err = errno;
  ::close(probe);
  return rc != 0 && err == ECONNREFUSED;
}

void closeKeepingErrno(int fd) {
  int saved = errno;
  if (fd >= 0) ::close(fd);
  errno = saved;
}

}  // namespace

std::string GetLastErrorAsString() {
  int code = errno;
  if (code == 0) return std::string();
  char buf[256];
  const char* text = ::strerror_r(code, buf, sizeof buf);  // GNU form
  std::string out = "#" + std::to_string(code);
  if (text && *text) {
    out += " - ";
    out += text;
  }
  errno = code;
  return out;
}

uint32_t getTimeMS() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u +
                               static_cast<uint64_t>(tv.tv_usec) / 1000u);
}

std::string runtimeDir() {
  // A folder that is not ours and private is passed over, never changed.
  std::vector<std::string> candidates;
  const char* own = std::getenv("TALVEX_IPC_DIR");
  if (own && *own) candidates.push_back(own);
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') candidates.push_back(std::string(xdg) + "/talvex");
  candidates.push_back("/tmp/talvex-" + std::to_string(::geteuid()));
  for (const std::string& dir : candidates)
    if (privateFolderState(dir, true) == 0) return dir;
  return ownTemporaryRuntimeDir();
}

int removeLeftoverNames(const std::string& prefix) {
  if (prefix.empty() || prefix.find('/') != std::string::npos) return 0;
  int removed = 0;
  const std::string dir = runtimeDir();
  if (DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      struct stat st {};
      if (!processHasEnded(ownerInName(name, prefix))) continue;
      if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) continue;
      if (::unlinkat(::dirfd(d), name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(d);
  }
  // Shared-memory names live in /dev/shm; only our own objects are touched.
  if (DIR* d = ::opendir("/dev/shm")) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      struct stat st {};
      if (!processHasEnded(ownerInName(name, prefix))) continue;
      if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
          st.st_uid != ::geteuid())
        continue;
      if (::shm_unlink(("/" + name).c_str()) == 0) ++removed;
    }
    ::closedir(d);
  }
  return removed;
}

bool removeSharedMemoryName(const std::string& name) {
  if (!validName(name)) return false;
  const std::string shmName = "/" + name;
  int fd = ::shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
  ::close(fd);
  return ours && ::shm_unlink(shmName.c_str()) == 0;
}

WindowsException::WindowsException(const char* fixedText)
    : message_(std::string(fixedText) + " (" + GetLastErrorAsString() + ")") {}

// ---------------------------------------------------------------- NamedPipe

NamedPipe::NamedPipe(NamedPipe&& other) noexcept
    : fd_(other.fd_),
      listenFd_(other.listenFd_),
      socketPath_(std::move(other.socketPath_)),
      wantedSndBuf_(other.wantedSndBuf_),
      wantedRcvBuf_(other.wantedRcvBuf_),
      writeTimeoutMs_(other.writeTimeoutMs_) {
  other.fd_ = -1;
  other.listenFd_ = -1;
  other.socketPath_.clear();
}

NamedPipe& NamedPipe::operator=(NamedPipe&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    listenFd_ = other.listenFd_;
    socketPath_ = std::move(other.socketPath_);
    wantedSndBuf_ = other.wantedSndBuf_;
    wantedRcvBuf_ = other.wantedRcvBuf_;
    writeTimeoutMs_ = other.writeTimeoutMs_;
    other.fd_ = -1;
    other.listenFd_ = -1;
    other.socketPath_.clear();
  }
  return *this;
}

NamedPipe::~NamedPipe() { release(); }

void NamedPipe::release() noexcept {
  int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  }
  fd_ = -1;
  listenFd_ = -1;
  socketPath_.clear();
  errno = saved;
}

std::shared_ptr<NamedPipe> NamedPipe::createServer(const std::string& name, int outBufferSize,
                                                   int inBufferSize) {
  ignoreSigpipeOnce();
  if (!validName(name)) raise<NamedPipeCreationFailedException>(EINVAL);
  const std::string dir = runtimeDir();
  if (int err = prepareRuntimeDir(dir, true)) raise<NamedPipeCreationFailedException>(err);
  const std::string path = dir + "/" + name;
  sockaddr_un addr;
  if (!makeAddress(path, addr)) raise<NamedPipeCreationFailedException>(ENAMETOOLONG);

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) raise<NamedPipeCreationFailedException>(errno);
  // Accepted sockets of AF_UNIX do not inherit these; waitForClient sets them
  // again on the connection.
  if (outBufferSize > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &outBufferSize, sizeof(int));
  if (inBufferSize > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &inBufferSize, sizeof(int));

  int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno == EADDRINUSE && isStaleSocket(addr)) {
    ::unlink(path.c_str());
    rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  }
  if (rc != 0 || ::listen(fd, 4) != 0) {
    int err = errno;
    ::close(fd);
    if (rc == 0) ::unlink(path.c_str());
    raise<NamedPipeCreationFailedException>(err);
  }
  auto pipe = std::make_shared<NamedPipe>();
  pipe->listenFd_ = fd;
  pipe->socketPath_ = path;
  pipe->fd_ = -1;
  // Remember the wished sizes for the accepted connection.
  pipe->wantedSndBuf_ = outBufferSize;
  pipe->wantedRcvBuf_ = inBufferSize;
  return pipe;
}

int NamedPipe::waitForClient() { return waitForClient(kDefaultConnectTimeoutMs); }

int NamedPipe::waitForClient(uint32_t timeoutMs) {
  if (fd_ >= 0) return 1;
  if (listenFd_ < 0) raise<NamedPipeConnectException>(EBADF);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int ready = pollFor(listenFd_, POLLIN, remainingMs(deadline));
    if (ready < 0) raise<NamedPipeConnectException>(errno);
    if (ready == 0) raise<NamedPipeConnectException>(ETIMEDOUT);
    int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      raise<NamedPipeConnectException>(errno);
    }
    if (!peerIsSameUser(c)) {
      // Refused: the runtime folder should already keep others out.
      ::close(c);
      continue;
    }
    if (wantedSndBuf_ > 0) ::setsockopt(c, SOL_SOCKET, SO_SNDBUF, &wantedSndBuf_, sizeof(int));
    if (wantedRcvBuf_ > 0) ::setsockopt(c, SOL_SOCKET, SO_RCVBUF, &wantedRcvBuf_, sizeof(int));
    fd_ = c;
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
    socketPath_.clear();
    return 1;
  }
}

std::shared_ptr<NamedPipe> NamedPipe::connectToServer(const std::string& name) {
  ignoreSigpipeOnce();
  if (!validName(name)) raise<NamedPipeConnectException>(EINVAL);
  const std::string dir = runtimeDir();
  if (int err = prepareRuntimeDir(dir, false)) raise<NamedPipeConnectException>(err);
  sockaddr_un addr;
  if (!makeAddress(dir + "/" + name, addr)) raise<NamedPipeConnectException>(ENAMETOOLONG);

  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) raise<NamedPipeConnectException>(errno);
  // A full backlog answers EAGAIN: retry briefly, as a client waiting for a
  // busy pipe instance would.
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && remainingMs(deadline) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Nobody listens on the name any more: its server has gone without
    // removing it, and nobody ever will.
    if (errno == ECONNREFUSED) {
      struct stat st {};
      if (::lstat(addr.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(addr.sun_path);
      errno = ECONNREFUSED;
    }
    closeKeepingErrno(fd);
    raise<NamedPipeConnectException>(errno);
  }
  if (!peerIsSameUser(fd)) {
    ::close(fd);
    raise<NamedPipeConnectException>(EACCES);
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    closeKeepingErrno(fd);
    raise<NamedPipeConnectException>(errno);
  }
  auto pipe = std::make_shared<NamedPipe>();
  pipe->fd_ = fd;
  return pipe;
}

int NamedPipe::read(void* buffer, int size, uint32_t timeoutMs) {
  if (fd_ < 0) raise<NamedPipeAccessException>(EBADF);
  if (size <= 0 || buffer == nullptr) raise<NamedPipeAccessException>(EINVAL);
  const bool infinite = timeoutMs == kInfiniteTimeout;
  const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
  for (;;) {
    // Data already waiting is taken without a wait (and without a poll).
    ssize_t n = ::recv(fd_, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == ECONNRESET || errno == EPIPE) return 0;  // peer gone: closed stream
    if (errno != EAGAIN) raise<NamedPipeAccessException>(errno);
    // Without a time-out the wait ends when data arrives or the peer's
    // process goes away (its socket closes with it).
    int ready = pollFor(fd_, POLLIN, infinite ? -1 : remainingMs(deadline));
    if (ready < 0) raise<NamedPipeAccessException>(errno);
    if (ready == 0) raise<NamedPipeTimeoutException>(ETIMEDOUT);
  }
}

int NamedPipe::write(const void* buffer, int size) {
  if (fd_ < 0) raise<NamedPipeAccessException>(EBADF);
  if (size < 0 || (size > 0 && buffer == nullptr)) raise<NamedPipeAccessException>(EINVAL);
  const char* p = static_cast<const char*>(buffer);
  int written = 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
  while (written < size) {
    ssize_t n = ::send(fd_, p + written, static_cast<size_t>(size - written),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written += static_cast<int>(n);
      // The limit is on a peer that takes nothing, not on the whole transfer.
      deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      int ready = pollFor(fd_, POLLOUT, remainingMs(deadline));
      if (ready < 0) raise<NamedPipeAccessException>(errno);
      if (ready == 0) raise<NamedPipeAccessException>(ETIMEDOUT);
      continue;
    }
    raise<NamedPipeAccessException>(n < 0 ? errno : EPIPE);
  }
  return written;
}

int NamedPipe::availableBytes() {
  if (fd_ < 0) raise<NamedPipeAccessException>(EBADF);
  int count = 0;
  if (::ioctl(fd_, FIONREAD, &count) != 0) raise<NamedPipeAccessException>(errno);
  return count;
}

// -------------------------------------------------------- NamedSharedMemory

NamedSharedMemory::NamedSharedMemory(NamedSharedMemory&& other) noexcept
    : view_(other.view_), size_(other.size_), unlinkName_(std::move(other.unlinkName_)) {
  other.view_ = nullptr;
  other.size_ = 0;
  other.unlinkName_.clear();
}

NamedSharedMemory& NamedSharedMemory::operator=(NamedSharedMemory&& other) noexcept {
  if (this != &other) {
    release();
    view_ = other.view_;
    size_ = other.size_;
    unlinkName_ = std::move(other.unlinkName_);
    other.view_ = nullptr;
    other.size_ = 0;
    other.unlinkName_.clear();
  }
  return *this;
}

NamedSharedMemory::~NamedSharedMemory() { release(); }

void NamedSharedMemory::release() noexcept {
  int saved = errno;
  if (view_) ::munmap(view_, static_cast<size_t>(size_));
  // The opener has normally removed the name already; ENOENT is fine.
  if (!unlinkName_.empty()) ::shm_unlink(unlinkName_.c_str());
  view_ = nullptr;
  size_ = 0;
  unlinkName_.clear();
  errno = saved;
}

std::shared_ptr<NamedSharedMemory> NamedSharedMemory::create(const std::string& name,
                                                              uint64_t size) {
  if (!validName(name) || size == 0 || size > static_cast<uint64_t>(SSIZE_MAX))
    raise<NamedSharedMemoryCreationException>(EINVAL);
  const std::string shmName = "/" + name;
  int fd = ::shm_open(shmName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) raise<NamedSharedMemoryCreationException>(errno);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    int err = errno;
    ::close(fd);
    ::shm_unlink(shmName.c_str());
    raise<NamedSharedMemoryCreationException>(err);
  }
  void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int err = errno;
  ::close(fd);
  if (view == MAP_FAILED) {
    ::shm_unlink(shmName.c_str());
    raise<NamedSharedMemoryCreationException>(err);
  }
  auto shm = std::make_shared<NamedSharedMemory>();
  shm->view_ = view;
  shm->size_ = size;
  shm->unlinkName_ = shmName;
  return shm;
}

std::shared_ptr<NamedSharedMemory> NamedSharedMemory::open(const std::string& name, uint64_t size) {
  if (!validName(name) || size == 0 || size > static_cast<uint64_t>(SSIZE_MAX))
    raise<NamedSharedMemoryConnectException>(EINVAL);
  const std::string shmName = "/" + name;
  int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) {
    if (errno == ENOENT) raise<NamedSharedMemoryNotFoundException>(ENOENT);
    raise<NamedSharedMemoryConnectException>(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    closeKeepingErrno(fd);
    raise<NamedSharedMemoryConnectException>(errno);
  }
  // Another user's object is refused; a block smaller than asked would fault
  // (SIGBUS) on access beyond its end.
  if (st.st_uid != ::geteuid() || static_cast<uint64_t>(st.st_size) < size) {
    ::close(fd);
    raise<NamedSharedMemoryConnectException>(st.st_uid != ::geteuid() ? EACCES : EINVAL);
  }
  void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int err = errno;
  ::close(fd);
  if (view == MAP_FAILED) raise<NamedSharedMemoryCreationException>(err);
  // Nobody else needs the name now; removing it keeps a crashed creator from
  // leaving it behind.
  ::shm_unlink(shmName.c_str());
  auto shm = std::make_shared<NamedSharedMemory>();
  shm->view_ = view;
  shm->size_ = size;
  return shm;
}

}  // namespace winipc
