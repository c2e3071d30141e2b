// Helper-program back ends: the real helpers with their stand-ins, and
// misbehaving children (hung, chatty, failing, missing) made as scripts.
#include "../../src/ExternalBackends.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Limit of runs that end by themselves: far beyond any scheduler delay on a
// loaded machine, so reaching it means a hang.
constexpr int kHangLimitMs = 60000;

// Bound on a run whose child ends by itself or is killed at a limit of at
// most a second: far beyond that and any scheduler delay, yet short of the
// hung children's own end (they sleep 30 s). A failure means a child was not
// killed in time, not that the machine is slow.
constexpr auto kKilledHelperBound = std::chrono::seconds(20);

std::string binDir()
{
    const char* dir = std::getenv("TALVEX_BIN_DIR");
    return dir ? dir : std::string(TALVEX_BINARY_DIR) + "/bin";
}

class ExternalBackendsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/talvex-helpers-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ + "/roaming");
        fs::create_directories(dir_ + "/common/Talvex");
        setenv("TALVEX_ROAMING_DIR", (dir_ + "/roaming").c_str(), 1);
        setenv("TALVEX_COMMON_DIR", (dir_ + "/common").c_str(), 1);
        setenv("TALVEX_HELPER_DIR", (binDir() + "/x86").c_str(), 1);
        setenv("TALVEX_VENDOR_BUNDLE_DIRS", (binDir() + "/vendor_sdk_standin").c_str(), 1);
        setenv("TALVEX_SDK_STANDIN_SAMPLES", "2500", 1);
    }
    void TearDown() override
    {
        unsetenv("TALVEX_HELPER_DIR");
        unsetenv("TALVEX_VENDOR_BUNDLE_DIRS");
        unsetenv("TALVEX_SDK_STANDIN_SAMPLES");
        fs::remove_all(dir_);
    }

    // An executable shell script standing in for a helper program.
    std::string script(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string dir_;
};

}  // namespace

