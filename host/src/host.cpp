// Start-up, the request loop and the response writer of voxhost.
#include "host/host.h"

#include <filesystem>
#include <stdexcept>

#include "Log.h"
#include "StringUtils.h"
#include "host/engine_backends.h"
#include "host/processRequest.h"
#include "host/voices.h"
#include "ipc/Frame.h"
#include "utils.h"

std::vector<voices::InstalledVoice> installedVoices;

namespace {

std::u16string prepareCacheDir(const char* leaf) {
  std::filesystem::path dir =
      std::filesystem::path(StringUtils::wstring_to_stringUTF8(utils::getRoamingAppDataDir())) /
      PRODUCT_NAME / leaf;
  std::filesystem::create_directories(dir);
  return StringUtils::stringUTF8_to_wstring(dir.string());
}

}  // namespace

std::u16string prepareAndGetCacheDir() { return prepareCacheDir("Cache"); }
std::u16string prepareAndGetCacheDir2() { return prepareCacheDir("Cache2"); }

void initHost() {
  const int cacheDays = utils::getConfigInt("general", "cache_days", 7);
  const bool useCache = utils::getConfigBool("general", "use_cache", true);
  const std::u16string engineCacheDir = prepareAndGetCacheDir2();
  engine_Initialize("resources.dat", engineCacheDir, useCache, cacheDays);

  // A broken catalogue must not take the worker down: it serves with an empty
  // catalogue (every request then finds no voice) and says why in the log.
  try {
    installedVoices = voices::getInstalledVoices();
  } catch (const std::exception& e) {
    installedVoices.clear();
    talvex::logLine("voxhost", "Voice catalogue not loaded, serving without voices: %s", e.what());
  }
  for (const auto& voice : installedVoices) {
    talvex::logLine("voxhost", "ID: %s", voice.Id.c_str());
  }
}

void sendResponse(winipc::NamedPipe& pipe, RPCSpeakResponse response) {
  sendObject(pipe, response);
}

bool readStopFlag(void* context) {
  if (context == nullptr) return false;
  return static_cast<const RPCSpeakRequestShm*>(context)->stopRequested != 0;
}

void runRequestLoop(std::shared_ptr<winipc::NamedPipe>& pipe, RPCSpeakRequestShm* stopBlock) {
  winipc::NamedPipe& pipeRef = *pipe;
  const SendResponseFunction send = [&pipeRef](RPCSpeakResponse response) {
    sendResponse(pipeRef, std::move(response));
  };
  try {
    for (;;) {
      RPCSpeakRequest request;
      // The wait for the next request has no time limit of its own: it ends
      // when a frame arrives or the bridge's process (and its socket) goes
      // away. A frame that stalls half-way is limited by kMidFrameTimeoutMs.
      const std::string payload = receiveFrame(pipe, winipc::kInfiniteTimeout, kMidFrameTimeoutMs);
      deserializeRecord(payload, request);
      processRequest(request, send, stopBlock);
    }
  } catch (const StreamClosedException& e) {
    talvex::logLine("voxhost", "StreamClosedException exception:\n%s", e.what());
  } catch (const winipc::NamedPipeAccessException& e) {
    talvex::logLine("voxhost", "NamedPipeAccessException exception:\n%s", e.what());
  } catch (const std::exception& e) {
    talvex::logLine("voxhost", "Unknown exception:\n%s", e.what());
  } catch (...) {
    talvex::logLine("voxhost", "Unknown exception:\n%s", "(not a std::exception)");
  }
}
