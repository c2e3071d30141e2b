// The whole-road test fixture: a fresh demo folder made by the repository's
// script, talvex-say run against it with a time limit, and readers of what it
// writes (WAV files, word lines, the workers' logs).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace talvex_e2e {

namespace fs = std::filesystem;

inline std::string binDir()
{
    const char* env = std::getenv("TALVEX_BIN_DIR");
    return env && *env ? env : std::string(TALVEX_BINARY_DIR) + "/bin";
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Wav {
    uint16_t formatTag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
};

inline bool readWav(const std::string& path, Wav& w)
{
    const std::string b = readFile(path);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0)
        return false;
    auto u16 = [&](size_t o) { return static_cast<uint16_t>(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8); };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | uint32_t(u16(o + 2)) << 16); };
    w.formatTag = u16(20);
    w.channels = u16(22);
    w.rate = u32(24);
    w.bits = u16(34);
    const uint32_t bytes = u32(40);
    if (bytes > b.size() - 44)
        return false;
    w.samples.resize(bytes / 2);
    for (size_t i = 0; i < w.samples.size(); ++i)
        w.samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
    return true;
}

inline double rms(const std::vector<int16_t>& s)
{
    double sum = 0;
    for (int16_t v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// Speech, as opposed to silence, noise or a steady tone: loud enough, with
// pauses between louder stretches, and a zero-crossing rate that changes
// between voiced and unvoiced sounds.
inline void expectSpeech(const Wav& w, const std::string& what)
{
    ASSERT_GT(w.seconds(), 0.3) << what;
    const size_t frame = w.rate / 50;  // 20 ms
    int active = 0, frames = 0;
    double zcrSum = 0, zcrSq = 0;
    double peakDb = -200;
    for (size_t at = 0; at + frame <= w.samples.size(); at += frame, ++frames) {
        double e = 0;
        int zc = 0;
        for (size_t i = at; i < at + frame; ++i) {
            e += double(w.samples[i]) * w.samples[i];
            if (i > at && (w.samples[i] >= 0) != (w.samples[i - 1] >= 0))
                ++zc;
        }
        const double db = 10 * std::log10(e / frame / (32768.0 * 32768.0) + 1e-12);
        peakDb = std::max(peakDb, db);
        if (db > -45) {
            ++active;
            const double zcr = double(zc) / frame;
            zcrSum += zcr;
            zcrSq += zcr * zcr;
        }
    }
    ASSERT_GT(frames, 0) << what;
    const double activeShare = double(active) / frames;
    EXPECT_GT(peakDb, -25) << what << ": too quiet";
    EXPECT_GT(activeShare, 0.3) << what << ": mostly silence";
    EXPECT_LT(activeShare, 0.99) << what << ": no pauses at all";
    ASSERT_GT(active, 2) << what;
    const double mean = zcrSum / active;
    const double sd = std::sqrt(std::max(0.0, zcrSq / active - mean * mean));
    EXPECT_GT(sd, 0.01) << what << ": zero-crossing rate never changes (a tone, not speech)";
}

struct WordLine {
    uint32_t position, length;
    double audioMs;
    std::string text;
};

struct SayRun {
    int exitCode = -1;
    std::string out, err;
    std::vector<WordLine> words;
};

class SayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/talvex-say-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string cmd = quote(std::string(TALVEX_SOURCE_DIR) + "/scripts/make-demo-folder") +
                                " " + demoFolderOptions + " " + quote(binDir()) + " " + quote(folder + "/common") + " " +
                                quote(folder + "/roaming") + " >" + quote(folder + "/setup.log") + " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(folder + "/setup.log");
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        } else {
            std::cerr << "kept " << folder << " for inspection\n";
        }
    }
    void settings(const std::string& text) { std::ofstream(folder + "/roaming/Talvex.ini") << text; }

    // extraEnvironment: more NAME=value words for the programs' environment,
    // after the fixture's own, so they may replace them ("env -u NAME" there
    // removes one). The demo folder speaks without TALVEX_VENDOR_BUNDLE_DIRS
    // (the vendor bundle lies in the vendor SDK's install folder), so it is
    // never set unless extraEnvironment sets it.
    SayRun say(const std::string& args, const std::string& extraEnvironment = "", bool verbose = true)
    {
        const std::string out = folder + "/out.txt", err = folder + "/err.txt";
        // Sanitizer builds: the runtime's exit-time leak check of a helper
        // that spoke through espeak-ng now and then fails inside the runtime
        // itself (a CHECK while it reads the process's memory map), and the
        // helper hangs until the worker's limit kills it. voxhost's and the
        // helpers' leaks are checked by their own tests.
        std::string sanitizer;
        if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr && *asan != 0)
            sanitizer = " ASAN_OPTIONS=" + quote(std::string(asan) + ":detect_leaks=0");
        const std::string cmd = "cd " + quote(folder) + " && env -u TALVEX_VENDOR_BUNDLE_DIRS" + sanitizer +
                                " HOME=" + quote(folder) + " TALVEX_COMMON_DIR=" + quote(folder + "/common") +
                                " TALVEX_ROAMING_DIR=" + quote(folder + "/roaming") +
                                " XDG_CONFIG_HOME=" + quote(folder + "/config") + " " + extraEnvironment +
                                " timeout 120 " +
                                quote(binDir() + "/talvex-say") + (verbose ? " --verbose " : " ") + args + " >" +
                                quote(out) + " 2>" + quote(err);
        const int status = std::system(cmd.c_str());
        SayRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(out);
        r.err = readFile(err);
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream l(line);
            std::string kind;
            WordLine w{};
            if (l >> kind >> w.position >> w.length >> w.audioMs && kind == "word") {
                std::getline(l, w.text);
                if (!w.text.empty() && w.text[0] == ' ')
                    w.text.erase(0, 1);
                r.words.push_back(w);
            }
        }
        return r;
    }

    std::string workerLog() const
    {
        std::string all;
        for (const auto& e : fs::directory_iterator(folder + "/roaming"))
            if (e.path().filename().string().rfind("Talvex-log-worker", 0) == 0)
                all += readFile(e.path().string());
        return all;
    }

    std::string folder;
    // make-demo-folder's options; a fixture deriving from this one may set
    // others in its constructor.
    std::string demoFolderOptions = "--with-standin-voice";
};

}  // namespace talvex_e2e
