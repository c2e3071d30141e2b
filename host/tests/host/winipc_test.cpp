// The pipe and shared-memory layer: both sides, failures, time limits.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "winipc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Upper limit of a wait that should end after timeoutMs: ten times that plus
// five seconds, far beyond any scheduler delay on a loaded machine, so only a
// wait that ignores its limit (or hangs) reaches it.
std::chrono::milliseconds hangLimit(uint32_t timeoutMs) {
  return std::chrono::milliseconds(10 * static_cast<int64_t>(timeoutMs) + 5000);
}

long msSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string uniqueName(const char* what) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return std::string("wtest-") + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(rd() % 100000) + "-" + what;
}

class WinIpc : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/talvex-winipc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ipcDir_ = root_ + "/ipc";
    setenv("TALVEX_IPC_DIR", ipcDir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TALVEX_IPC_DIR");
    std::filesystem::remove_all(root_);
  }

  // A connected server/client pair.
  void connectPair(std::shared_ptr<winipc::NamedPipe>& server,
                   std::shared_ptr<winipc::NamedPipe>& client) {
    const std::string name = uniqueName("pipe");
    server = winipc::NamedPipe::createServer(name, 131072, 5242880);
    client = winipc::NamedPipe::connectToServer(name);
    ASSERT_NE(server->waitForClient(2000), 0);
  }

  std::string root_;
  std::string ipcDir_;
};

