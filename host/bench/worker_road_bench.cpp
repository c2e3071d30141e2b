// What the worker adds to synthesis: the whole road of one request through a
// running voxhost (request framed into the pipe, dispatch, engine, every
// audio part with its word timings framed back) against calling the engine
// API directly on the same text and the same synthetic voice (a small DNN
// runner voice archive). The text is 2,000 characters; the figure that matters is
// the worker's added time as a share of the audio's duration.
//
//   bench_worker_road [runs]      (default 7; medians are reported)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/dispatch/VoiceArchiveWriter.h"
#include "ipc/Frame.h"
#include "talvex_engine.h"
#include "utils.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string binDir() {
  if (const char* dir = std::getenv("TALVEX_BIN_DIR")) return dir;
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

// 2,000 characters of sentences, cut at a space and padded to the length.
std::string benchText() {
  const std::string sentence = "The quick brown fox jumps over the lazy dog near the river bank. ";
  std::string text;
  while (text.size() < 2000) text += sentence;
  text.resize(2000);
  text.back() = '.';
  return text;
}

std::string encodeLogPath(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return utils::encode64(bytes);
}

struct DirectResult {
  double ms = 0;
  int64_t samples = 0;
};

DirectResult speakDirect(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& text) {
  cTalvexSynthesizeOptions options;
  cTalvex_CreateSynthesizeOptions(&options);
  DirectResult result;
  const auto start = Clock::now();
  cTalvex_SynthesizeTextToCallback(engine, model, text.c_str(), &options,
                                   [&result](cTalvexGeneratedAudio* audio, bool) { result.samples += audio->sampleCount; });
  result.ms = msSince(start);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::signal(SIGPIPE, SIG_IGN);

  char tmpl[] = "/tmp/talvex-worker-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path root = tmpl;
  for (const char* d : {"ipc", "common/Talvex", "roaming", "voices"}) fs::create_directories(root / d);
  fs::permissions(root / "ipc", fs::perms::owner_all, fs::perm_options::replace);
  setenv("TALVEX_IPC_DIR", (root / "ipc").c_str(), 1);
  // English is read by liblexon over the fixture folder beside voxhost
  // (bin/resources.dat).
  setenv("TALVEX_COMMON_DIR", (root / "common").c_str(), 1);
  setenv("TALVEX_ROAMING_DIR", (root / "roaming").c_str(), 1);
  // Neither side may answer from an audio cache.
  std::ofstream(root / "roaming" / "Talvex.ini") << "[general]\nuse_cache=no\n";

  const fs::path archive = root / "voices" / "bench.zip";
  voicearchive::writeZip(archive, voicearchive::dnnVoice("bench-voice", "en-US"));
  std::ofstream(root / "common" / "Talvex" / "voice.json")
      << R"([{"Id":"bench-voice","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":")"
      << archive.string() << R"("}])";

  const std::string text = benchText();
  std::u16string text16(text.begin(), text.end());  // ASCII

  // Both sides log to a file: the worker to its log, this process here.
  std::fflush(stderr);
  const int logFd = ::open((root / "direct.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (logFd >= 0) {
    ::dup2(logFd, STDERR_FILENO);
    ::close(logFd);
  }

  // Direct: the engine API in this process.
  cTalvexInitOptions init;
  cTalvex_InitializeInitOptions(&init);
  const std::string resources = binDir() + "/resources.dat";
  init.resourcesPath = resources.c_str();
  cTalvex_InitializeEx(&init);
  cTalvexEngineImpl* engine = nullptr;
  cTalvex_CreateEngine(&engine);
  cTalvexModelImpl* model = nullptr;
  if (!cTalvex_CreateModelFromPath(&model, archive.c_str(), "bench-voice")) {
    std::fprintf(stderr, "model did not load\n");
    return 1;
  }
  std::vector<double> direct;
  int64_t directSamples = 0;
  speakDirect(engine, model, text);  // warm-up
  for (int i = 0; i < runs; ++i) {
    const DirectResult r = speakDirect(engine, model, text);
    direct.push_back(r.ms);
    directSamples = r.samples;
  }
  cTalvex_FreeModel(model);
  cTalvex_FreeEngine(engine);
  cTalvex_Finalize();

  // Worker road: this process plays the bridge.
  const std::string base = "voxbridge-bench-" + std::to_string(getpid());
  auto shm = winipc::NamedSharedMemory::create(base + "-shm", kSharedBlockBytes);
  auto pipe = winipc::NamedPipe::createServer(base + "-pipe", 131072, 5242880);
  std::string program = binDir() + "/voxhost";
  std::string baseArg = base;
  std::string logArg = encodeLogPath((root / "worker.log").string());
  std::vector<char*> args{program.data(), baseArg.data(), logArg.data(), nullptr};
  pid_t child = -1;
  // As the bridge starts it: in its own folder, where it finds resources.dat.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string folder = binDir();
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return 1;
  }
  if (!pipe->waitForClient(10000)) {
    std::fprintf(stderr, "voxhost did not connect\n");
    kill(child, SIGKILL);
    return 1;
  }
  std::vector<double> worker;
  int64_t workerSamples = 0;
  size_t parts = 0, timings = 0;
  for (int i = 0; i <= runs; ++i) {  // the first run loads the model
    RPCSpeakRequest request;
    request.clientProcessId = getpid();
    request.requestId = i + 1;
    request.voiceId = "bench-voice";
    request.text = text16;
    request.detectedLang = "en";
    const auto start = Clock::now();
    sendObject(*pipe, request);
    int64_t samples = 0;
    size_t n = 0, t = 0;
    for (;;) {
      RPCSpeakResponse response = recvObject<RPCSpeakResponse>(pipe, 30000);
      samples += static_cast<int64_t>(response.audio.size() / 2);
      ++n;
      t += response.timings.size();
      if (response.last || response.type != kResponseAudio) break;
    }
    const double ms = msSince(start);
    if (i == 0) continue;
    worker.push_back(ms);
    workerSamples = samples;
    parts = n;
    timings = t;
  }
  pipe.reset();
  int status = 0;
  waitpid(child, &status, 0);

  // Start-up: from spawning a new voxhost to its answer to a first request
  // (a voice it does not have, so the answer costs nothing itself).
  std::vector<double> startup;
  for (int i = 0; i < std::max(runs, 10); ++i) {
    const std::string startBase = base + "-start" + std::to_string(i);
    auto startShm = winipc::NamedSharedMemory::create(startBase + "-shm", kSharedBlockBytes);
    auto startPipe = winipc::NamedPipe::createServer(startBase + "-pipe", 131072, 5242880);
    std::string startArg = startBase;
    std::vector<char*> startArgs{program.data(), startArg.data(), logArg.data(), nullptr};
    const auto start = Clock::now();
    pid_t worker2 = -1;
    posix_spawn_file_actions_t inFolder;
    posix_spawn_file_actions_init(&inFolder);
    posix_spawn_file_actions_addchdir_np(&inFolder, folder.c_str());
    const int started = posix_spawn(&worker2, program.c_str(), &inFolder, nullptr, startArgs.data(), environ);
    posix_spawn_file_actions_destroy(&inFolder);
    if (started != 0) return 1;
    if (!startPipe->waitForClient(10000)) {
      kill(worker2, SIGKILL);
      return 1;
    }
    RPCSpeakRequest request;
    request.clientProcessId = getpid();
    request.requestId = 1;
    request.voiceId = "no-such-voice";
    request.text.assign(1, u'a');
    sendObject(*startPipe, request);
    recvObject<RPCSpeakResponse>(startPipe, 30000);
    startup.push_back(msSince(start));
    startPipe.reset();
    waitpid(worker2, &status, 0);
  }
  std::printf("voxhost from start to its first answer (median of %zu): %.2f ms\n", startup.size(), median(startup));

  const double audioMs = static_cast<double>(directSamples) * 1000.0 / 22050.0;
  const double directMs = median(direct), workerMs = median(worker);
  const double addedMs = workerMs - directMs;
  std::printf("text: %zu characters; audio: %.0f ms (%lld samples direct, %lld through the worker)\n", text.size(),
              audioMs, static_cast<long long>(directSamples), static_cast<long long>(workerSamples));
  std::printf("responses per request: %zu, word timings: %zu\n", parts, timings);
  std::printf("engine API direct (median of %d): %.2f ms\n", runs, directMs);
  std::printf("whole worker road (median of %d): %.2f ms\n", runs, workerMs);
  std::printf("worker adds: %.2f ms = %.3f%% of the audio's duration (limit 1%%)\n", addedMs,
              100.0 * addedMs / audioMs);
  std::error_code ec;
  fs::remove_all(root, ec);
  return addedMs / audioMs < 0.01 ? 0 : 2;
}
