// End to end through the built voxhost, the test playing the bridge: own
// voices from a voice archive the test makes (synthetic DNN runner
// voices), streamed audio parts with word timings in UTF-16 positions, a
// broken archive answered with an error, and the built-in HMM voices reached
// through a Hebrew voice's default voice, their engine created once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FourFieldResponse.h"
#include "../dispatch/VoiceArchiveWriter.h"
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

const char* kVeskaId = "68e32a07-ee2a-45bb-8888-10011b45aa27";

std::string binDir() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class OwnVoicesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/talvex-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"ipc", "common/Talvex", "roaming", "voices"}) fs::create_directories(root_ / d);
    fs::permissions(root_ / "ipc", fs::perms::owner_all, fs::perm_options::replace);
    setenv("TALVEX_IPC_DIR", (root_ / "ipc").c_str(), 1);
    setenv("TALVEX_COMMON_DIR", (root_ / "common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (root_ / "roaming").c_str(), 1);
    std::random_device rd;
    baseName_ = "voxbridge-" + std::to_string(getpid()) + "-e2e-" + std::to_string(rd() % 1000000);

    voicearchive::writeZip(root_ / "voices" / "own.zip", voicearchive::dnnVoice("own-voice", "en-US"));
    voicearchive::writeZip(root_ / "voices" / "lpc.zip",
                           voicearchive::dnnVoice("lpc-voice", "en-US", false, "LPCVOX"));
    writeFile(root_ / "voices" / "broken.zip", "not a zip archive at all");
    const std::string catalogue = std::string(R"([
      {"Id":"own-voice","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":")") +
                                  (root_ / "voices" / "own.zip").string() + R"("},
      {"Id":"lpc-voice","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":")" +
                                  (root_ / "voices" / "lpc.zip").string() + R"("},
      {"Id":"broken-voice","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":")" +
                                  (root_ / "voices" / "broken.zip").string() + R"("},
      {"Id":"he-voice","VoiceType":1,"ExternalId":"","LanguageCode":"he","DownloadedPath":")" +
                                  (root_ / "voices" / "own.zip").string() + R"("},
      {"Id":")" + kVeskaId + R"(","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}
    ])";
    writeFile(root_ / "common" / "Talvex" / "voice.json", catalogue);
    writeFile(root_ / "common" / "Talvex" / "config.ini",
              std::string("[default-voices]\nlang-en=InternalHTS@") + kVeskaId + "\n");
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    pipe_.reset();
    shm_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  // The bridge's side: shared block and pipe, then the worker, whose output
  // goes to worker.log.
  void startWorker() {
    shm_ = winipc::NamedSharedMemory::create(baseName_ + "-shm", kSharedBlockBytes);
    pipe_ = winipc::NamedPipe::createServer(baseName_ + "-pipe", 131072, 5242880);
    std::string program = binDir() + "/voxhost";
    std::vector<char*> argv{program.data(), baseName_.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (root_ / "worker.log").string();
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // As the bridge starts it: in its own folder, where it finds resources.dat.
    const std::string folder = binDir();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    ASSERT_EQ(posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_NE(pipe_->waitForClient(kHangLimitMs), 0);
  }

  // Sends one request and reads responses until the one that ends it.
  std::vector<RPCSpeakResponse> speak(const std::string& voice, const std::u16string& text, const std::string& lang) {
    RPCSpeakRequest request;
    request.clientProcessId = getpid();
    request.requestId = ++requestId_;
    request.voiceId = voice;
    request.text = text;
    request.detectedLang = lang;
    sendObject(*pipe_, request);
    std::vector<RPCSpeakResponse> responses;
    for (;;) {
      responses.push_back(recvObject<RPCSpeakResponse>(pipe_, kHangLimitMs));
      const RPCSpeakResponse& r = responses.back();
      if (r.last != 0 || r.type != kResponseAudio) break;
    }
    return responses;
  }

  int stopWorker() {
    pipe_.reset();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHangLimitMs);
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  fs::path root_;
  std::string baseName_;
  int requestId_ = 0;
  pid_t child_ = -1;
  std::shared_ptr<winipc::NamedPipe> pipe_;
  std::shared_ptr<winipc::NamedSharedMemory> shm_;
};

TEST_F(OwnVoicesE2E, SpeaksOwnAndHmmVoicesAndAnswersBrokenOnes) {
  startWorker();

  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> words;  // what the timings point at, in order
  };
  const Case cases[] = {
      {"two sentences", u"Hello world. How are you today?",
       {u"Hello", u"world.", u"How", u"are", u"you", u"today?"}},
      {"accented letter before a word", u"Caf\u00e9 au lait.", {u"Caf\u00e9", u"au", u"lait."}},
      {"Hebrew letters before a word", u"\u05e9\u05dc\u05d5\u05dd world.", {u"\u05e9\u05dc\u05d5\u05dd", u"world."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto responses = speak("own-voice", c.text, "en");
    ASSERT_FALSE(responses.empty());
    size_t audioBytes = 0;
    std::vector<std::u16string> words;
    for (size_t i = 0; i < responses.size(); ++i) {
      const RPCSpeakResponse& r = responses[i];
      EXPECT_EQ(r.type, kResponseAudio);
      EXPECT_EQ(r.last, i + 1 == responses.size() ? 1 : 0);
      audioBytes += r.audio.size();
      for (const auto& t : r.timings) {
        ASSERT_GE(t.textStart, 0);
        ASSERT_LT(static_cast<size_t>(t.textEnd), c.text.size());
        words.push_back(c.text.substr(t.textStart, t.textEnd - t.textStart + 1));
      }
    }
    EXPECT_GT(audioBytes, 0u);
    EXPECT_EQ(audioBytes % 2, 0u);
    EXPECT_EQ(words, c.words);
  }

  // A voice whose archive is broken: one error answer, twice (not kept).
  for (int round = 0; round < 2; ++round) {
    const auto responses = speak("broken-voice", u"Hello world.", "en");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].type, kResponseHandledError);
    EXPECT_EQ(responses[0].last, 1);
  }

  // English text for the Hebrew voice: its default voice is the HMM voice.
  std::string firstHmm;
  for (int round = 0; round < 2; ++round) {
    const auto responses = speak("he-voice", u"Hello world.", "en");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].type, kResponseAudio);
    EXPECT_EQ(responses[0].last, 1);
    EXPECT_FALSE(responses[0].audio.empty());
    if (round == 0) firstHmm = responses[0].audio;
    EXPECT_EQ(responses[0].audio, firstHmm);
  }

  // The own voice still speaks after all of that.
  const auto again = speak("own-voice", u"Hello world.", "en");
  EXPECT_EQ(again.back().type, kResponseAudio);
  EXPECT_EQ(again.back().last, 1);

  // None of these voices needs the tensor runtime: the worker never loaded
  // it, nor the libraries that bring it.
  const std::string maps = readFile("/proc/" + std::to_string(child_) + "/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* library : {"libtorch", "libLumivox.so", "libspellnet.so"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;

  EXPECT_EQ(stopWorker(), 0);
  const std::string log = readFile(root_ / "worker.log");
  EXPECT_EQ(countOf(log, "[hmmvox]"), 0u) << log;  // no failure inside the HMM library
  EXPECT_EQ(countOf(log, "[ttsengine] Loading new voice: veska"), 1u);
  EXPECT_EQ(countOf(log, "[ttsengine] Unable to load model"), 2u);
  EXPECT_NE(log.find("[voxhost] StreamClosedException exception:"), std::string::npos);
}

