#include "Handler.h"

#include <sys/random.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Log.h"
#include "StringUtils.h"
#include "bridge_globals.h"
#include "ipc/Frame.h"
#include "ipc/RPC.h"
#include "language_detector.h"
#include "markup_filter.h"
#include "splitter.h"
#include "utils.h"

using voxbridge::globals;
using voxbridge::LogTag;

namespace {

constexpr int kPipeOutBufferBytes = 0x20000;   // bridge to worker
constexpr int kPipeInBufferBytes = 0x500000;   // worker to bridge
constexpr size_t kReadPieceBytes = kPipePieceBytes;
constexpr int kSplitLimitUnits = 200;
constexpr int kMaxOutstandingParts = 3;
constexpr uint32_t kPollMs = 10;
constexpr uint16_t kWordBoundaryEvent = 5;

const char* const kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The worker has to be given up: it ended, broke the channel, sent something
// that cannot be read, or stayed silent past its limit.
struct WorkerFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Late answers of an earlier call did not come within their limit.
struct DrainTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int64_t wallClockMs() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

template <class Duration>
int64_t wholeMs(Duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Fills buffer with the system's random bytes: names nobody can guess and
// take before us. Asked afresh for every name (no pool a forked process
// would share).
void randomBytes(uint8_t* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(buffer + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("no random bytes for the channel name");
        got += static_cast<size_t>(n);
    }
}

std::string makeBaseName(int32_t handlerId) {
    std::string name = "voxbridge-" + std::to_string(getpid()) + "-" + std::to_string(handlerId) + "-";
    uint8_t bytes[32];
    size_t used = sizeof bytes;
    for (int i = 0; i < 6; ++i) {
        uint8_t r;
        do {
            if (used == sizeof bytes) {
                randomBytes(bytes, sizeof bytes);
                used = 0;
            }
            r = bytes[used++];
        } while (r >= 248);  // 248 = 4 x 62: keeps the 62 characters equally likely
        name += kAlphabet[r % 62];
    }
    return name;
}

// Attempts at a free pair of names before the start fails.
constexpr int kNameAttempts = 8;

// The worker's own log file beside ours: <stem>-worker-<id><extension>.
std::string workerLogPath(const std::string& logPath, int32_t handlerId) {
    const std::filesystem::path path(logPath);
    const std::string name =
        path.stem().string() + "-worker-" + std::to_string(handlerId) + path.extension().string();
    return (path.parent_path() / name).string();
}

// Base64 of the path's UTF-16 units in little-endian byte order.
std::string encodeLogPathArgument(const std::string& path) {
    const std::u16string units = StringUtils::stringUTF8_to_wstring(path);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return utils::encode64(bytes);
}

// Position in the speak text of each UTF-16 unit of a part's text. A part's
// text is the speak text from the part's start on, less the line breaks its
// sentence's closing run held.
std::vector<size_t> partUnitPositions(const std::u16string& text, const splitter::SplitEntryW& part) {
    std::vector<size_t> at;
    at.reserve(part.text.size());
    size_t j = static_cast<size_t>(std::min<uint64_t>(part.start, text.size()));
    for (char16_t unit : part.text) {
        while (j < text.size() && text[j] != unit && (text[j] == u'\r' || text[j] == u'\n')) ++j;
        at.push_back(j);
        if (j < text.size()) ++j;
    }
    return at;
}

}  // namespace

Handler::Handler(int32_t handlerId) : id(handlerId) {}

Handler::~Handler() {
    finalizeWorker();
}

// ---------------------------------------------------------------------------
// Worker process

void Handler::initializeWorker() {
    if (workerStarted) return;
    const voxbridge::BridgeGlobals& g = globals();

    // Names of speaking processes that were killed before their worker took
    // them would otherwise stay for good.
    const int leftovers = winipc::removeLeftoverNames("voxbridge-");
    if (leftovers > 0) talvex::logLine(LogTag(id), "removed %d leftover channel names", leftovers);

    std::string baseName;
    try {
        // Release the previous channel first, so its names are gone before new ones appear.
        stopBlock = nullptr;
        sharedMemory.reset();
        pipe.reset();
        // A name someone holds already (a clash, or a name taken on purpose)
        // is never used: a fresh random name is tried instead.
        for (int attempt = 1;; ++attempt) {
            baseName = makeBaseName(id);
            const std::string pipeName = baseName + "-pipe";
            const std::string shmName = baseName + "-shm";
            talvex::logLine(LogTag(id), "creating pipe with name: %s", pipeName.c_str());
            try {
                pipe = winipc::NamedPipe::createServer(pipeName, kPipeOutBufferBytes, kPipeInBufferBytes);
                sharedMemory = winipc::NamedSharedMemory::create(shmName, kSharedBlockBytes);
                break;
            } catch (const winipc::WindowsException&) {
                pipe.reset();
                if (attempt >= kNameAttempts) throw;
            }
        }
        stopBlock = static_cast<RPCSpeakRequestShm*>(sharedMemory->getBuffer());

        if (g.exePath.empty()) throw std::runtime_error("no voxhost executable (not found at initialisation)");
        voxbridge::SpawnOptions options;
        options.program = g.exePath;
        options.workingDir = g.parentDir;
        options.args.push_back(baseName);
        // The worker must look for the pipe in the very folder we chose.
        options.environment.push_back("TALVEX_IPC_DIR=" + winipc::runtimeDir());
        // The worker's OpenMP threads sleep while they wait (it would restart
        // itself to get this otherwise).
        options.environment.push_back("OMP_WAIT_POLICY=passive");
        options.environment.push_back("GOMP_SPINCOUNT=0");
        if (g.logFile == u"console") {
            options.shareConsole = true;
        } else if (!g.logFile.empty()) {
            const std::string logPath = StringUtils::wstring_to_stringUTF8(g.logFile);
            options.args.push_back(encodeLogPathArgument(workerLogPath(logPath, id)));
        }
        worker.start(options);

        pendingParts = 0;
        inbox_.clear();
        waitForWorkerConnection();
    } catch (...) {
        worker.terminate();
        stopBlock = nullptr;
        sharedMemory.reset();
        pipe.reset();
        throw;
    }
    workerStarted = true;
}

void Handler::waitForWorkerConnection() {
    const uint32_t limitMs = globals().settings.connectTimeoutMs;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        try {
            pipe->waitForClient(kPollMs * 10);
            lastHeard_ = Clock::now();
            return;
        } catch (const winipc::NamedPipeConnectException&) {
            // Not yet connected: a worker that has ended will never connect.
            if (!worker.running()) {
                throw WorkerFailure("worker ended before connecting (exit code " +
                                    std::to_string(worker.exitCode()) + ")");
            }
            if (Clock::now() >= deadline) {
                throw WorkerFailure("worker did not connect within " + std::to_string(limitMs) + " ms");
            }
        }
    }
}