TEST_F(WinIpc, ServerAndClientExchangeBytesBothWays) {
  std::shared_ptr<winipc::NamedPipe> server, client;
  connectPair(server, client);
  ASSERT_EQ(client->write("ping", 4), 4);
  char buf[16] = {};
  ASSERT_EQ(server->read(buf, sizeof buf, 1000), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  ASSERT_EQ(server->write("pong!", 5), 5);
  // A read asking for more than is there returns what is there.
  ASSERT_EQ(client->read(buf, 16, winipc::kInfiniteTimeout), 5);
  EXPECT_EQ(std::string(buf, 5), "pong!");
  ASSERT_EQ(server->write("abc", 3), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(client->availableBytes(), 3);
}

TEST_F(WinIpc, RuntimeFolderIsPrivateAndListeningNameGoesAfterAccept) {
  const std::string name = uniqueName("private");
  auto server = winipc::NamedPipe::createServer(name, 4096, 4096);
  struct stat st {};
  ASSERT_EQ(stat(ipcDir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(ipcDir_ + "/" + name));
  // A client that connects before waitForClient is accepted, not dropped.
  auto client = winipc::NamedPipe::connectToServer(name);
  EXPECT_NE(server->waitForClient(1000), 0);
  EXPECT_FALSE(std::filesystem::exists(ipcDir_ + "/" + name));
  // Already connected: returns at once.
  EXPECT_NE(server->waitForClient(0), 0);
  // The name is gone: a second client cannot reach this server.
  EXPECT_THROW(winipc::NamedPipe::connectToServer(name), winipc::NamedPipeConnectException);
}

TEST_F(WinIpc, FolderThatIsNotOursAndPrivateIsNeitherUsedNorChanged) {
  // TALVEX_IPC_DIR naming a folder others can enter (or another user's): the
  // sockets go to a private folder of ours instead, and the folder is left
  // as it was.
  struct Case {
    const char* label;
    mode_t mode;
    uid_t owner;
  };
  std::vector<Case> cases = {{"open to others", 0755, geteuid()}, {"shared", 01777, geteuid()}};
  if (geteuid() == 0) cases.push_back({"another user's", 0700, 65534});
  for (const Case& c : cases) {
    std::filesystem::create_directories(ipcDir_);
    ASSERT_EQ(chmod(ipcDir_.c_str(), c.mode), 0);
    ASSERT_EQ(chown(ipcDir_.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    const std::string chosen = winipc::runtimeDir();
    EXPECT_NE(chosen, ipcDir_) << c.label;
    const std::string name = uniqueName("elsewhere");
    auto server = winipc::NamedPipe::createServer(name, 4096, 4096);
    auto client = winipc::NamedPipe::connectToServer(name);
    EXPECT_NE(server->waitForClient(1000), 0) << c.label;
    struct stat st {};
    ASSERT_EQ(stat(ipcDir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.label;
    EXPECT_EQ(st.st_uid, c.owner) << c.label;
    ASSERT_EQ(lstat(chosen.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << c.label;
    std::filesystem::remove_all(ipcDir_);
  }
}

TEST_F(WinIpc, PrecreatedFallbackFolderMakesAPrivateOneInstead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  // User 65533 speaks; user 65534 got to /tmp/talvex-65533 first. Insisting
  // on that folder would silence every voice of user 65533.
  const uid_t speaker = 65533;
  const std::string fallback = "/tmp/talvex-" + std::to_string(speaker);
  std::filesystem::remove_all(fallback);
  ASSERT_EQ(mkdir(fallback.c_str(), 0777), 0);
  ASSERT_EQ(chmod(fallback.c_str(), 0777), 0);
  ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (setgid(65533) != 0 || setuid(speaker) != 0) _exit(3);
    unsetenv("TALVEX_IPC_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    std::string result;
    try {
      const std::string name = uniqueName("fallback");
      auto server = winipc::NamedPipe::createServer(name, 4096, 4096);
      auto client = winipc::NamedPipe::connectToServer(name);
      server->waitForClient(1000);
      const std::string again = winipc::runtimeDir();
      result = again == winipc::runtimeDir() ? again : "changed";
    } catch (const std::exception& e) {
      result = std::string("error ") + e.what();
    }
    (void)!write(report[1], result.data(), result.size());
    _exit(0);
  }
  close(report[1]);
  char buffer[512];
  std::string chosen;
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) chosen.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  struct stat st {};
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u) << "the other user's folder is left alone";
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  std::filesystem::remove_all(fallback);
  EXPECT_EQ(chosen.rfind(fallback + "-", 0), 0u) << chosen;
  if (chosen.rfind("/tmp/", 0) == 0) {
    ASSERT_EQ(lstat(chosen.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, speaker);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::filesystem::remove_all(chosen);
  }
}

TEST_F(WinIpc, NamesOfEndedProcessesAreRemoved) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  waitpid(ended, &status, 0);
  const std::string tag = std::to_string(getpid()) + std::to_string(rand() % 100000);
  const std::string prefix = "wleft" + tag + "-";
  const std::string deadBase = prefix + std::to_string(ended) + "-1-abcdef";
  const std::string liveBase = prefix + std::to_string(getpid()) + "-1-abcdef";
  // A killed server leaves its listening socket and its block behind.
  for (const std::string& base : {deadBase, liveBase}) {
    const std::string path = winipc::runtimeDir() + "/" + base + "-pipe";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    std::filesystem::create_directories(winipc::runtimeDir());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    int shm = shm_open(("/" + base + "-shm").c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(shm, 0);
    close(shm);
  }
  EXPECT_EQ(winipc::removeLeftoverNames(prefix), 2);
  EXPECT_FALSE(std::filesystem::exists(winipc::runtimeDir() + "/" + deadBase + "-pipe"));
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + deadBase + "-shm"));
  EXPECT_TRUE(std::filesystem::exists(winipc::runtimeDir() + "/" + liveBase + "-pipe"));
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + liveBase + "-shm"));

  // A client that finds a socket nobody listens on removes it; the worker
  // removes the block of a server that went away.
  EXPECT_THROW(winipc::NamedPipe::connectToServer(liveBase + "-pipe"), winipc::NamedPipeConnectException);
  EXPECT_FALSE(std::filesystem::exists(winipc::runtimeDir() + "/" + liveBase + "-pipe"));
  EXPECT_TRUE(winipc::removeSharedMemoryName(liveBase + "-shm"));
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + liveBase + "-shm"));
}

TEST_F(WinIpc, FailuresCarryTheirFixedTextAndErrno) {
  struct Case {
    const char* label;
    std::function<void()> call;
    const char* prefix;
  };
  const Case cases[] = {
      {"connect to a missing pipe", [] { winipc::NamedPipe::connectToServer("no-such-pipe"); },
       "named pipe connect failed (#2 - "},
      {"open a missing shared block", [] { winipc::NamedSharedMemory::open("no-such-shm-talvex", 100); },
       "named pipe not found (#2 - "},
      {"pipe name leaving the folder", [] { winipc::NamedPipe::createServer("../x", 1, 1); },
       "named pipe creation failed (#22 - "},
      {"shared block name with a slash", [] { winipc::NamedSharedMemory::create("a/b", 100); },
       "named pipe creation failed (#22 - "},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.label << ": no exception";
    } catch (const winipc::WindowsException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << c.label << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).back(), ')') << c.label;
    }
  }
  errno = 0;
  EXPECT_EQ(winipc::GetLastErrorAsString(), "");
  EXPECT_STREQ(winipc::NamedPipeTimeoutException().what(), "named pipe timeout ()");
}

