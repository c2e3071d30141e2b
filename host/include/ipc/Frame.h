#pragma once
// Frames on the worker pipe: a 32-bit payload length in machine byte order
// (little-endian), written with one 4-byte write and read with one 4-byte
// read, then the payload, moved in pieces of at most 16384 bytes.
//
//   sendObject(*pipe, request);                             // bridge
//   RPCSpeakResponse r = recvObject<RPCSpeakResponse>(pipe, 10);
//   std::string payload = receiveFrame(pipe, kInfiniteTimeout, kMidFrameTimeoutMs);  // voxhost
#include <cstdint>
#include <memory>
#include <string>

#include "ipc/RPC.h"
#include "winipc.h"

constexpr int kPipePieceBytes = 16384;
// Our own ceiling on an announced frame length: a longer one is
// "malformed data", never an allocation of that size.
constexpr uint32_t kMaxFrameBytes = 64u * 1024u * 1024u;
// Once a frame's length has arrived, each further piece must follow within
// this time; a peer that stalls mid-frame longer is treated as broken.
constexpr uint32_t kMidFrameTimeoutMs = 30000;

// One pipe read of at most `size` (<= 16384) bytes into `dst`; `received`
// gets the count. A read of 0 bytes (peer closed): StreamClosedException.
void queueReceive(std::shared_ptr<winipc::NamedPipe>& pipe, char* dst, int size, int& received,
                  uint32_t timeoutMs);

// Reads one whole frame and returns its payload. The length read waits
// `lengthTimeoutMs` (kInfiniteTimeout: until data or the peer's end); each
// payload piece waits at most `pieceTimeoutMs`.
// Errors: "not full packet" (short length), "malformed data" (length over
// kMaxFrameBytes), StreamClosedException, winipc exceptions.
std::string receiveFrame(std::shared_ptr<winipc::NamedPipe>& pipe, uint32_t lengthTimeoutMs,
                         uint32_t pieceTimeoutMs = kMidFrameTimeoutMs);

// Writes one frame: the length, then the payload in pieces of 16384 bytes.
// A payload over kMaxFrameBytes is refused (std::length_error) unsent.
void sendFrame(winipc::NamedPipe& pipe, const std::string& payload);

template <class T>
void sendObject(winipc::NamedPipe& pipe, const T& record) {
  sendFrame(pipe, serializeRecord(record));
}

// Receives one record; `timeoutMs` applies to the wait for its length.
template <class T>
T recvObject(std::shared_ptr<winipc::NamedPipe>& pipe, uint32_t timeoutMs) {
  T record{};
  deserializeRecord(receiveFrame(pipe, timeoutMs), record);
  return record;
}