void Handler::finalizeWorker() noexcept {
    if (!workerStarted) return;
    worker.terminate();
    workerStarted = false;
    // The channel is released now rather than at the next start: its
    // descriptors and names serve no one once the worker is gone.
    stopBlock = nullptr;
    sharedMemory.reset();
    pipe.reset();
    inbox_.clear();
}

// ---------------------------------------------------------------------------
// Channel

void Handler::setStopRequested(uint8_t value) {
    if (stopBlock) stopBlock->stopRequested = value;
}

uint8_t Handler::stopRequested() const {
    return stopBlock ? stopBlock->stopRequested : 0;
}

void Handler::sendPart(const char* tag, int32_t requestId, const std::string& voiceId,
                       const splitter::SplitEntryW& part, const std::string& language, float rate, float volume) {
    talvex::logLine(tag, "Sending part: [%d bytes] %s", static_cast<int>(part.text.size()),
                    StringUtils::wstring_to_stringUTF8(part.text).c_str());
    RPCSpeakRequest request;
    request.clientProcessId = static_cast<int32_t>(getpid());
    request.requestId = requestId;
    request.voiceId = voiceId;
    request.text = part.text;
    request.detectedLang = language;
    request.reservedFloat1 = 1.0f;
    request.reservedFloat2 = 1.0f;
    request.speed = rate;
    request.volume = volume;
    request.reservedU64 = 0;

    sendObject(*pipe, request);
    lastHeard_ = Clock::now();
}

