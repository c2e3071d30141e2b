// Frames on the worker pipe: the input is what the peer writes before it
// closes; the reader takes frames until the stream ends or fails.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "ipc/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned serial = 0;
  const std::string name = "talvex-fuzz-frames-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  try {
    auto server = winipc::NamedPipe::createServer(name, 1 << 20, 1 << 20);
    auto client = winipc::NamedPipe::connectToServer(name);
    server->waitForClient(1000);
    // Stays below the socket buffer, so the whole input is written before
    // anything is read.
    const int bytes = static_cast<int>(std::min<size_t>(size, 200000));
    if (bytes > 0) client->write(data, bytes);
    client.reset();
    for (int frame = 0; frame < 64; ++frame) {
      std::string payload = receiveFrame(server, 50, 50);
      RPCSpeakRequest request;
      deserializeRecord(payload, request);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
