#pragma once
// Library-wide state of libvoxbridge: written by sapi_Initialize (once, while
// the voice object loads, before any handler exists) and only read afterwards.
#include <cstdint>
#include <string>

namespace voxbridge {

// Time limits of the worker channel, read once from Talvex.ini, section
// "general" (keys in brackets), and passed down from here.
struct BridgeSettings {
    uint32_t connectTimeoutMs = 30000;  // ["worker_connect_timeout_ms"] worker start until connected
    uint32_t replyTimeoutMs = 120000;   // ["worker_reply_timeout_ms"] silence of a busy worker
    uint32_t drainTimeoutMs = 30000;    // ["worker_drain_timeout_ms"] late answers of an earlier call
};

struct BridgeGlobals {
    std::u16string logFile;  // "console", empty, or the log file path
    std::string exePath;     // absolute path of the voxhost executable (UTF-8); empty: not found
    std::string parentDir;   // folder part of exePath; every worker starts in it
    BridgeSettings settings;
};

BridgeGlobals& globals();

// Where a desktop build shows a modal message box: one log line under `tag`,
// then the notifier hook if one is installed. Never throws.
void notifyUser(const char* tag, const char* text, const char* title) noexcept;

// "libvoxbridge/<handler>" or "libvoxbridge/<handler>/<request>" for log lines.
struct LogTag {
    char text[64];
    explicit LogTag(int32_t handlerId);
    LogTag(int32_t handlerId, int32_t requestId);
    operator const char*() const { return text; }
};

constexpr const char* kLibraryTag = "libvoxbridge";

}  // namespace voxbridge