// Both DNN vocoders through the worker: audible audio, and every word timed
// in order inside the audio of its response.
TEST_F(OwnVoicesE2E, DnnVoicesOfBothVocodersGiveSoundAndTimings) {
  startWorker();
  const std::u16string text = u"Hello world. How are you today?";
  for (const char* voice : {"own-voice", "lpc-voice"}) {
    SCOPED_TRACE(voice);
    const auto responses = speak(voice, text, "en");
    ASSERT_FALSE(responses.empty());
    std::vector<std::u16string> words;
    size_t audible = 0, samples = 0;
    for (const RPCSpeakResponse& r : responses) {
      ASSERT_EQ(r.type, kResponseAudio);
      const size_t count = r.audio.size() / 2;
      samples += count;
      for (size_t i = 0; i < count; ++i) {
        const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(r.audio[2 * i]) |
                                               static_cast<uint8_t>(r.audio[2 * i + 1]) << 8);
        if (s > 100 || s < -100) ++audible;
      }
      int32_t lastStart = -1;
      for (const auto& t : r.timings) {
        words.push_back(text.substr(t.textStart, t.textEnd - t.textStart + 1));
        EXPECT_GT(t.sampleStart, lastStart);
        EXPECT_GE(t.sampleEnd, t.sampleStart);
        EXPECT_LE(static_cast<size_t>(t.sampleEnd), samples);  // inside the audio delivered so far
        lastStart = t.sampleStart;
      }
    }
    EXPECT_GT(samples, 22050u / 2);
    EXPECT_GT(audible, samples / 10);
    EXPECT_EQ(words, (std::vector<std::u16string>{u"Hello", u"world.", u"How", u"are", u"you", u"today?"}));
  }
  EXPECT_EQ(stopWorker(), 0);
}

// A request whose audio the worker's limit cuts ends with `last` 1; the cut
// travels as one byte after it, which a four-field receiver never reads.
TEST_F(OwnVoicesE2E, AFinalPartCutByTheAudioLimitHasLastOneAndOneByteMore) {
  setenv("TALVEX_MAX_AUDIO_SECONDS", "1", 1);
  startWorker();
  unsetenv("TALVEX_MAX_AUDIO_SECONDS");
  struct Case {
    const char* what;
    std::u16string text;
    bool cut;
  };
  std::u16string longText = u"This sentence goes on";
  while (longText.size() < 180) longText += u" and on";
  longText += u".";
  const Case cases[] = {
      {"past the limit", longText, true},
      {"within the limit", u"Hello.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RPCSpeakRequest request;
    request.requestId = ++requestId_;
    request.voiceId = "own-voice";
    request.text = c.text;
    request.detectedLang = "en";
    sendObject(*pipe_, request);
    size_t samples = 0;
    for (;;) {
      const std::string payload = receiveFrame(pipe_, kHangLimitMs);
      FourFieldResponse plain;
      deserializeRecord(payload, plain);
      ASSERT_EQ(plain.type, kResponseAudio);
      samples += plain.audio.size() / 2;
      RPCSpeakResponse full;
      deserializeRecord(payload, full);
      const size_t fourFieldBytes = serializeRecord(plain).size();
      if (plain.last == 0) {
        EXPECT_EQ(payload.size(), fourFieldBytes);
        EXPECT_FALSE(full.cutByLimit);
        continue;
      }
      EXPECT_EQ(plain.last, 1);
      EXPECT_EQ(full.cutByLimit, c.cut);
      EXPECT_EQ(payload.size(), fourFieldBytes + (c.cut ? 1 : 0));
      if (c.cut) {
        EXPECT_EQ(payload.back(), '\x01');
      }
      break;
    }
    if (c.cut) {
      EXPECT_EQ(samples, 22050u);
    }
  }
  EXPECT_EQ(stopWorker(), 0);
  EXPECT_NE(readFile(root_ / "worker.log").find("Audio limit of 22050 samples reached"), std::string::npos);
}

}  // namespace
