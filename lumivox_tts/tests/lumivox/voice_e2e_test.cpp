// The TorchScript voice family end to end: a voice archive around a scripted
// fixture module spoken through the engine API (buffer, stream, stop) and
// through the built voxhost, the test playing the bridge.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../host/tests/dispatch/VoiceArchiveWriter.h"
#include "../TorchScriptFixtures.h"
#include "ipc/Frame.h"
#include "talvex_engine.h"

// POSIX leaves this declaration to the program. The worker is spawned with this environment, so
// the folders set by setenv reach it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Limit of each wait for the worker (to connect, to answer, to exit): far
// beyond what a loaded machine with sanitizers needs, so reaching it means a
// hang, not slowness.
constexpr uint32_t kHangLimitMs = 60000;

// The environment variable wins over the folder fixed at build time, so the tests can run against
// binaries in another place.
std::string binDir() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin";
}

// Reads to the end of the stream instead of asking for a size, which matters for files under
// /proc, as they report size 0. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture voice: every word of the phoneme string gives two frames of
// 60 samples, frame k sounding as the value 1000 k; it streams four frames
// per step.
std::map<std::string, std::string> fixtureVoice(const std::string& voiceName) {
  // The line ends after engine_type and voice_name are part of the entries, while the tests ask
  // for the voice by its bare name. There is no version entry.
  return {{"engine_type", "glowtts_melgan\n"},
          {"lang", "en_us"},
          {"features", "with_streaming_support,with_options_parameter"},
          {"voice_name", voiceName + "\r\n"},
          {"module.pt", torchscriptfixtures::bytes("lumivox_voice_120")}};
}

bool alwaysStop(void*) { return true; }

// Counts callbacks as well as samples, since a record may carry no audio and still be the last
// one.
struct Collected {
  std::vector<int16_t> samples;
  int records = 0;
  int lastRecords = 0;
};

// Copies the samples out, so the test does not depend on the engine's buffer after the callback
// returns. A record without samples is counted but adds nothing.
void collect(cTalvexGeneratedAudio* audio, bool last, void* userData) {
  auto* c = static_cast<Collected*>(userData);
  ++c->records;
  if (last) ++c->lastRecords;
  if (audio->samples && audio->sampleCount > 0)
    c->samples.insert(c->samples.end(), audio->samples, audio->samples + audio->sampleCount);
}