TEST_F(ExternalBackendsTest, ParentSendsExactFrameAndCollectsBothStreams)
{
    struct Case {
        const char* what;
        std::string body;
        std::string text;
        std::string expectedAudio;  // "=frame": the framed text echoed back
        std::vector<std::string> expectedErrorLines;
        int exitCode;
    };
    const std::string text256(256, 'q');
    const Case cases[] = {
        {"256-byte text frame", "head -c 260", text256, "=frame", {}, 0},
        {"empty text is four zero bytes", "head -c 4", "", std::string(4, '\0'), {}, 0},
        {"CR LF reach the child byte for byte", "head -c 19", "line\r\nnext\r\n\x1a\r\n", "=frame", {}, 0},
        {"audio kept despite exit code 1", "head -c 7 >/dev/null; printf 'xyz'; exit 1", "abc", "xyz", {}, 1},
        // 200 KB of diagnostics before any audio: a parent that read standard
        // output first would wait forever on a child blocked on a full pipe.
        {"chatty child does not deadlock",
         "head -c 5 >/dev/null; i=0; while [ $i -lt 2000 ]; do echo 'diagnostic line of some length to fill the pipe..............................................' >&2; i=$((i+1)); done; printf AB",
         "x", "AB", {}, 0},
        {"voice name arrives as one argument", "head -c 5 >/dev/null; printf '%s|%s' \"$#\" \"$1\"", "x",
         "1|voice name with spaces", {}, 0},
        {"lines split", "head -c 5 >/dev/null; printf 'one\\ntwo\\r\\n' >&2", "x", "", {"one", "two"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto program = script("child", c.body);
        // The limit only ends a run that deadlocks (and fails it: the run is
        // then not completed); no scheduler delay reaches it.
        const auto run = helperbackend::runVoiceHelper(program, "voice name with spaces", c.text, kHangLimitMs);
        EXPECT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_TRUE(run.completed) << run.failure;
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.audio, c.expectedAudio == "=frame" ? helperbackend::frameText(c.text) : c.expectedAudio);
        if (!c.expectedErrorLines.empty()) {
            EXPECT_EQ(run.errorLines, c.expectedErrorLines);
        }
    }
    EXPECT_EQ(helperbackend::frameText(text256).substr(0, 4), std::string("\x00\x01\x00\x00", 4));
}

TEST_F(ExternalBackendsTest, HungMissingOrBrokenChildNeverHangsTheWorker)
{
    struct Case {
        const char* what;
        std::string program;
        bool started;
        bool timedOut;
    };
    const Case cases[] = {
        {"hung before output", script("hung", "sleep 30"), true, true},
        {"closes output then hangs", script("lingers", "exec >&- 2>&-; sleep 30"), true, true},
        {"missing program", dir_ + "/no-such-helper", false, false},
        {"not executable", dir_ + "/roaming", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const auto run = helperbackend::runVoiceHelper(c.program, "v", "text", 700);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kKilledHelperBound);
        EXPECT_EQ(run.started, c.started);
        EXPECT_EQ(run.timedOut, c.timedOut);
        EXPECT_FALSE(run.completed);
        EXPECT_TRUE(run.audio.empty() || c.timedOut);
        EXPECT_FALSE(run.failure.empty());
    }
}

TEST_F(ExternalBackendsTest, VendorVoiceSpeaksThroughVendorhostAndLogsItsLines)
{
    StderrCapture log;
    const std::string audio = engine_SynthesizeAcapela("Veska2", "Hello there.");
    const std::string text = log.text();
    EXPECT_EQ(audio.size(), 5000u);
    const char* expected[] = {
        "[ttsengine] Acapela synthesize using voice name: Veska2\n",
        "[ttsengine] Synthesizing: Hello there....\n",
        "[ttsengine] [vendorhost] BabTTS speech speed: 100\n",
        "[ttsengine] [vendorhost] Speak done: got 5000 bytes of data\n",
        "[ttsengine] vendorhost finished without errors, returned 5000 bytes of data\n",
    };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n--- log:\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}

TEST_F(ExternalBackendsTest, FailuresGiveEmptyAudioAndTheirLogLines)
{
    struct Case {
        const char* what;
        bool vendor;
        std::string voice;
        std::string helperDir;   // empty: the built helpers
        int timeoutSeconds;      // 0: default
        std::vector<std::string> lines;
        bool failed = true;      // reported as a failure, not as empty audio
        const char* samples = nullptr;  // the SDK stand-in's sample count, when set
    };
    const std::string hungDir = dir_ + "/hung";
    fs::create_directories(hungDir);
    {
        std::ofstream(hungDir + "/vendorhost") << "#!/bin/sh\nsleep 30\n";
        chmod((hungDir + "/vendorhost").c_str(), 0755);
    }
    const Case cases[] = {
        {"unknown vendor voice", true, "Nobody", "", 0,
         {"[ttsengine] [vendorhost] FAILURE: BabTTS_Open ('Nobody') = 7\n",
          "[ttsengine] vendorhost finished without errors, returned 0 bytes of data\n"}},
        {"voice not installed in the speech API", false, "NoSuchVoice", "", 0,
         {"[ttsengine] SAPI synthesize using voice id: NoSuchVoice\n",
          "[ttsengine] sysvoicehost finished without errors, returned 0 bytes of data\n"}},
        {"helper missing", true, "Veska2", dir_ + "/nowhere", 0, {"[ttsengine] vendorhost error\n"}},
        {"helper hangs past the time limit", true, "Veska2", hungDir, 1, {"[ttsengine] vendorhost error\n"}},
        // Exit code 0 with no audio is a success: empty audio, no failure.
        {"the SDK has no audio for the text", true, "Veska2", "", 0,
         {"[ttsengine] [vendorhost] Speak done: got 0 bytes of data\n",
          "[ttsengine] vendorhost finished without errors, returned 0 bytes of data\n"},
         false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("TALVEX_HELPER_DIR", (c.helperDir.empty() ? binDir() + "/x86" : c.helperDir).c_str(), 1);
        std::ofstream(dir_ + "/roaming/Talvex.ini")
            << "[general]\n" << (c.timeoutSeconds ? "helper_timeout_seconds=" + std::to_string(c.timeoutSeconds) : "") << "\n";
        const auto start = std::chrono::steady_clock::now();
        StderrCapture log;
        const char* samplesBefore = std::getenv("TALVEX_SDK_STANDIN_SAMPLES");
        const std::string savedSamples = samplesBefore ? samplesBefore : "";
        if (c.samples)
            setenv("TALVEX_SDK_STANDIN_SAMPLES", c.samples, 1);
        bool failed = !c.failed;
        const std::string audio =
            c.vendor ? engine_SynthesizeAcapela(c.voice, "Hi.", &failed) : engine_SynthesizeSAPI(c.voice, "Hi.", &failed);
        if (samplesBefore)
            setenv("TALVEX_SDK_STANDIN_SAMPLES", savedSamples.c_str(), 1);
        else
            unsetenv("TALVEX_SDK_STANDIN_SAMPLES");
        EXPECT_EQ(failed, c.failed);
        const std::string text = log.text();
        EXPECT_LT(std::chrono::steady_clock::now() - start, kKilledHelperBound);
        EXPECT_TRUE(audio.empty());
        for (const auto& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- log:\n" << text;
        EXPECT_EQ(text.find("[sysvoicehost]"), std::string::npos) << "sysvoicehost's lines are not logged";
    }
}

TEST_F(ExternalBackendsTest, InstalledSpeechVoiceSpeaksThroughSysvoicehost)
{
    std::ofstream(dir_ + "/common/Talvex/voice-tokens.ini")
        << "[TalvexTest_en-US]\nName=Test\nEngine=espeak-ng\nEspeakVoice=en-us\n";
    StderrCapture log;
    const std::string audio = engine_SynthesizeSAPI("TalvexTest_en-US", "Good morning, how are you today?");
    const std::string text = log.text();
    EXPECT_GT(audio.size(), 22050u);  // more than half a second of 16-bit samples
    EXPECT_EQ(audio.size() % 2, 0u);
    EXPECT_NE(text.find("[ttsengine] sysvoicehost finished without errors, returned " + std::to_string(audio.size()) +
                        " bytes of data"),
              std::string::npos)
        << text;
}
