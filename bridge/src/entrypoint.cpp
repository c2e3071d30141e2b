// The sapi_ interface of libvoxbridge: library globals, start-up and the
// guarded entry points. No exception leaves this file.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Handler.h"
#include "Log.h"
#include "StringUtils.h"
#include "bridge_globals.h"
#include "utils.h"
#include "voxbridge.h"

#ifndef VOXBRIDGE_GIT_REVISION
#define VOXBRIDGE_GIT_REVISION "unknown"
#endif

extern "C" {
// Revision text of the build, printed at start-up.
const char voxbridge_GIT_REVISION[] = VOXBRIDGE_GIT_REVISION;
}

// The voice object reads the event field by field; the layout is interface.
static_assert(offsetof(SAPI_SpeakEvent, paramType) == 4 && offsetof(SAPI_SpeakEvent, reserved) == 8 &&
                  offsetof(SAPI_SpeakEvent, audioOffset) == 16 && offsetof(SAPI_SpeakEvent, wParam) == 24 &&
                  offsetof(SAPI_SpeakEvent, lParam) == 28 && sizeof(SAPI_SpeakEvent) == 32,
              "SAPI_SpeakEvent layout");
// The caller fills this struct and passes it to sapi_Speak by pointer, so padding or an added
// field would make both sides read different members.
static_assert(sizeof(SAPI_SpeakCallbacks) == 4 * sizeof(void*), "four pointer-sized fields");

namespace voxbridge {
namespace {

// Constant for the life of the library, because sapi_GetConfiguration hands out its address rather
// than a copy.
const SAPI_Configuration config = {
    u"{5E0C7A3B-9D41-4F6A-B2E8-1C7D3F9A0B64}",  // type library
    u"{A47F2C19-6B3E-4D85-9E1A-0F5B8C2D7E31}",  // voice object class
};

// Number of the last handler created. It is incremented before use, so the first handler gets 1,
// and being atomic it gives handlers created on different threads different numbers. A creation
// that fails still uses up its number.
std::atomic<int32_t> handlerId{0};

// The hook and its context pointer belong together: both are read and written under the lock, so a
// hook is never called with the context of another one.
struct Notifier {
    std::mutex lock;
    SAPI_NotifyFn notify = nullptr;
    void* user = nullptr;
};

Notifier& notifier() {
    static Notifier n;
    return n;
}

// Appends standard output and error to the file. A file that cannot be opened
// leaves both streams where they were, so the log lines are not lost.
bool redirectStandardStreams(const std::string& path) {
    // O_APPEND keeps what earlier runs wrote. The close-on-exec flag covers only this temporary
    // descriptor: dup2 does not copy it, so descriptors 1 and 2 stay open in a worker that shares
    // the console.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Text still buffered must go out to the old target before dup2 replaces it, or it would turn
    // up in the log file.
    fflush(stdout);
    fflush(stderr);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    return true;
}

// Anything the file system reports under the name counts as present;
// a status that cannot be read counts as missing.
bool existsAnyObject(const std::filesystem::path& path) {
    // symlink_status does not follow links, so a link whose target is gone, or a folder of that
    // name, also counts as present.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    return !ec && std::filesystem::exists(status);
}

uint32_t readTimeLimit(const char* key, uint32_t defaultMs) {
    // Zero and negative values fall back to the default, so a setting of 0 does not switch a limit
    // off.
    const int value = utils::getConfigInt("general", key, static_cast<int>(defaultMs));
    return value > 0 ? static_cast<uint32_t>(value) : defaultMs;
}

// Returns 0 once the worker executable is found and 1 if it is not; exceptions go up to
// sapi_Initialize. The log target is dealt with first so that the lines that follow already reach
// the chosen file.
int initialize(const char16_t* logTarget) {
    BridgeGlobals& g = globals();
    if (logTarget == nullptr) {
        // The caller has given the process its console already; on this
        // platform the standard streams are attached to it as they are.
        g.logFile = u"console";
    } else if (*logTarget == 0) {
        g.logFile.clear();
    } else {
        g.logFile = logTarget;
        const std::string path = StringUtils::wstring_to_stringUTF8(g.logFile);
        // Not fatal: start-up goes on with the streams as they were, and logFile keeps the
        // requested path.
        if (!redirectStandardStreams(path)) {
            talvex::logLine(kLibraryTag, "unable to open log file %s", path.c_str());
        }
    }

    talvex::logLine(kLibraryTag, "Git revision: %s", voxbridge_GIT_REVISION);
    talvex::logLine(kLibraryTag, "Initializing SAPI implementation...");
    talvex::logLine(kLibraryTag, sizeof(void*) == 4 ? "32bit version" : "64bit version");
    talvex::logLine(kLibraryTag, "LIBID_VoxComLibGuid   = %s", StringUtils::wstring_to_stringUTF8(config.libId).c_str());
    talvex::logLine(kLibraryTag, "CLSID_VoxComClassGuid = %s",
                    StringUtils::wstring_to_stringUTF8(config.classId).c_str());

    // Filled as a local copy and assigned in one go, so an exception while reading leaves the
    // earlier limits whole. The defaults are the member initialisers of BridgeSettings.
    BridgeSettings settings;
    settings.connectTimeoutMs = readTimeLimit("worker_connect_timeout_ms", settings.connectTimeoutMs);
    settings.replyTimeoutMs = readTimeLimit("worker_reply_timeout_ms", settings.replyTimeoutMs);
    settings.drainTimeoutMs = readTimeLimit("worker_drain_timeout_ms", settings.drainTimeoutMs);
    g.settings = settings;

    // Cleared before the search so that a repeated start-up that finds nothing does not leave the
    // earlier path behind; an empty exePath means not found.
    g.exePath.clear();
    g.parentDir.clear();
    std::filesystem::path found;
    const char* overridePath = std::getenv("TALVEX_VOXHOST_PATH");
    // A non-empty override is the only candidate: if nothing exists there, the search fails
    // instead of trying the current folder and its parent. An empty variable counts as unset.
    if (overridePath != nullptr && *overridePath != 0) {
        if (existsAnyObject(overridePath)) found = overridePath;
    } else if (existsAnyObject("voxhost")) {
        found = "voxhost";
    } else if (existsAnyObject("../voxhost")) {
        found = "../voxhost";
    }
    if (found.empty()) {
        talvex::logLine(kLibraryTag, "unable to find voxhost executable");
        return 1;
    }
    // Made absolute against the current folder, not normalised.
    const std::filesystem::path absolute = std::filesystem::absolute(found);
    // With /opt/app as current folder, a match on "../voxhost" gives exePath "/opt/app/../voxhost"
    // and parentDir "/opt/app/..". Later changes of the current folder do not affect either.
    g.exePath = absolute.string();
    g.parentDir = absolute.parent_path().string();
    talvex::logLine(kLibraryTag, "found exe: %s", g.exePath.c_str());
    talvex::logLine(kLibraryTag, "parent dir: %s", g.parentDir.c_str());
    return 0;
}

}  // namespace

BridgeGlobals& globals() {
    static BridgeGlobals g;
    return g;
}

void notifyUser(const char* tag, const char* text, const char* title) noexcept {
    try {
        talvex::logLine(tag, "Message box: %s: %s", title, text);
        SAPI_NotifyFn notify;
        void* user;
        {
            // Only the copying happens under the lock. The hook runs after it is released, so it
            // may call sapi_SetNotifier itself without a deadlock. In return, a hook being
            // replaced on another thread can still be called once with its old context.
            std::lock_guard<std::mutex> guard(notifier().lock);
            notify = notifier().notify;
            user = notifier().user;
        }
        if (notify) notify(text, title, user);
    } catch (...) {
        // A failing hook must not change how the speak call ends.
    }
}

LogTag::LogTag(int32_t handlerId) {
    snprintf(text, sizeof text, "libvoxbridge/%d", handlerId);
}

// The longest result is 13 characters of prefix, two numbers of up to 11 and a slash, 37 bytes
// with the NUL, so the 64-byte buffer never cuts it.
LogTag::LogTag(int32_t handlerId, int32_t requestId) {
    snprintf(text, sizeof text, "libvoxbridge/%d/%d", handlerId, requestId);
}

}  // namespace voxbridge