// Gives each test its own folder tree with the voice archive in it. The worker is separate: a test
// that wants it calls startWorker, then speak as often as needed, then stopWorker, and TearDown
// kills a worker that is still running.
class VoiceE2E : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char tmpl[] = "/tmp/talvex-lvx-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"ipc", "common/Talvex", "roaming", "voices"}) fs::create_directories(root_ / d);
    fs::permissions(root_ / "ipc", fs::perms::owner_all, fs::perm_options::replace);
    voicePath_ = root_ / "voices" / "lvx.zip";
    voicearchive::writeZip(voicePath_, fixtureVoice("lvx-voice"));
  }

  void TearDown() override {
    // child_ is -1 before a start and after a clean stop. The check matters, because kill with -1
    // would signal every process this user may signal.
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    pipe_.reset();
    shm_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void startWorker() {
    // These change the test's own environment, so they must come before the spawn that hands it
    // on.
    setenv("TALVEX_IPC_DIR", (root_ / "ipc").c_str(), 1);
    setenv("TALVEX_COMMON_DIR", (root_ / "common").c_str(), 1);
    setenv("TALVEX_ROAMING_DIR", (root_ / "roaming").c_str(), 1);
    // Ties the id that speak sends to the archive's path. The temporary stream closes at the end
    // of this statement, so the file is complete before the worker starts.
    std::ofstream(root_ / "common" / "Talvex" / "voice.json")
        << R"([{"Id":"lvx-voice","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":")"
        << voicePath_.string() << R"("}])";
    std::random_device rd;
    // The process id and a random number keep test runs on the same machine from meeting under one
    // name.
    baseName_ = "voxbridge-" + std::to_string(getpid()) + "-lvx-" + std::to_string(rd() % 1000000);
    // Both ends exist before the worker is spawned, as it gets just the base name and has to find
    // them by it.
    shm_ = winipc::NamedSharedMemory::create(baseName_ + "-shm", kSharedBlockBytes);
    pipe_ = winipc::NamedPipe::createServer(baseName_ + "-pipe", 131072, 5242880);
    std::string program = binDir() + "/voxhost";
    // The pointers lead into program and baseName_, so neither string may change before the spawn.
    // The null ends the list.
    std::vector<char*> argv{program.data(), baseName_.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (root_ / "worker.log").string();
    // The actions run in the order they were added: standard output is opened on the log first,
    // then standard error is made a copy of it, so both land in one file.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // As the bridge starts it: in its own folder, where it finds resources.dat.
    const std::string folder = binDir();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawn returns the error number itself, and 0 means success.
    ASSERT_EQ(posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_NE(pipe_->waitForClient(kHangLimitMs), 0);
  }

  // Sends one request and gathers answers until one is marked last or is not audio. That closing
  // answer is kept in the result, so the caller can see from its type how the request ended.
  std::vector<RPCSpeakResponse> speak(const std::string& voice, const std::u16string& text) {
    RPCSpeakRequest request;
    request.clientProcessId = getpid();
    request.requestId = ++requestId_;
    request.voiceId = voice;
    request.text = text;
    request.detectedLang = "en";
    sendObject(*pipe_, request);
    std::vector<RPCSpeakResponse> responses;
    for (;;) {
      responses.push_back(recvObject<RPCSpeakResponse>(pipe_, kHangLimitMs));
      const RPCSpeakResponse& r = responses.back();
      if (r.last != 0 || r.type != kResponseAudio) break;
    }
    return responses;
  }

  // Closing the pipe is what tells the worker to end; its exit is then polled every 10 ms. Returns
  // the exit code, or 128 plus the signal number, so a SIGKILL (9) gives 137. After the time limit
  // it returns -1 and leaves child_ set, so that TearDown kills the worker.
  int stopWorker() {
    pipe_.reset();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kHangLimitMs);
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        // The process has been reaped and its id may be reused, so TearDown must not signal it.
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  fs::path root_, voicePath_;
  std::string baseName_;
  int requestId_ = 0;
  pid_t child_ = -1;
  std::shared_ptr<winipc::NamedPipe> pipe_;
  std::shared_ptr<winipc::NamedSharedMemory> shm_;
};

}  // namespace

