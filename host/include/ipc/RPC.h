#pragma once
// Records of the worker channel between libvoxbridge and voxhost. Both sides
// build them from this header; Serialize lists the wire order once for
// reading (Archive) and writing (ArchiveWriter).
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "ipc/Archive.h"

// One word's position in the request text and in the audio of one response.
struct RPCTimingEntry {
  int32_t textStart = 0;    // UTF-16 index of the word's first unit
  int32_t textEnd = 0;      // UTF-16 index of its last unit (inclusive)
  int32_t sampleStart = 0;  // first sample, as the back end reports it
  int32_t sampleEnd = 0;    // last sample

  template <class Ar>
  void Serialize(Ar& ar) {
    ar & textStart & textEnd & sampleStart & sampleEnd;
  }
};

// Bridge -> voxhost, one per text part.
struct RPCSpeakRequest {
  int32_t clientProcessId = 0;  // the bridge's pid (log tags only)
  int32_t requestId = 0;        // the handler's speak-call number (log tags only)
  std::string voiceId;
  std::string reservedString1;
  std::u16string text;          // UTF-16
  std::string detectedLang;     // "en", "ru", "ar", "he" or empty
  float reservedFloat1 = 1.0f;
  float reservedFloat2 = 1.0f;
  float speed = 1.0f;           // speaking-rate factor, 1.0 = normal
  float volume = 1.0f;          // volume factor, 1.0 = unchanged
  std::string reservedString2;
  std::string reservedString3;
  uint64_t reservedU64 = 0;

  template <class Ar>
  void Serialize(Ar& ar) {
    ar & clientProcessId & requestId & voiceId & reservedString1 & text & detectedLang &
        reservedFloat1 & reservedFloat2 & speed & volume & reservedString2 & reservedString3 &
        reservedU64;
  }
};

// RPCSpeakResponse::type values.
constexpr uint8_t kResponseAudio = 0;          // an audio part
constexpr uint8_t kResponseNotHandled = 1;     // the request could not be dispatched
constexpr uint8_t kResponseHandledError = 2;   // e.g. the voice is not in the catalogue

// RPCSpeakResponse::last of the final part of a request.
constexpr uint8_t kLastPart = 1;

// voxhost -> bridge, one or more per request; a request ends with an audio
// part whose `last` is non-zero, or with one response of type 1 or 2.
struct RPCSpeakResponse {
  uint8_t type = kResponseAudio;
  std::string audio;                   // 16-bit signed LE mono PCM, 22050 Hz
  std::vector<RPCTimingEntry> timings;
  uint8_t last = 0;
  // Set on the final part (`last` 1) whose audio the request's audio limit
  // (TALVEX_MAX_AUDIO_SECONDS) cut: the rest of the request's text went
  // unspoken. One byte after `last`, sent only when set, so a receiver that
  // reads the four fields alone sees a plain final part.
  bool cutByLimit = false;

  template <class Ar>
  void Serialize(Ar& ar) {
    ar & type & audio & timings & last & TrailingFlag{cutByLimit};
  }
};

// The 100-byte shared block of one worker. The bridge writes byte 0; voxhost
// only reads it, one byte at a time, without locks.
struct RPCSpeakRequestShm {
  volatile uint8_t stopRequested;  // non-zero: stop the request being synthesised
  uint8_t unused[99];
};
static_assert(sizeof(RPCSpeakRequestShm) == 100, "the shared block is 100 bytes");
constexpr uint64_t kSharedBlockBytes = sizeof(RPCSpeakRequestShm);

// What processRequest hands to every back end.
struct TTSSynthOptions {
  static bool neverStop(void*) { return false; }
  // Polled by the back ends between units of work, with `context`.
  bool (*isStopRequested)(void* context) = &neverStop;
  void* context = nullptr;
  int32_t useDenoiser = 0;  // non-zero: the engine's own voices denoise
};

// The peer closed the pipe (a read returned 0 bytes).
class StreamClosedException : public std::exception {
 public:
  const char* what() const noexcept override { return "stream closed"; }
};

// Payload of one record (no frame length).
template <class T>
std::string serializeRecord(const T& record) {
  std::string out;
  StringSink sink{out};
  ArchiveWriter<StringSink> ar(sink);
  const_cast<T&>(record).Serialize(ar);  // writing does not modify the record
  return out;
}

// Reads one record from a payload; bytes after its last field are ignored.
// Short payload: std::runtime_error "malformed data".
template <class T>
void deserializeRecord(const std::string& payload, T& record) {
  PayloadViewStream in(payload.data(), payload.size());
  Archive<PayloadViewStream> ar(in);
  record.Serialize(ar);
}
