// vendorhost against the SDK stand-in: the protocol, every failure line and
// the bounded read loop.
#include "../ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kStandinDir = std::string(TALVEX_BINARY_DIR) + "/bin/vendor_sdk_standin";

std::string vendorhost()
{
    return testchild::binDir() + "/x86/vendorhost";
}

// A ramp in steps of 10 that repeats every 2000 samples: k = 0 gives -10000, k = 1999 gives 9990
// and k = 2000 starts again at -10000. Neighbouring samples differ, so a lost or swapped buffer
// shows up in a comparison.
int16_t standinSample(uint64_t k)
{
    return static_cast<int16_t>(static_cast<int>(k % 2000) * 10 - 10000);
}

std::string standinAudio(size_t samples)
{
    std::string bytes;
    for (size_t k = 0; k < samples; ++k) {
        // The unsigned copy keeps the sign out of the shift. Sample 0 is -10000, or 0xD8F0, and is
        // stored low byte first as F0 D8.
        const auto v = static_cast<uint16_t>(standinSample(k));
        bytes += static_cast<char>(v & 0xff);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

class VendorhostTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/talvex-vendorhost-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + tmp_ + "'").c_str()); }

    // A clean script: no stand-in variables from the outside leak in.
    std::map<std::string, std::string> env(std::map<std::string, std::string> extra) const
    {
        // The first folder never exists, so each run that keeps this default also checks that the
        // program moves on to the second one.
        std::map<std::string, std::string> e = {
            {"TALVEX_VENDOR_BUNDLE_DIRS", tmp_ + "/missing:" + kStandinDir},
            {"TALVEX_SDK_STANDIN_INIT", ""}, {"TALVEX_SDK_STANDIN_CREATE", ""},
            {"TALVEX_SDK_STANDIN_VOICES", ""}, {"TALVEX_SDK_STANDIN_REFUSE", ""},
            {"TALVEX_SDK_STANDIN_SAMPLES", ""}, {"TALVEX_SDK_STANDIN_READ_ERRORS", ""},
        };
        // Applied last, so a test's own entries replace the defaults of the same name.
        for (auto& [k, v] : extra)
            e[k] = v;
        return e;
    }

    std::string tmp_;
};

}  // namespace

TEST_F(VendorhostTest, SecondInstallFolderSpeaksAllBuffersInOrder)
{
    // 2500 samples: two full buffers of 1024 and a short one.
    const auto o = testchild::run(vendorhost(), {"Veska2"}, testchild::framedText("One. Two. Three."),
                                  env({{"TALVEX_SDK_STANDIN_SAMPLES", "2500"}}));
    // Reads of 1024, 1024 and 452 samples make up the 2500, and two bytes per sample give the 5000
    // reported below.
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "BabTTS speech speed: 100\nSpeak done: got 5000 bytes of data\n");
    EXPECT_EQ(o.out, standinAudio(2500));
}

