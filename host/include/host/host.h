#pragma once
// voxhost's spine: start-up, the request loop, the response writer, the stop
// callback and the per-user cache folders. Everything here runs on voxhost's
// main thread, one request at a time.
//
//   auto pipe = winipc::NamedPipe::connectToServer(base + "-pipe");
//   auto shm  = winipc::NamedSharedMemory::open(base + "-shm", kSharedBlockBytes);
//   initHost();
//   runRequestLoop(pipe, static_cast<RPCSpeakRequestShm*>(shm->getBuffer()));
//   engine_Finalize();
#include <functional>
#include <memory>
#include <string>

#include "ipc/RPC.h"
#include "winipc.h"


// What processRequest and the back ends call once per response.
using SendResponseFunction = std::function<void(RPCSpeakResponse)>;

// Reads the user settings, starts the back ends (engine_Initialize) and loads
// the voice catalogue into installedVoices. A catalogue that cannot be read
// is logged and leaves the catalogue empty. Other failures are raised.
void initHost();

// Serialises one response and writes it as one frame (pieces of 16384 bytes).
// Failures of the pipe are raised (winipc::NamedPipeAccessException).
void sendResponse(winipc::NamedPipe& pipe, RPCSpeakResponse response);

// Stop callback for TTSSynthOptions; context is the RPCSpeakRequestShm.
bool readStopFlag(void* context);

// <roaming>/Talvex/Cache and <roaming>/Talvex/Cache2, created with their
// parents; UTF-16. Failure to create: the file-system error is raised.
std::u16string prepareAndGetCacheDir();
std::u16string prepareAndGetCacheDir2();

// Serves requests until an exception ends the loop; logs that exception
// ("StreamClosedException exception:", "NamedPipeAccessException exception:"
// or "Unknown exception:") and returns. Never throws.
void runRequestLoop(std::shared_ptr<winipc::NamedPipe>& pipe, RPCSpeakRequestShm* stopBlock);
