// End to end: the test plays the bridge. It creates the pipe and the shared
// block, starts the built voxhost, talks to it and checks its exit code and
// its log. Every wait has a time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ipc/Frame.h"
#include "utils.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Limit of each wait for the worker (to connect, to answer, to exit): far
// beyond what a loaded machine with sanitizers needs, so reaching it means a
// hang, not slowness.
constexpr uint32_t kHangLimitMs = 60000;

std::string voxhostPath() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return std::string(bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/voxhost";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Base64 of the path's UTF-16LE bytes, as the bridge passes it.
std::string encodeLogPath(const std::u16string& path) {
  std::string bytes;
  for (char16_t unit : path) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return utils::encode64(bytes);
}

// "sapi-voice" is a voice that cannot be served without a per-language
// default voice: its requests are answered "not handled" (type 1).
const char* kCatalogue =
    R"([{"Id":"he-voice","VoiceType":1,"ExternalId":"","LanguageCode":"he","DownloadedPath":null},
        {"Id":"sapi-voice","VoiceType":3,"ExternalId":"Sys","LanguageCode":"en","DownloadedPath":"p"}])";

std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class Voxhost : public ::testing::Test {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/talvex-voxhost-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"ipc", "common/Talvex", "roaming", "logs"}) fs::create_directories(root_ + "/" + d);
    fs::permissions(root_ + "/ipc", fs::perms::owner_all, fs::perm_options::replace);
    setenv("TALVEX_IPC_DIR", (root_ + "/ipc").c_str(), 1);
    setenv("TALVEX_COMMON_DIR", (root_ + "/common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (root_ + "/roaming").c_str(), 1);
    std::random_device rd;
    const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    baseName_ = "voxbridge-" + std::to_string(getpid()) + "-1-";
    for (int i = 0; i < 6; ++i) baseName_ += alphabet[rd() % 62];
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    pipe_.reset();
    shm_.reset();
    fs::remove_all(root_);
  }

  void writeCatalogue(const std::string& json) {
    std::ofstream(root_ + "/common/Talvex/voice.json", std::ios::binary) << json;
  }

  // Starts voxhost with `args` (after the program name); its standard output
  // and error go to stdio.txt.
  void spawn(const std::vector<std::string>& args) {
    std::vector<std::string> all{voxhostPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string stdio = root_ + "/stdio.txt";
    posix_spawn_file_actions_addopen(&actions, 1, stdio.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ASSERT_EQ(posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&actions);
  }

  // The bridge's side: shared block and pipe first, then the worker.
  void startWorker(bool withLog = true) {
    shm_ = winipc::NamedSharedMemory::create(baseName_ + "-shm", kSharedBlockBytes);
    pipe_ = winipc::NamedPipe::createServer(baseName_ + "-pipe", 131072, 5242880);
    std::vector<std::string> args{baseName_};
    if (withLog) args.push_back(encodeLogPath(logPath16_));
    spawn(args);
    ASSERT_NE(pipe_->waitForClient(kHangLimitMs), 0);
  }

  // Exit code of the worker, or -1 (and the worker killed) after the limit.
  int waitExit(std::chrono::milliseconds limit = std::chrono::milliseconds(kHangLimitMs)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      pid_t r = waitpid(child_, &status, WNOHANG);
      if (r == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  void writeRaw(const std::string& bytes) { pipe_->write(bytes.data(), static_cast<int>(bytes.size())); }
  static std::string lengthBytes(uint32_t n) {
    std::string s(4, '\0');
    std::memcpy(&s[0], &n, 4);
    return s;
  }

  std::string root_;
  std::string baseName_;
  // Set by useLogName: the worker's log file, as UTF-8 and as UTF-16.
  std::string logPath8_;
  std::u16string logPath16_;
  pid_t child_ = -1;
  std::shared_ptr<winipc::NamedPipe> pipe_;
  std::shared_ptr<winipc::NamedSharedMemory> shm_;

  void useLogName(const std::u16string& fileName, const std::string& fileName8) {
    logPath16_ = utf16(root_ + "/logs/") + fileName;
    logPath8_ = root_ + "/logs/" + fileName8;
  }
};

TEST_F(Voxhost, WithoutArgumentsItRefusesToRun) {
  spawn({});
  EXPECT_EQ(waitExit(), 1);
  EXPECT_EQ(readFile(root_ + "/stdio.txt"), "Can't be ran directly\n");
}

// However it was started, the worker runs with OpenMP threads that sleep
// while they wait: it starts itself again (same process) when they would spin.
TEST_F(Voxhost, OpenMpThreadsSleepWhateverTheCallerSet) {
  struct Case {
    const char* waitPolicy;  // null: unset
    const char* spinCount;
    const char* expectedSpinCount;  // null: unset in the running worker
  };
  const Case cases[] = {
      {"active", "300000", nullptr},
      {nullptr, nullptr, nullptr},
      {"PASSIVE", "1000", nullptr},
      {"passive", "0", "0"},  // as the bridge starts it: left as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.waitPolicy ? c.waitPolicy : "(unset)") + " " + (c.spinCount ? c.spinCount : "(unset)"));
    c.waitPolicy ? setenv("OMP_WAIT_POLICY", c.waitPolicy, 1) : unsetenv("OMP_WAIT_POLICY");
    c.spinCount ? setenv("GOMP_SPINCOUNT", c.spinCount, 1) : unsetenv("GOMP_SPINCOUNT");
    writeCatalogue(kCatalogue);
    startWorker(false);
    std::string environment = readFile("/proc/" + std::to_string(child_) + "/environ");
    std::vector<std::string> entries;
    for (size_t start = 0, end; start < environment.size(); start = end + 1) {
      end = environment.find('\0', start);
      if (end == std::string::npos) end = environment.size();
      entries.push_back(environment.substr(start, end - start));
    }
    auto value = [&](const std::string& name) -> std::string {
      for (const std::string& e : entries)
        if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
      return "(unset)";
    };
    EXPECT_TRUE(value("OMP_WAIT_POLICY") == "passive" || value("OMP_WAIT_POLICY") == "PASSIVE")
        << value("OMP_WAIT_POLICY");
    EXPECT_EQ(value("GOMP_SPINCOUNT"), c.expectedSpinCount ? c.expectedSpinCount : "(unset)");
    pipe_.reset();
    EXPECT_EQ(waitExit(), 0);
    shm_.reset();
  }
  unsetenv("GOMP_SPINCOUNT");
  setenv("OMP_WAIT_POLICY", "passive", 1);
}

TEST_F(Voxhost, ServesRequestsUntilTheBridgeCloses) {
  writeCatalogue(kCatalogue);
  // A character outside ASCII in the name, and "=" padding in the argument.
  useLogName(u"w\u00f6rker-1.log", "w\xc3\xb6rker-1.log");
  ASSERT_EQ(encodeLogPath(logPath16_).back(), '=');
  std::ofstream(logPath8_) << "line of an earlier worker\n";
  startWorker();

  for (int i = 1; i <= 3; ++i) {
    RPCSpeakRequest request;
    request.clientProcessId = getpid();
    request.requestId = i;
    request.voiceId = "sapi-voice";
    request.text = u"\u05e9\u05dc\u05d5\u05dd \U0001F600 hello";
    request.detectedLang = "en";
    sendObject(*pipe_, request);
    RPCSpeakResponse response = recvObject<RPCSpeakResponse>(pipe_, kHangLimitMs);
    EXPECT_EQ(response.type, kResponseNotHandled);
    EXPECT_TRUE(response.audio.empty());
    EXPECT_TRUE(response.timings.empty());
    EXPECT_EQ(response.last, 0);
  }
  pipe_.reset();
  EXPECT_EQ(waitExit(), 0);

  const std::string log = readFile(logPath8_);
  EXPECT_EQ(log.rfind("line of an earlier worker\n", 0), 0u) << "appended, not truncated";
  for (const char* line : {"] [voxhost] 64bit version\n", "] [voxhost] Git revision: ",
                           "] [voxhost] ID: he-voice\n", "] [voxhost] ID: sapi-voice\n",
                           "] [voxhost] StreamClosedException exception:\nstream closed\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n--- log:\n" << log;
  }
  EXPECT_NE(log.find("/1] Got speak request"), std::string::npos) << log;
  EXPECT_NE(log.find("/3] Got speak request"), std::string::npos) << log;
  // The first lines go where the process was started, before redirection.
  const std::string stdio = readFile(root_ + "/stdio.txt");
  EXPECT_NE(stdio.find("] [voxhost] Log path |" + logPath8_ + "|...\n"), std::string::npos) << stdio;
  EXPECT_NE(stdio.find("] [voxhost] Connecting to pipe |" + baseName_ + "-pipe|...\n"), std::string::npos);
  EXPECT_EQ(stdio.find("64bit version"), std::string::npos);
}

TEST_F(Voxhost, BrokenCatalogueLeavesAnEmptyOneAndNoLogArgumentKeepsStandardError) {
  writeCatalogue("[{\"Id\": ");
  startWorker(/*withLog=*/false);
  RPCSpeakRequest request;
  request.voiceId = "default";
  sendObject(*pipe_, request);
  // An empty catalogue: "default" names no voice.
  EXPECT_EQ(recvObject<RPCSpeakResponse>(pipe_, kHangLimitMs).type, kResponseHandledError);
  pipe_.reset();
  EXPECT_EQ(waitExit(), 0);
  const std::string stdio = readFile(root_ + "/stdio.txt");
  for (const char* line : {"] [voxhost] Log path ||...\n", "] [voxhost] Voice catalogue not loaded",
                           "] [voxhost] StreamClosedException exception:\nstream closed\n"}) {
    EXPECT_NE(stdio.find(line), std::string::npos) << line << "\n--- output:\n" << stdio;
  }
}

TEST_F(Voxhost, BrokenFramesEndTheLoopWithTheirLogLineAndExitCodeZero) {
  RPCSpeakRequest sample;
  sample.voiceId = "sapi-voice";
  sample.text = u"text";
  sample.detectedLang = "en";
  const std::string full = serializeRecord(sample);
  // Two int32s, voiceId, the empty reservedString1, text, detectedLang.
  const std::string cutAfterLang = full.substr(
      0, 8 + (4 + sample.voiceId.size()) + 4 + (4 + 2 * sample.text.size()) + (4 + sample.detectedLang.size()));
  struct Case {
    const char* label;
    std::function<void(Voxhost&)> misbehave;
    const char* logLine;
  };
  const Case cases[] = {
      {"huge announced length", [](Voxhost& v) { v.writeRaw(lengthBytes(0xFFFFFFF0u)); },
       "] [voxhost] Unknown exception:\nmalformed data\n"},
      {"frame of length 0", [](Voxhost& v) { v.writeRaw(lengthBytes(0)); },
       "] [voxhost] Unknown exception:\nmalformed data\n"},
      {"record cut after detectedLang",
       [&](Voxhost& v) { v.writeRaw(lengthBytes(static_cast<uint32_t>(cutAfterLang.size())) + cutAfterLang); },
       "] [voxhost] Unknown exception:\nmalformed data\n"},
      {"half a length, then gone",
       [](Voxhost& v) { v.writeRaw(std::string("\x10\x00", 2)); v.pipe_.reset(); },
       "] [voxhost] Unknown exception:\nnot full packet\n"},
      {"bridge gone mid-frame",
       [&](Voxhost& v) { v.writeRaw(lengthBytes(static_cast<uint32_t>(full.size())) + full.substr(0, 9)); v.pipe_.reset(); },
       "] [voxhost] StreamClosedException exception:\nstream closed\n"},
      {"bridge process killed mid-frame",
       [&](Voxhost& v) {
         pid_t killed = fork();
         if (killed == 0) {
           v.writeRaw(lengthBytes(static_cast<uint32_t>(full.size())) + full.substr(0, 20));
           raise(SIGKILL);
         }
         v.pipe_.reset();  // the killed process held the only other copy
         waitpid(killed, nullptr, 0);
       },
       "] [voxhost] StreamClosedException exception:\nstream closed\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    useLogName(u"case-" + utf16(std::to_string(n)) + u".log", "case-" + std::to_string(n) + ".log");
    ++n;
    writeCatalogue(kCatalogue);
    startWorker();
    // One good request first: the loop is running when the bad frame comes.
    sendObject(*pipe_, sample);
    EXPECT_EQ(recvObject<RPCSpeakResponse>(pipe_, kHangLimitMs).type, kResponseNotHandled) << c.label;
    c.misbehave(*this);
    // Far beyond what a loaded machine needs to exit, and short of the
    // mid-frame limit: a worker that waits for the rest of a broken frame
    // fails here.
    constexpr std::chrono::milliseconds kExitLimit(20000);
    static_assert(kExitLimit < std::chrono::milliseconds(kMidFrameTimeoutMs));
    EXPECT_EQ(waitExit(kExitLimit), 0) << c.label;
    const std::string log = readFile(logPath8_);
    EXPECT_NE(log.find(c.logLine), std::string::npos) << c.label << "\n--- log:\n" << log;
    EXPECT_NE(log.find("engine_Finalize"), std::string::npos) << c.label;
  }
}

TEST_F(Voxhost, MissingChannelEndsStartUpWithANonZeroCode) {
  struct Case {
    const char* label;
    bool createPipe;
    bool createShm;
  };
  for (const Case c : {Case{"no pipe", false, true}, Case{"no shared block", true, false}}) {
    if (c.createShm) shm_ = winipc::NamedSharedMemory::create(baseName_ + "-shm", kSharedBlockBytes);
    if (c.createPipe) pipe_ = winipc::NamedPipe::createServer(baseName_ + "-pipe", 4096, 4096);
    spawn({baseName_});
    EXPECT_EQ(waitExit(), 2) << c.label;
    EXPECT_NE(readFile(root_ + "/stdio.txt").find("] [voxhost] Start-up failed:\n"), std::string::npos)
        << c.label;
    pipe_.reset();
    shm_.reset();
  }
}

}  // namespace
