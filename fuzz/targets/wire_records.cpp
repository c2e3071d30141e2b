// Records of the worker channel: a request (what voxhost reads) and a
// response (what the bridge reads), from the same payload.
#include <cstdint>
#include <exception>

#include "fuzz_util.h"
#include "ipc/RPC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string payload = talvex_fuzz::bytes(data, size);
  try {
    RPCSpeakRequest request;
    deserializeRecord(payload, request);
    // What was read writes back to the bytes it came from.
    const std::string again = serializeRecord(request);
    if (payload.compare(0, again.size(), again) != 0) std::abort();
  } catch (const std::exception&) {
  }
  try {
    RPCSpeakResponse response;
    deserializeRecord(payload, response);
  } catch (const std::exception&) {
  }
  return 0;
}