using namespace voxbridge;

extern "C" {

VOXBRIDGE_API int sapi_Initialize(const char16_t* logTarget) {
    try {
        return initialize(logTarget);
    } catch (const std::exception& e) {
        talvex::logLine(kLibraryTag, "initialisation failed: %s", e.what());
    } catch (...) {
        talvex::logLine(kLibraryTag, "initialisation failed");
    }
    return 1;
}

VOXBRIDGE_API const SAPI_Configuration* sapi_GetConfiguration(void) {
    try {
        talvex::logLine(kLibraryTag, "Returning SAPI configuration...");
    } catch (...) {
    }
    return &config;
}

// Reports failure only through *out, which is set to null before anything can throw.
VOXBRIDGE_API void sapi_NewHandler(Handler** out) {
    if (out == nullptr) return;
    *out = nullptr;
    try {
        const int32_t id = ++handlerId;
        *out = new Handler(id);
        talvex::logLine(LogTag(id), "New handler created");
    } catch (const std::exception& e) {
        talvex::logLine(kLibraryTag, "handler creation failed: %s", e.what());
    } catch (...) {
        talvex::logLine(kLibraryTag, "handler creation failed");
    }
}

VOXBRIDGE_API void sapi_FreeHandler(Handler* handler) {
    if (handler == nullptr) return;
    // Ending the worker and logging come first because both still need the handler. They have
    // their own try block so that an exception there does not skip the delete below.
    try {
        handler->finalizeWorker();
        talvex::logLine(LogTag(handler->id), "Handler freed");
    } catch (...) {
    }
    try {
        delete handler;
    } catch (...) {
    }
}

// Returns what Handler::speak returns, or 1 for a null handler or an exception. The handler is not
// freed on failure and stays the caller's to release.
VOXBRIDGE_API int32_t sapi_Speak(Handler* handler, const char* voiceId, const char16_t* text, int32_t textOffset,
                                 int32_t textLength, float rate, float volume,
                                 const SAPI_SpeakCallbacks* callbacks) {
    (void)textLength;  // the text's NUL decides its length
    if (handler == nullptr) {
        talvex::logLine(kLibraryTag, "Invalid request, handler is NULL");
        return 1;
    }
    try {
        return handler->speak(voiceId, text, textOffset, rate, volume, callbacks);
    } catch (const std::exception& e) {
        talvex::logLine(LogTag(handler->id), "speak failed: %s", e.what());
    } catch (...) {
        talvex::logLine(LogTag(handler->id), "speak failed");
    }
    return 1;
}

VOXBRIDGE_API void sapi_Finalize(void) {}

// A null notify removes the hook; notifyUser then only writes its log line.
VOXBRIDGE_API void sapi_SetNotifier(SAPI_NotifyFn notify, void* user) {
    try {
        std::lock_guard<std::mutex> guard(notifier().lock);
        notifier().notify = notify;
        notifier().user = user;
    } catch (...) {
    }
}

}  // extern "C"