TEST_F(VendorhostTest, FailuresFollowTheProtocol)
{
    // A genuine shared library under the SDK's file name: loading it succeeds, so the run gets as
    // far as binding and fails there, on the missing entry points.
    const std::string libm = tmp_ + "/foreign";
    ASSERT_EQ(mkdir(libm.c_str(), 0755), 0);
    ASSERT_EQ(symlink("/lib/x86_64-linux-gnu/libm.so.6", (libm + "/libAcaTTS.so").c_str()), 0);
    // This folder exists, so it is chosen as the bundle, and the failure comes only when the
    // library is loaded from it.
    const std::string empty = tmp_ + "/empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);

    // One line for each failed read up to CAcapelaTTS::kMaxReadErrorRun, written here as a plain
    // 16. Changing that limit means changing this loop and the "failed 16 times" text below.
    std::string errorRun;
    for (int i = 0; i < 16; ++i)
        errorRun += "FAILURE: BabTTS_ReadBuffer() = 4\n";

    // One run of the program: its arguments, the variables laid over the defaults of env(), and
    // what must come back.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> script;
        int exitCode;
        std::string err;       // exact, unless errPrefix
        bool errPrefix;
        size_t audioSamples;   // expected stand-in samples on standard output
    };
    // The rows roughly follow the order of the steps in main(), and each expected text also shows
    // how far the run got. A refused wave format or speed is only reported and the audio still
    // follows, whereas refused text ends the run with exit code 1.
    const Case cases[] = {
        {"no argument", {}, {}, 1, "", false, 0},
        {"two arguments", {"Veska2", "x"}, {}, 1, "", false, 0},
        {"no bundle folder", {"Veska2"}, {{"TALVEX_VENDOR_BUNDLE_DIRS", tmp_ + "/a:" + tmp_ + "/b"}}, 1,
         "FAILURE: Not installed\n", false, 0},
        {"no library in bundle", {"Veska2"}, {{"TALVEX_VENDOR_BUNDLE_DIRS", empty}}, 1,
         "FAILURE: Loading " + empty + "/libAcaTTS.so", true, 0},
        {"library without entry points", {"Veska2"}, {{"TALVEX_VENDOR_BUNDLE_DIRS", libm}}, 1,
         "FAILURE: BabTtsInitDll\n", false, 0},
        {"init refused", {"Veska2"}, {{"TALVEX_SDK_STANDIN_INIT", "fail"}}, 1, "FAILURE: BabTTS_Init\n", false, 0},
        {"no engine", {"Veska2"}, {{"TALVEX_SDK_STANDIN_CREATE", "fail"}}, 1, "FAILURE: BabTTS_Create\n", false, 0},
        {"unknown voice", {"Nobody"}, {}, 1, "FAILURE: BabTTS_Open ('Nobody') = 7\n", false, 0},
        {"wave format refused goes on", {"Veska2"},
         {{"TALVEX_SDK_STANDIN_REFUSE", "waveformat"}, {"TALVEX_SDK_STANDIN_SAMPLES", "10"}}, 0,
         "FAILURE: BabTTS_SetSettings(BABTTS_PARAM_WAVEFORMAT) = 5\nBabTTS speech speed: 100\n"
         "Speak done: got 20 bytes of data\n", false, 10},
        {"speed refused goes on", {"Veska2"},
         {{"TALVEX_SDK_STANDIN_REFUSE", "speed"}, {"TALVEX_SDK_STANDIN_SAMPLES", "10"}}, 0,
         "FAILURE: BabTTS_SetSettings(BABTTS_PARAM_SPEED, 100) = 5\nSpeak done: got 20 bytes of data\n", false, 10},
        {"text refused", {"Veska2"}, {{"TALVEX_SDK_STANDIN_REFUSE", "text"}}, 1,
         "BabTTS speech speed: 100\nFAILURE: BabTTS_InsertText(...) = 9\nFAILURE: Speak\n", false, 0},
        {"end of data at once", {"Veska2"}, {{"TALVEX_SDK_STANDIN_SAMPLES", "0"}}, 0,
         "BabTTS speech speed: 100\nSpeak done: got 0 bytes of data\n", false, 0},
        {"passing read errors", {"Veska2"},
         {{"TALVEX_SDK_STANDIN_READ_ERRORS", "2"}, {"TALVEX_SDK_STANDIN_SAMPLES", "1500"}}, 0,
         "BabTTS speech speed: 100\nFAILURE: BabTTS_ReadBuffer() = 4\nFAILURE: BabTTS_ReadBuffer() = 4\n"
         "Speak done: got 3000 bytes of data\n", false, 1500},
        {"persistent read error ends", {"Veska2"}, {{"TALVEX_SDK_STANDIN_READ_ERRORS", "always"}}, 1,
         "BabTTS speech speed: 100\n" + errorRun +
             "FAILURE: BabTTS_ReadBuffer() failed 16 times in a row, giving up\nFAILURE: Speak\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = testchild::run(vendorhost(), c.args, testchild::framedText("Hello."), env(c.script));
        EXPECT_FALSE(o.timedOut);
        EXPECT_EQ(o.exitCode, c.exitCode);
        // The loading failure ends with the dynamic loader's own message, which differs between
        // systems, so only the part up to the library path is compared.
        if (c.errPrefix)
            EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << o.err;
        else
            EXPECT_EQ(o.err, c.err);
        // Rows with 0 samples require standard output to be completely empty, so failure text that
        // ended up there would be noticed.
        EXPECT_EQ(o.out, standinAudio(c.audioSamples));
    }
}

TEST_F(VendorhostTest, InputIsReadAsBinaryAndExactlyAsAnnounced)
{
    struct Case { const char* what; std::string text; };
    // The last row passes its length of 7 explicitly, because a string built from the bare literal
    // would stop at the zero byte and hold just "abc".
    const Case cases[] = {
        {"empty text", ""},
        {"length 26 (end-of-file byte)", std::string(26, 'a')},
        {"length 13 and CR LF", "Line one.\r\nTw"},
        {"length 10", "0123456789"},
        {"zero byte ends the text", std::string("abc\0def", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stand-in yields 64 samples per byte up to the first zero byte.
        const size_t spoken = std::string(c.text.c_str()).size();
        const auto o = testchild::run(vendorhost(), {"Veska2"}, testchild::framedText(c.text), env({}));
        EXPECT_EQ(o.exitCode, 0);
        // For "abc\0def" only 3 bytes count, so 192 samples are expected. The empty text expects
        // none and still exits with 0.
        EXPECT_EQ(o.out, standinAudio(64 * spoken));
    }
    // Input that ends early is a clear failure, never a hang.
    const auto cut = testchild::run(vendorhost(), {"Veska2"}, testchild::framedText("Hello").substr(0, 6), env({}),
                                    testchild::kHangLimitMs, /*closeInput=*/true);
    EXPECT_FALSE(cut.timedOut);
    EXPECT_EQ(cut.exitCode, 1);
    // main() reads the text before it looks for a bundle, so neither the library nor any audio is
    // involved yet.
    EXPECT_TRUE(cut.out.empty());
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // reason after the prefix is left open.
    EXPECT_EQ(cut.err.rfind("FAILURE: Reading text", 0), 0u) << cut.err;
}
