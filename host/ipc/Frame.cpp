#include "ipc/Frame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

void queueReceive(std::shared_ptr<winipc::NamedPipe>& pipe, char* dst, int size, int& received,
                  uint32_t timeoutMs) {
  if (size > kPipePieceBytes) size = kPipePieceBytes;
  int n = pipe->read(dst, size, timeoutMs);
  if (n == 0) throw StreamClosedException();
  received = n;
}

std::string receiveFrame(std::shared_ptr<winipc::NamedPipe>& pipe, uint32_t lengthTimeoutMs,
                         uint32_t pieceTimeoutMs) {
  unsigned char lengthBytes[4];
  int received = 0;
  queueReceive(pipe, reinterpret_cast<char*>(lengthBytes), 4, received, lengthTimeoutMs);
  if (received != 4) throw std::runtime_error("not full packet");
  uint32_t length;
  std::memcpy(&length, lengthBytes, 4);  // machine byte order, as written
  if (length > kMaxFrameBytes) throw std::runtime_error("malformed data");

  // Frames up to 1 MiB (all real requests and responses) are sized at once;
  // a larger one grows by what arrives, so a peer that announces a large
  // frame and then stalls or leaves costs little more than it sent.
  constexpr uint32_t kSizedAtOnceBytes = 1u << 20;
  std::string payload;
  payload.resize(std::min(length, kSizedAtOnceBytes));
  size_t have = 0;
  while (have < length) {
    const size_t want = std::min<size_t>(length - have, kPipePieceBytes);
    if (payload.size() < have + want) payload.resize(std::min<size_t>(length, 2 * (have + want)));
    queueReceive(pipe, &payload[have], static_cast<int>(want), received, pieceTimeoutMs);
    have += static_cast<size_t>(received);
  }
  return payload;
}

void sendFrame(winipc::NamedPipe& pipe, const std::string& payload) {
  if (payload.size() > kMaxFrameBytes) throw std::length_error("frame too long");
  uint32_t length = static_cast<uint32_t>(payload.size());
  pipe.write(&length, 4);
  size_t written = 0;
  while (written < payload.size()) {
    int piece = static_cast<int>(std::min<size_t>(payload.size() - written, kPipePieceBytes));
    written += static_cast<size_t>(pipe.write(payload.data() + written, piece));
  }
}