TEST_F(WinIpc, ReadTimeoutsAreKept) {
  std::shared_ptr<winipc::NamedPipe> server, client;
  connectPair(server, client);
  char buf[4];
  struct Case {
    uint32_t timeoutMs;
    long minMs;  // the wait's own length, less a millisecond of rounding
  };
  for (const Case c : {Case{0, 0}, Case{10, 9}, Case{120, 115}}) {
    const auto start = Clock::now();
    EXPECT_THROW(client->read(buf, sizeof buf, c.timeoutMs), winipc::NamedPipeTimeoutException);
    const long ms = msSince(start);
    EXPECT_GE(ms, c.minMs) << c.timeoutMs;
    EXPECT_LE(ms, hangLimit(c.timeoutMs).count()) << c.timeoutMs;
  }
}

TEST_F(WinIpc, PeerGoneReadsAsClosedAndWriteFailsWithoutSignal) {
  for (uint32_t timeout : {winipc::kInfiniteTimeout, 0u, 50u}) {
    std::shared_ptr<winipc::NamedPipe> server, client;
    connectPair(server, client);
    ASSERT_EQ(server->write("x", 1), 1);
    server.reset();
    char buf[8];
    EXPECT_EQ(client->read(buf, sizeof buf, timeout), 1);
    EXPECT_EQ(client->read(buf, sizeof buf, timeout), 0) << timeout;
    EXPECT_EQ(client->read(buf, sizeof buf, timeout), 0) << timeout;
    // Writing to a vanished peer is an error, never SIGPIPE.
    std::string big(1 << 20, 'a');
    EXPECT_THROW(client->write(big.data(), static_cast<int>(big.size())),
                 winipc::NamedPipeAccessException);
  }
  // Unread data at the closing end (a reset) still reads as a closed stream.
  std::shared_ptr<winipc::NamedPipe> server, client;
  connectPair(server, client);
  ASSERT_EQ(client->write("unread", 6), 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  server.reset();
  char buf[8];
  EXPECT_EQ(client->read(buf, sizeof buf, 100), 0);
}

TEST_F(WinIpc, WaitsAndBlockedWritesHaveTimeLimits) {
  auto server = winipc::NamedPipe::createServer(uniqueName("lonely"), 4096, 4096);
  auto start = Clock::now();
  EXPECT_THROW(server->waitForClient(100), winipc::NamedPipeConnectException);
  EXPECT_GE(msSince(start), 99);
  EXPECT_LE(msSince(start), hangLimit(100).count());

  std::shared_ptr<winipc::NamedPipe> a, b;
  connectPair(a, b);
  a->setWriteTimeoutMs(100);
  std::string block(1 << 16, 'z');
  start = Clock::now();
  try {
    for (int i = 0; i < 10000; ++i) a->write(block.data(), static_cast<int>(block.size()));
    ADD_FAILURE() << "a peer that never reads must not absorb 640 MiB";
  } catch (const winipc::NamedPipeAccessException& e) {
    EXPECT_NE(std::string(e.what()).find("#110"), std::string::npos) << e.what();
  }
  // The limit restarts with each piece taken, and the pipe takes a few
  // megabytes at most before it is full.
  EXPECT_LE(msSince(start), hangLimit(100).count());
}

TEST_F(WinIpc, SharedMemoryIsZeroedSharedAndItsNameRemovedOnOpen) {
  const std::string name = uniqueName("shm");
  auto created = winipc::NamedSharedMemory::create(name, 100);
  auto* bytes = static_cast<volatile unsigned char*>(created->getBuffer());
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Asking for more than the block holds is refused, not a fault later.
  EXPECT_THROW(winipc::NamedSharedMemory::open(name, 8192), winipc::NamedSharedMemoryConnectException);
  // The same name cannot be created twice.
  EXPECT_THROW(winipc::NamedSharedMemory::create(name, 100), winipc::NamedSharedMemoryCreationException);

  auto opened = winipc::NamedSharedMemory::open(name, 100);
  auto* view = static_cast<volatile unsigned char*>(opened->getBuffer());
  bytes[0] = 1;
  EXPECT_EQ(view[0], 1);
  bytes[0] = 0;
  EXPECT_EQ(view[0], 0);
  EXPECT_THROW(winipc::NamedSharedMemory::open(name, 100), winipc::NamedSharedMemoryNotFoundException);
  created.reset();  // the opener's view stays valid
  view[1] = 7;
  EXPECT_EQ(view[1], 7);

  // A block that another user created is refused.
  if (geteuid() == 0) {
    const std::string foreign = uniqueName("shm-foreign");
    auto block = winipc::NamedSharedMemory::create(foreign, 100);
    ASSERT_EQ(chown(("/dev/shm/" + foreign).c_str(), 65534, 65534), 0);
    try {
      winipc::NamedSharedMemory::open(foreign, 100);
      ADD_FAILURE() << "another user's block was opened";
    } catch (const winipc::NamedSharedMemoryConnectException& e) {
      EXPECT_NE(std::string(e.what()).find("(#13 - "), std::string::npos) << e.what();
    }
  }
}

std::set<int> openDescriptors() {
  std::set<int> fds;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
  }
  fds.erase(dirfd(d));
  closedir(d);
  return fds;
}

