#pragma once
// One Handler per voice object: its voxhost worker, the worker's channel and
// the speak loop. A handler is used by one thread at a time (its voice
// object's speaking thread, then the thread that frees it).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "WorkerProcess.h"
#include "voxbridge.h"
#include "winipc.h"

struct RPCSpeakRequestShm;
struct RPCSpeakResponse;

namespace splitter {
struct SplitEntryW;
}

struct Handler {
    explicit Handler(int32_t handlerId);
    ~Handler();

    // Carries out one speak call; 0 normal end, 1 failed (see sapi_Speak).
    // Never throws.
    int32_t speak(const char* voiceId, const char16_t* text, int32_t textOffset, float rate, float volume,
                  const SAPI_SpeakCallbacks* callbacks);

    // Makes sure a worker runs and is connected. Throws on any failure; the
    // handler then has no worker (and no channel) and the next call retries.
    void initializeWorker();
    // Ends the worker if one runs, reaps it and releases its channel.
    // Never throws.
    void finalizeWorker() noexcept;

    bool workerStarted = false;
    std::shared_ptr<winipc::NamedPipe> pipe;
    std::shared_ptr<winipc::NamedSharedMemory> sharedMemory;
    RPCSpeakRequestShm* stopBlock = nullptr;  // mapped view of sharedMemory
    voxbridge::WorkerProcess worker;
    int32_t pendingParts = 0;  // parts sent whose last answer has not been read
    const int32_t id;
    std::atomic<int32_t> requestCounter{0};

 private:
    using Clock = std::chrono::steady_clock;

    void waitForWorkerConnection();
    void drainOldAnswers(const char* tag);
    void sendPart(const char* tag, int32_t requestId, const std::string& voiceId,
                  const splitter::SplitEntryW& part, const std::string& language, float rate, float volume);
    // One response, waiting at most waitMs for more bytes; false when the
    // wait ended before a whole message was there. A partly received message
    // stays in `inbox_`, so a time-out never desynchronises the stream.
    bool receiveResponse(RPCSpeakResponse& response, uint32_t waitMs);
    void setStopRequested(uint8_t value);
    uint8_t stopRequested() const;

    std::string inbox_;            // bytes from the worker not yet decoded
    Clock::time_point lastHeard_;  // last bytes from the worker (or last request sent)
};
