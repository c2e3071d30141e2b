// Scripted stand-in for voxhost in the bridge tests: it takes the same
// command line, connects to the same channel and answers requests as the
// environment tells it.
//
//   FAKE_WORKER_START   "normal" (default) | "never": never connect, sleep 60 s
//                       | "exit": end at once with status 3
//   FAKE_WORKER_SCRIPT  comma-separated actions, one per request received by
//                       this worker; the last one repeats (default "words"):
//     words      one timing entry per blank-separated word (word i: samples
//                i*1000 .. i*1000+999), audio in two responses (first half
//                with all timings, then the rest with last = 1)
//     silencefirst  500 samples of lead-in without timings (last = 0), then
//                the words as in "words" after them (word i: samples 500+i*1000
//                .. 500+i*1000+999) in one response with all timings, last = 1
//     plain      500 samples without timings, one response
//     cut        as plain, the response marked as cut by the audio limit
//     type1      one "not handled" response; type2: one "handled error" response
//     slow       wait 200 ms, then as plain
//     slowframe  as plain, the frame written in 7 pieces; after each but the
//                last, the next waits for a fresh byte of the gate, so the
//                bridge times out with part of the frame in hand; reports
//                "slowframe pieces <count> gated <pieces that waited for it>"
//     waitstop   100 samples (last = 0), then wait for the stop byte (up to
//                60 s, longer than any reply limit of the tests), report
//                "stop-seen <requestId>" or "stop-not-seen <requestId>", then
//                100 samples with last = 1
//     stopflag   report "stop-flag <stop byte> <requestId>" as the request
//                arrives, then as plain
//     die        end with status 0 right after reading the request
//     hang       never answer (sleep 60 s)
//     peek       wait until the gate says the application took at least as
//                many writes of audio as this worker had requests before this
//                one, report "queued <bytes waiting on the pipe>", then as plain
//     diepartial write half a frame, then end
//   FAKE_WORKER_REPORT  file the worker appends report lines to: "start <argument
//                       count> <arguments>", "cwd", "fds <open descriptors>",
//                       "frame <length> <payload hex>" and "request ..." per request
//   FAKE_WORKER_GATE    a FIFO the test writes one byte to at every abort check
//                       of the bridge: how many writes of audio the application
//                       has taken so far (Recorder::gateFd). A wait for it that
//                       ends without a byte is reported as "gate-timeout".
// Every sample of the answer to a request carries the request's requestId.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ipc/Frame.h"
#include "ipc/RPC.h"
#include "open_descriptors.h"
#include "winipc.h"