bool Handler::receiveResponse(RPCSpeakResponse& response, uint32_t waitMs) {
    for (;;) {
        if (inbox_.size() >= 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(inbox_.data());
            const uint32_t length = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                    (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
            if (length > kMaxFrameBytes) throw WorkerFailure("malformed data");
            if (inbox_.size() - 4 >= length) {
                const std::string payload = inbox_.substr(4, length);
                inbox_.erase(0, 4 + static_cast<size_t>(length));
                response = RPCSpeakResponse();
                deserializeRecord(payload, response);  // "malformed data" on a cut record
                return true;
            }
        }
        char piece[kReadPieceBytes];
        int received = 0;
        try {
            queueReceive(pipe, piece, static_cast<int>(sizeof piece), received, waitMs);
        } catch (const winipc::NamedPipeTimeoutException&) {
            return false;
        }
        inbox_.append(piece, static_cast<size_t>(received));
        lastHeard_ = Clock::now();
    }
}

void Handler::drainOldAnswers(const char* tag) {
    talvex::logLine(tag, "Waiting for %d old request(s)...", pendingParts);
    const uint32_t limitMs = globals().settings.drainTimeoutMs;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    while (pendingParts > 0) {
        RPCSpeakResponse response;
        if (!receiveResponse(response, kPollMs)) {
            if (Clock::now() >= deadline) {
                throw DrainTimeout("old requests not answered within " + std::to_string(limitMs) + " ms");
            }
            continue;
        }
        // A request ends with its last audio answer or with its one
        // not-handled or error answer.
        if (response.last != 0 || response.type != 0) --pendingParts;
    }
    talvex::logLine(tag, "Old requests done");
    setStopRequested(0);
}

// ---------------------------------------------------------------------------
// Speak loop

int32_t Handler::speak(const char* voiceIdArg, const char16_t* text, int32_t textOffset, float rate, float volume,
                       const SAPI_SpeakCallbacks* cb) {
    const int32_t requestId = ++requestCounter;
    const LogTag tag(id, requestId);
    if (text == nullptr) {
        talvex::logLine(tag, "Invalid request, text is NULL");
        return 0;
    }
    if (cb == nullptr || cb->writeAudio == nullptr || cb->addEvent == nullptr || cb->isAborted == nullptr) {
        talvex::logLine(tag, "Invalid request, callbacks are NULL");
        return 0;
    }

    auto failWorker = [&](const char* reason) -> int32_t {
        talvex::logLine(tag, "Worker failed");
        if (reason && *reason) talvex::logLine(tag, "Worker failure: %s", reason);
        voxbridge::notifyUser(tag, "Voice engine has stopped.", "Talvex");
        finalizeWorker();
        return 1;
    };

    try {
        try {
            initializeWorker();
        } catch (const std::exception& e) {
            return failWorker(e.what());
        }

        const std::string voiceId = voiceIdArg ? voiceIdArg : "";
        const std::u16string original(text);
        const std::string utf8 = StringUtils::wstring_to_stringUTF8(original);
        talvex::logLine(tag, "Speak request (voice %s, rate: %.1f): %s...", voiceId.c_str(),
                        static_cast<double>(rate), utf8.c_str());
        talvex::logLine(tag, "Text hex (u8) [%d bytes]: %s", static_cast<int>(utf8.size()),
                        StringUtils::forConsole(StringUtils::str2hex(utf8)).c_str());

        const std::u16string filtered = voxbridge::filterMarkup(original);
        talvex::logLine(tag, "Speak request filtered: %s", StringUtils::wstring_to_stringUTF8(filtered).c_str());
        const std::string language = language_detector::detectLanguage(filtered);
        talvex::logLine(tag, "Language detected: %s", language.c_str());

        const Clock::time_point startTime = Clock::now();
        const std::vector<splitter::SplitEntryW> parts = splitter::split(filtered, kSplitLimitUnits);

        try {
            drainOldAnswers(tag);
        } catch (const DrainTimeout& e) {
            // The worker is still busy with work nobody waits for: replace it.
            talvex::logLine(tag, "%s; restarting worker", e.what());
            finalizeWorker();
            initializeWorker();
            setStopRequested(0);
        }

        int64_t playTimeMs = 0;
        uint64_t streamOffset = 0;  // bytes passed on to the application in this call
        const uint32_t replyLimitMs = globals().settings.replyTimeoutMs;
        size_t nextToSend = 0;
        bool handledError = false;
        bool cutReported = false;  // once per call, however many parts the limit cut

        // Once this call has asked the worker to stop, parts not yet sent are
        // never sent: only the answers to parts already queued are awaited.
        const auto stoppedBeforeSending = [&](size_t receiving) {
            return stopRequested() != 0 && receiving >= nextToSend;
        };
        for (size_t receiving = 0; receiving < parts.size() && !handledError && !stoppedBeforeSending(receiving);
             ++receiving) {
            while (nextToSend < parts.size() && pendingParts < kMaxOutstandingParts && stopRequested() == 0) {
                ++pendingParts;
                sendPart(tag, requestId, voiceId, parts[nextToSend], language, rate, volume);
                ++nextToSend;
            }
            const splitter::SplitEntryW& part = parts[receiving];
            const std::vector<size_t> unitAt = partUnitPositions(filtered, part);
            std::vector<RPCTimingEntry> timings;  // of every response of this part so far
            int64_t partPosition = 0;             // bytes of this part passed on so far
            int64_t stopTimeMs = 0;

            for (;;) {
                RPCSpeakResponse response;
                if (!receiveResponse(response, kPollMs)) {
                    if (stopRequested() == 0 && cb->isAborted(cb->context)) {
                        talvex::logLine(tag, "In-the-middle stop requested");
                        setStopRequested(1);
                        stopTimeMs = wallClockMs();
                    }
                    if (Clock::now() - lastHeard_ > std::chrono::milliseconds(replyLimitMs)) {
                        throw WorkerFailure("no answer within " + std::to_string(replyLimitMs) + " ms");
                    }
                    continue;
                }
                if (response.type == 2) {
                    talvex::logLine(tag, "Handled error");
                    // This part is answered; parts still queued in the worker
                    // are drained by the next call, and told to stop meanwhile.
                    --pendingParts;
                    if (pendingParts > 0) setStopRequested(1);
                    handledError = true;
                    break;
                }
                if (response.type != 0) {
                    talvex::logLine(tag, "Unknown error");
                    --pendingParts;
                    if (pendingParts > 0) setStopRequested(1);
                    voxbridge::notifyUser(tag, "Unknown error has occurred.", "Talvex");
                    return 1;
                }

                talvex::logLine(tag, "Speak request part finished, final: %d, bytes: %d, timings: %d",
                                static_cast<int>(response.last), static_cast<int>(response.audio.size()),
                                static_cast<int>(response.timings.size()));
                if (stopTimeMs != 0 && stopRequested() != 0) {
                    talvex::logLine(tag, "In-the-middle stop finished in %d ms",
                                    static_cast<int>(wallClockMs() - stopTimeMs));
                }
                if (stopRequested() == 0) {
                    timings.insert(timings.end(), response.timings.begin(), response.timings.end());
                    const std::string& audio = response.audio;
                    int32_t lastWriteResult = 0;
                    if (timings.empty()) {
                        const Clock::time_point before = Clock::now();
                        lastWriteResult = cb->writeAudio(audio.data(), static_cast<uint32_t>(audio.size()),
                                                         cb->context);
                        playTimeMs += wholeMs(Clock::now() - before);
                        // Mend: these bytes are part of the part's audio and of
                        // the call's output too. Counted here as on the word
                        // path, word timings that arrive later in the part
                        // (sample indices from the part's start) still meet
                        // their audio instead of being skipped with it, and
                        // event offsets stay byte offsets of this call's output
                        // after an untimed part.
                        partPosition += static_cast<int64_t>(audio.size());
                        streamOffset += static_cast<uint64_t>(audio.size());
                    } else {
                        int64_t consumed = 0;
                        const int64_t audioBytes = static_cast<int64_t>(audio.size());
                        for (const RPCTimingEntry& e : timings) {
                            const int64_t byteStart = 2 * static_cast<int64_t>(e.sampleStart);
                            const int64_t byteEnd = 2 * static_cast<int64_t>(e.sampleEnd);
                            talvex::logLine(tag, "sentencePositionInSamples %2lld, byte start %2lld, byte end %2lld",
                                            static_cast<long long>(partPosition), static_cast<long long>(byteStart),
                                            static_cast<long long>(byteEnd));
                            if (!(byteStart <= partPosition + 2 && byteEnd > partPosition)) continue;
                            const int64_t wordBytes = 2 * (static_cast<int64_t>(e.sampleEnd) - partPosition / 2) + 2;
                            const int64_t length = std::max<int64_t>(0, std::min(wordBytes, audioBytes - consumed));

                            // The worker's positions count units of the part's
                            // text; the event names the word as the text has it.
                            int64_t wordStart = static_cast<int64_t>(e.textStart) + static_cast<int64_t>(part.start);
                            int64_t wordLength = static_cast<int64_t>(e.textEnd) - e.textStart + 1;
                            bool timed = true;
                            if (e.textStart >= 0 && e.textEnd >= e.textStart &&
                                static_cast<size_t>(e.textEnd) < unitAt.size()) {
                                size_t first = unitAt[static_cast<size_t>(e.textStart)];
                                size_t last = unitAt[static_cast<size_t>(e.textEnd)];
                                timed = splitter::placeWordAsWritten(filtered, first, last);
                                wordStart = static_cast<int64_t>(first);
                                wordLength = static_cast<int64_t>(last) - static_cast<int64_t>(first) + 1;
                            }
                            if (timed) {
                                SAPI_SpeakEvent event;
                                std::memset(&event, 0, sizeof event);
                                event.eventId = kWordBoundaryEvent;
                                event.paramType = 0;
                                event.audioOffset = streamOffset;
                                event.wParam = static_cast<uint32_t>(wordLength);
                                event.lParam = static_cast<uint32_t>(wordStart + textOffset);
                                talvex::logLine(tag, "Sending word event - off: %5lld, len: %5lld, l: %2d, w: %2d",
                                                static_cast<long long>(streamOffset), static_cast<long long>(length),
                                                static_cast<int>(event.lParam), static_cast<int>(event.wParam));
                                cb->addEvent(&event, cb->context);
                            }
                            lastWriteResult =
                                cb->writeAudio(audio.data() + consumed, static_cast<uint32_t>(length), cb->context);
                            consumed += length;
                            partPosition += length;
                            streamOffset += static_cast<uint64_t>(length);
                        }
                    }
                    if (lastWriteResult == 1) {
                        talvex::logLine(tag, "Sentence stop requested");
                        // The application refused audio because it is aborting.
                        // Answers can follow each other without a pause, so the
                        // abort is asked here too, not only when none is waiting.
                        if (stopRequested() == 0 && cb->isAborted(cb->context)) {
                            talvex::logLine(tag, "In-the-middle stop requested");
                            setStopRequested(1);
                            stopTimeMs = wallClockMs();
                        }
                    }
                }
                if (response.last != 0) {
                    // The worker cut this part's audio at its audio limit: the
                    // rest of the part is never spoken, and the caller is told,
                    // as of a worker that stopped. Later parts are still spoken.
                    if (response.cutByLimit && stopRequested() == 0 && !cutReported) {
                        talvex::logLine(tag, "Part cut by the worker's audio limit");
                        voxbridge::notifyUser(tag, "Audio limit reached; part of the text was not spoken.", "Talvex");
                        cutReported = true;
                    }
                    --pendingParts;
                    break;
                }
            }
        }

        const int64_t totalMs = wholeMs(Clock::now() - startTime);
        talvex::logLine(tag, "Speak request finished (synth time: %d ms, play time: %d ms, total time: %d ms)",
                        static_cast<int>(totalMs - playTimeMs), static_cast<int>(playTimeMs),
                        static_cast<int>(totalMs));
        return 0;
    } catch (const StreamClosedException& e) {
        return failWorker(e.what());
    } catch (const winipc::WindowsException& e) {
        return failWorker(e.what());
    } catch (const std::exception& e) {
        return failWorker(e.what());
    } catch (...) {
        return failWorker("unknown exception");
    }
}