TEST_F(VoiceE2E, EngineApiSpeaksTheVoiceInOnePieceAsAStreamAndStops) {
  // English phonemes come from liblexon over the fixture resources folder.
  const std::string resources = binDir() + "/resources.dat";
  cTalvexInitOptions init{0, resources.c_str()};
  // Capturing starts before the engine does, so the lines written while the voice loads are in the
  // log checked at the end.
  testing::internal::CaptureStderr();
  ASSERT_EQ(cTalvex_InitializeEx(&init), 1);
  cTalvexEngineImpl* engine = nullptr;
  cTalvex_CreateEngine(&engine);
  ASSERT_NE(engine, nullptr);
  cTalvexModelImpl* model = nullptr;
  ASSERT_EQ(cTalvex_CreateModelFromPath(&model, voicePath_.c_str(), "lvx-voice"), 1);
  EXPECT_STREQ(cTalvex_GetVoiceLang(model), "en_us");

  // One phoneme string: four words, eight frames.
  cTalvexGeneratedAudio audio{};
  // Spaces separate the words, so this is four words of two frames each, or 8 x 60 = 480 samples
  // from the module, with values from 1000 to 8000.
  ASSERT_EQ(cTalvex_SynthesizePhonemesToBuffer(engine, model, "h e l o", nullptr, &audio), 1);
  EXPECT_EQ(audio.sampleRate, 22050);
  ASSERT_GT(audio.sampleCount, 0);
  // The samples are copied because the buffer is given back on the next line.
  std::vector<int16_t> batch(audio.samples, audio.samples + audio.sampleCount);
  cTalvex_FreeGeneratedAudio(&audio);
  for (int frame = 1; frame <= 8; ++frame)
    EXPECT_NE(std::find(batch.begin(), batch.end(), static_cast<int16_t>(1000 * frame)), batch.end()) << frame;

  // Text as a stream of parts, the last one marked.
  Collected streamed;
  ASSERT_EQ(cTalvex_SynthesizeTextToCallback(engine, model, "Hello world.", nullptr, collect, &streamed), 1);
  EXPECT_EQ(streamed.lastRecords, 1);
  EXPECT_GT(streamed.samples.size(), 0u);

  // A stop request ends the call with one empty last record.
  cTalvexSynthesizeOptions stopping;
  // Fills in the whole struct, so the callback has to be set after it.
  cTalvex_CreateSynthesizeOptions(&stopping);
  stopping.isStopRequested = alwaysStop;
  Collected stopped;
  cTalvex_SynthesizeTextToCallback(engine, model, "Hello world.", &stopping, collect, &stopped);
  EXPECT_TRUE(stopped.samples.empty());

  cTalvex_FreeModel(model);
  cTalvex_FreeEngine(engine);
  cTalvex_Finalize();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[LVX_RUN] ptv: "), std::string::npos) << log;
  // The voice has no version entry, and the log still gives version 3.
  EXPECT_NE(log.find("[LVX_RUN] version: 3\n[LVX_RUN] lang: en_us\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("[LVX_RUN] internal error"), std::string::npos) << log;
}

TEST_F(VoiceE2E, VoxhostSpeaksTheVoiceWithWordTimings) {
  startWorker();
  // The worker opens libLumivox, and the tensor runtime with it, only for a
  // voice of this family.
  const std::string mapsPath = "/proc/" + std::to_string(child_) + "/maps";
  const std::string mapsBefore = readFile(mapsPath);
  // An empty read would let the two absence checks below pass without proving anything.
  ASSERT_FALSE(mapsBefore.empty());
  EXPECT_EQ(mapsBefore.find("libtorch"), std::string::npos);
  EXPECT_EQ(mapsBefore.find("libLumivox.so"), std::string::npos);
  const std::u16string text = u"Hello world. How are you?";
  // The second round speaks with the libraries already loaded and must give the same words.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto responses = speak("lvx-voice", text);
    ASSERT_FALSE(responses.empty());
    size_t audioBytes = 0;
    std::vector<std::u16string> words;
    for (size_t i = 0; i < responses.size(); ++i) {
      const RPCSpeakResponse& r = responses[i];
      ASSERT_EQ(r.type, kResponseAudio);
      EXPECT_EQ(r.last, i + 1 == responses.size() ? 1 : 0);
      audioBytes += r.audio.size();
      for (const auto& t : r.timings) {
        ASSERT_GE(t.textStart, 0);
        // textEnd is the index of the word's last character, not one past it, hence the + 1 below:
        // "world." runs from 6 to 11 and is cut out as 6 characters from 6.
        ASSERT_LT(static_cast<size_t>(t.textEnd), text.size());
        words.push_back(text.substr(t.textStart, t.textEnd - t.textStart + 1));
      }
    }
    EXPECT_GT(audioBytes, 0u);
    // Samples are 16 bits wide, so an odd number of bytes would mean a sample was cut.
    EXPECT_EQ(audioBytes % 2, 0u);
    EXPECT_EQ(words, (std::vector<std::u16string>{u"Hello", u"world.", u"How", u"are", u"you?"}));
  }
  const std::string mapsAfter = readFile(mapsPath);
  // The maps file lists resolved paths, so links in the folder's path are resolved before the
  // search.
  EXPECT_NE(mapsAfter.find(fs::canonical(binDir() + "/libLumivox.so").string()), std::string::npos);
  EXPECT_NE(mapsAfter.find("libtorch"), std::string::npos);
  // The log is read after the worker's exit, when nothing more can be written to it.
  EXPECT_EQ(stopWorker(), 0);
  const std::string log = readFile(root_ / "worker.log");
  EXPECT_NE(log.find("[LVX_RUN] ptv: "), std::string::npos) << log;
  EXPECT_NE(log.find("[LVX_RUN] lang: en_us"), std::string::npos) << log;
  EXPECT_EQ(log.find("[LVX_RUN] internal error"), std::string::npos) << log;
}
