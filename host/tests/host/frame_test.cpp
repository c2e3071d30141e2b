// Frames over a real pipe: assembly from pieces, and every way a peer can
// break a frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ipc/Frame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Limit of waits for data the test itself sends: far beyond any scheduler
// delay on a loaded machine, so reaching it means a hang.
constexpr uint32_t kHangLimitMs = 60000;

class Frames : public ::testing::Test {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/talvex-frames-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("TALVEX_IPC_DIR", (root_ + "/ipc").c_str(), 1);
    static int counter = 0;
    const std::string name = "ftest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    server_ = winipc::NamedPipe::createServer(name, 131072, 5242880);
    client_ = winipc::NamedPipe::connectToServer(name);
    ASSERT_NE(server_->waitForClient(2000), 0);
  }
  void TearDown() override {
    if (writer_.joinable()) writer_.join();
    server_.reset();
    client_.reset();
    unsetenv("TALVEX_IPC_DIR");
    std::filesystem::remove_all(root_);
  }
  void writeRaw(const std::string& bytes) {
    server_->write(bytes.data(), static_cast<int>(bytes.size()));
  }
  static std::string lengthBytes(uint32_t n) {
    std::string s(4, '\0');
    std::memcpy(&s[0], &n, 4);  // machine order (little-endian)
    return s;
  }

  std::string root_;
  std::shared_ptr<winipc::NamedPipe> server_, client_;
  std::thread writer_;
};

TEST_F(Frames, LargeRecordCrossesInPiecesAndArrivesWhole) {
  RPCSpeakResponse response;
  response.audio.resize(44100 * 3 + 1);
  for (size_t i = 0; i < response.audio.size(); ++i) response.audio[i] = static_cast<char>(i % 251);
  response.timings.push_back({0, 4, 10, 2000});
  response.last = 1;
  writer_ = std::thread([this, response] { sendObject(*server_, response); });
  RPCSpeakResponse back = recvObject<RPCSpeakResponse>(client_, kHangLimitMs);
  EXPECT_EQ(back.audio, response.audio);
  ASSERT_EQ(back.timings.size(), 1u);
  EXPECT_EQ(back.timings[0].sampleEnd, 2000);
  EXPECT_EQ(back.last, 1);
}

TEST_F(Frames, PayloadTricklingInSmallPiecesIsAssembledUnchanged) {
  std::string payload(40000, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 13) % 256);
  // The writer owns its copy: the reader may finish (and this body return,
  // ending `payload`) before the writer has left its loop.
  writer_ = std::thread([this, payload] {
    writeRaw(lengthBytes(static_cast<uint32_t>(payload.size())));
    for (size_t at = 0; at < payload.size();) {
      size_t n = std::min<size_t>(977, payload.size() - at);  // several pieces per 16384
      writeRaw(payload.substr(at, n));
      at += n;
      if (at % 9770 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(receiveFrame(client_, kHangLimitMs, kHangLimitMs), payload);
}

TEST_F(Frames, BrokenFramesEndInTheirErrors) {
  // Each case runs on a fresh pair, the server side misbehaving.
  struct Case {
    const char* label;
    std::function<void(Frames&)> misbehave;
    const char* error;  // what() of the exception
    bool streamClosed;
  };
  const Case cases[] = {
      {"length beyond our ceiling", [](Frames& f) { f.writeRaw(lengthBytes(0xFFFFFFF0u)); },
       "malformed data", false},
      {"length just beyond 64 MiB", [](Frames& f) { f.writeRaw(lengthBytes(kMaxFrameBytes + 1)); },
       "malformed data", false},
      {"half a length, then gone", [](Frames& f) { f.writeRaw(std::string("\x05\x00", 2)); f.server_.reset(); },
       "not full packet", false},
      {"gone between frames", [](Frames& f) { f.server_.reset(); }, "stream closed", true},
      {"gone mid-frame",
       [](Frames& f) { f.writeRaw(lengthBytes(100) + std::string(10, 'x')); f.server_.reset(); },
       "stream closed", true},
      {"stalled mid-frame",
       [](Frames& f) { f.writeRaw(lengthBytes(100) + std::string(10, 'x')); },
       "named pipe timeout (#110 - Connection timed out)", false},
  };
  // The bound is ten times the piece limit plus five seconds: no scheduler
  // delay reaches it, and it stays short of the other two limits.
  constexpr uint32_t kPieceLimitMs = 200;
  constexpr uint32_t kPieceBound = 10 * kPieceLimitMs + 5000;
  static_assert(kPieceBound < kMidFrameTimeoutMs && kPieceBound < kHangLimitMs);
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    c.misbehave(*this);
    const auto start = Clock::now();
    try {
      // Only the stalled frame waits, for its piece limit; a reader that
      // waited the length's limit (or the default mid-frame one) instead
      // would overrun the bound below.
      receiveFrame(client_, kHangLimitMs, kPieceLimitMs);
      ADD_FAILURE() << c.label << ": no error";
    } catch (const StreamClosedException& e) {
      EXPECT_TRUE(c.streamClosed) << c.label;
      EXPECT_STREQ(e.what(), c.error) << c.label;
    } catch (const std::exception& e) {
      EXPECT_FALSE(c.streamClosed) << c.label;
      EXPECT_STREQ(e.what(), c.error) << c.label;
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kPieceBound)) << c.label;
  }
}

}  // namespace