namespace {

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

void report(const std::string& line) {
    const std::string path = env("FAKE_WORKER_REPORT", "");
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::vector<std::string> splitActions(const std::string& script) {
    std::vector<std::string> actions;
    size_t start = 0;
    for (;;) {
        const size_t comma = script.find(',', start);
        actions.push_back(script.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return actions;
}

std::string samples(size_t count, int16_t value) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    return bytes;
}

std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Longest wait for the test's gate or the stop byte: only a fault (a bridge
// that never checks for an abort or never sets the stop byte) reaches it.
constexpr int kSignalLimitMs = 60000;

// The read end of FAKE_WORKER_GATE, opened on first use (so that a worker
// that needs none starts with its standard streams alone).
class Gate {
 public:
    // Drops the bytes written so far: what counts is a byte written after now.
    void discard() {
        unsigned char b;
        while (open() && ::read(fd_, &b, 1) == 1) {
        }
    }

    // The next byte, or -1 when none came within limitMs (or there is no gate).
    int next(int limitMs) {
        if (!open()) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            unsigned char b;
            if (::read(fd_, &b, 1) == 1) return b;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
    }

    // Waits for a byte of at least `writes`; false (reported) when none came.
    bool awaitWrites(int writes) {
        for (;;) {
            const int b = next(kSignalLimitMs);
            if (b < 0) {
                report("gate-timeout");
                return false;
            }
            if (b >= writes) return true;
        }
    }

 private:
    bool open() {
        if (fd_ == -2) {
            const std::string path = env("FAKE_WORKER_GATE", "");
            fd_ = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        return fd_ >= 0;
    }

    int fd_ = -2;  // -2: not opened yet; -1: no gate
};

std::string frame(const RPCSpeakResponse& response) {
    const std::string payload = serializeRecord(response);
    const uint32_t n = static_cast<uint32_t>(payload.size());
    std::string bytes = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                         static_cast<char>(n >> 24)};
    return bytes + payload;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Can't be ran directly\n");
        return 1;
    }
    const std::string base = argv[1];
    char cwd[4096] = {0};
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    report("start " + std::to_string(argc - 1) + " " + base + " " + (argc > 2 ? argv[2] : "-"));
    report("cwd " + std::string(cwd));
    report("fds " + std::to_string(bridge_test::countOpenDescriptors()));

    const std::string start = env("FAKE_WORKER_START", "normal");
    if (start == "exit") return 3;
    if (start == "never") {
        sleepMs(60000);
        return 0;
    }

    std::shared_ptr<winipc::NamedPipe> pipe;
    std::shared_ptr<winipc::NamedSharedMemory> shm;
    try {
        pipe = winipc::NamedPipe::connectToServer(base + "-pipe");
        shm = winipc::NamedSharedMemory::open(base + "-shm", kSharedBlockBytes);
    } catch (const std::exception& e) {
        report(std::string("connect-failed ") + e.what());
        return 2;
    }
    auto* block = static_cast<RPCSpeakRequestShm*>(shm->getBuffer());
    Gate gate;
    const std::vector<std::string> actions = splitActions(env("FAKE_WORKER_SCRIPT", "words"));

    for (size_t index = 0;; ++index) {
        RPCSpeakRequest request;
        try {
            const std::string payload = receiveFrame(pipe, winipc::kInfiniteTimeout);
            report("frame " + std::to_string(payload.size()) + " " + hex(payload));
            deserializeRecord(payload, request);
        } catch (const std::exception&) {
            return 0;  // the bridge closed the channel
        }
        const std::string action = actions[std::min(index, actions.size() - 1)];
        const int16_t marker = static_cast<int16_t>(request.requestId);
        char line[256];
        std::snprintf(line, sizeof line, "request %d %s %.2f %.2f %s %s", request.requestId,
                      request.detectedLang.empty() ? "-" : request.detectedLang.c_str(),
                      static_cast<double>(request.speed), static_cast<double>(request.volume),
                      request.voiceId.c_str(), action.c_str());
        report(std::string(line) + " |" + utf8(request.text) + "|");

        try {
            if (action == "die") return 0;
            if (action == "hang") {
                sleepMs(60000);
                return 0;
            }
            RPCSpeakResponse response;
            if (action == "type1" || action == "type2") {
                response.type = action == "type1" ? kResponseNotHandled : kResponseHandledError;
                sendObject(*pipe, response);
            } else if (action == "words" || action == "silencefirst") {
                const int32_t leadIn = action == "silencefirst" ? 500 : 0;  // samples before the words
                std::vector<RPCTimingEntry> timings;
                const std::u16string& text = request.text;
                size_t i = 0;
                int word = 0;
                while (i < text.size()) {
                    while (i < text.size() && text[i] == u' ') ++i;
                    if (i >= text.size()) break;
                    const size_t first = i;
                    while (i < text.size() && text[i] != u' ') ++i;
                    RPCTimingEntry e;
                    e.textStart = static_cast<int32_t>(first);
                    e.textEnd = static_cast<int32_t>(i - 1);
                    e.sampleStart = leadIn + word * 1000;
                    e.sampleEnd = leadIn + word * 1000 + 999;
                    timings.push_back(e);
                    ++word;
                }
                if (leadIn > 0) {
                    response.audio = samples(static_cast<size_t>(leadIn), marker);
                    sendObject(*pipe, response);
                    RPCSpeakResponse rest;
                    rest.audio = samples(static_cast<size_t>(word) * 1000, marker);
                    rest.timings = timings;
                    rest.last = 1;
                    sendObject(*pipe, rest);
                    continue;
                }
                const std::string audio = samples(static_cast<size_t>(word) * 1000, marker);
                const size_t half = (audio.size() / 4) * 2;  // whole samples
                response.audio = audio.substr(0, half);
                response.timings = timings;
                sendObject(*pipe, response);
                RPCSpeakResponse rest;
                rest.audio = audio.substr(half);
                rest.last = 1;
                sendObject(*pipe, rest);
            } else if (action == "cut") {
                response.audio = samples(500, marker);
                response.last = 1;
                response.cutByLimit = true;
                sendObject(*pipe, response);
            } else if (action == "plain" || action == "slow" || action == "peek" || action == "stopflag") {
                if (action == "slow") sleepMs(200);
                if (action == "peek") {
                    // The bridge checks for an abort only while it waits for
                    // an answer, after sending all it sends before that answer.
                    gate.awaitWrites(static_cast<int>(index));
                    report("queued " + std::to_string(pipe->availableBytes()));
                }
                if (action == "stopflag") {
                    report("stop-flag " + std::to_string(block->stopRequested) + " " +
                           std::to_string(request.requestId));
                }
                response.audio = samples(500, marker);
                response.last = 1;
                sendObject(*pipe, response);
            } else if (action == "slowframe") {
                response.audio = samples(500, marker);
                response.last = 1;
                const std::string bytes = frame(response);
                const size_t piece = bytes.size() / 7 + 1;
                int pieces = 0;
                int gated = 0;
                bool gateOpen = true;  // false after one wait in vain: the rest follow at once
                for (size_t at = 0; at < bytes.size(); at += piece) {
                    if (at > 0 && gateOpen) {
                        gateOpen = gate.next(kSignalLimitMs) >= 0;
                        if (gateOpen) ++gated;
                        else report("gate-timeout");
                    }
                    pipe->write(bytes.data() + at, static_cast<int>(std::min(piece, bytes.size() - at)));
                    ++pieces;
                    // A byte written before this piece may come from a
                    // time-out the piece did not follow.
                    gate.discard();
                }
                report("slowframe pieces " + std::to_string(pieces) + " gated " + std::to_string(gated));
            } else if (action == "waitstop") {
                response.audio = samples(100, marker);
                sendObject(*pipe, response);
                bool seen = false;
                for (int waited = 0; waited < kSignalLimitMs && !seen; waited += 5) {
                    seen = block->stopRequested != 0;
                    if (!seen) sleepMs(5);
                }
                report(std::string(seen ? "stop-seen " : "stop-not-seen ") + std::to_string(request.requestId));
                RPCSpeakResponse rest;
                rest.audio = samples(100, marker);
                rest.last = 1;
                sendObject(*pipe, rest);
            } else if (action == "diepartial") {
                response.audio = samples(500, marker);
                response.last = 1;
                const std::string bytes = frame(response);
                pipe->write(bytes.data(), static_cast<int>(bytes.size() / 2));
                return 0;
            } else {
                report("unknown-action " + action);
                return 4;
            }
        } catch (const std::exception& e) {
            report(std::string("send-failed ") + e.what());
            return 0;
        }
    }
}