TEST_F(WinIpc, EveryDescriptorIsCloseOnExecAndReleased) {
  const std::set<int> before = openDescriptors();
  {
    const std::string name = uniqueName("cloexec");
    auto server = winipc::NamedPipe::createServer(name, 4096, 4096);
    auto client = winipc::NamedPipe::connectToServer(name);
    auto shm = winipc::NamedSharedMemory::create(name + "-shm", 100);
    int checked = 0;
    for (int fd : openDescriptors()) {
      if (before.count(fd)) continue;
      EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
      ++checked;
    }
    EXPECT_GE(checked, 2);
    server->waitForClient(1000);
    for (int fd : openDescriptors()) {
      if (!before.count(fd)) {
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
      }
    }
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(WinIpc, StaleSocketOfADeadServerIsReplaced) {
  const std::string name = uniqueName("stale");
  {
    auto first = winipc::NamedPipe::createServer(name, 4096, 4096);
    // A live server's name cannot be taken over.
    EXPECT_THROW(winipc::NamedPipe::createServer(name, 4096, 4096),
                 winipc::NamedPipeCreationFailedException);
  }
  // Leave a socket file with nobody listening, as a crashed server would.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = ipcDir_ + "/" + name;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));
  auto second = winipc::NamedPipe::createServer(name, 4096, 4096);
  auto client = winipc::NamedPipe::connectToServer(name);
  EXPECT_NE(second->waitForClient(1000), 0);
}

int rawConnect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(WinIpc, ClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string name = uniqueName("foreign");
  auto server = winipc::NamedPipe::createServer(name, 4096, 4096);
  const std::string path = ipcDir_ + "/" + name;
  // Open the folder and the socket to everybody, so that only the peer check
  // stands between another user and the server.
  chmod(root_.c_str(), 0711);
  chmod(ipcDir_.c_str(), 0711);
  chmod(path.c_str(), 0777);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t foreign = fork();
  if (foreign == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = rawConnect(path);
    if (fd < 0) _exit(4);
    (void)!::write(fd, "evil", 4);
    (void)!::write(ready[1], "x", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    _exit(0);
  }
  close(ready[1]);  // so that a child that failed reads as end of file
  char c;
  const bool connected = ::read(ready[0], &c, 1) == 1;
  close(ready[0]);
  if (!connected) {
    int status = 0;
    waitpid(foreign, &status, 0);
    FAIL() << "the other user could not connect at all, exit " << WEXITSTATUS(status);
  }
  int own = rawConnect(path);  // queued behind the foreign connection
  ASSERT_GE(own, 0);
  EXPECT_NE(server->waitForClient(2000), 0);
  ASSERT_EQ(::write(own, "mine", 4), 4);
  char buf[8] = {};
  ASSERT_EQ(server->read(buf, sizeof buf, 1000), 4);
  EXPECT_EQ(std::string(buf, 4), "mine");
  close(own);
  int status = 0;
  waitpid(foreign, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WinIpcClock, MillisecondClockFollowsTheWallClock) {
  const auto outerStart = Clock::now();
  const uint32_t a = winipc::getTimeMS();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint32_t elapsed = winipc::getTimeMS() - a;  // wrap-safe difference
  const long outerMs = msSince(outerStart);
  EXPECT_GE(elapsed, 25u);
  // No more than the steady clock saw around both readings, give or take a
  // second for the wall clock being set meanwhile: milliseconds, not a finer
  // unit, however long the machine kept this thread waiting.
  EXPECT_LE(static_cast<long>(elapsed), outerMs + 1000);
}

}  // namespace
