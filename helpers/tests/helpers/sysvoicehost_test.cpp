// sysvoicehost with outside voices from the voice-token store, spoken by espeak-ng.
#include "../ChildProcess.h"
#include "VoiceTokenStore.h"

#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string sysvoicehost()
{
    return testchild::binDir() + "/x86/sysvoicehost";
}

struct PcmStats {
    size_t samples = 0;
    double rms = 0;
};

// Reads the bytes as 16-bit little-endian samples and returns their count and root mean square,
// the measure by which the tests tell speech from silence.
PcmStats stats(const std::string& pcm)
{
    PcmStats s;
    s.samples = pcm.size() / 2;
    double sum = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        // The low byte comes first, and the cast restores the sign: 2C 01 gives 300, FF FF gives
        // -1.
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) | (static_cast<uint8_t>(pcm[i + 1]) << 8));
        sum += static_cast<double>(v) * v;
    }
    // Empty output counts as silence instead of dividing by zero.
    s.rms = s.samples ? std::sqrt(sum / s.samples) : 0;
    return s;
}

class SysvoicehostTest : public testing::Test {
protected:
    // Gives each test its own token folder. The variable is set before the store is built, and
    // speak passes the same folder to the child.
    void SetUp() override
    {
        char tmpl[] = "/tmp/talvex-sysvoice-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        common_ = tmpl;
        setenv("TALVEX_COMMON_DIR", common_.c_str(), 1);
        voicetokens::VoiceTokenStore store;
        store.add({"TalvexTest_en-US", {{"Name", "Test English"}, {"Language", "409"},
                                        {"Engine", "espeak-ng"}, {"EspeakVoice", "en-us"}}});
        store.add({"TalvexTest_he-IL", {{"Name", "Test Hebrew"}, {"Language", "40D"},
                                        {"Engine", "espeak-ng"}, {"EspeakVoice", "he"}}});
        // Names an engine other than espeak-ng; the failure test expects it to be found but
        // refused as a voice.
        store.add({"TalvexOwn_Veska", {{"Name", "Voice spoken by our own engine"}, {"Engine", "talvex"}}});
        // A token that can be found and set, but whose voice name fails once speaking starts.
        store.add({"TalvexTest_broken", {{"Engine", "espeak-ng"}, {"EspeakVoice", "no-such-voice"}}});
        store.add({"TalvexTest_byId", {{"Engine", "espeak-ng"}, {"EspeakVoice", "gmw/en-US"}}});
        store.add({"TalvexTest_upper", {{"Engine", "espeak-ng"}, {"EspeakVoice", "EN-US"}}});
        store.add({"TalvexTest_variant", {{"Engine", "espeak-ng"}, {"EspeakVoice", "en-us+m3"}}});
        store.add({"TalvexTest_escape", {{"Engine", "espeak-ng"}, {"EspeakVoice", "../lang/gmw/en-US"}}});
    }
    void TearDown() override { std::system(("rm -rf '" + common_ + "'").c_str()); }

    testchild::Outcome speak(const std::vector<std::string>& args, const std::string& text)
    {
        return testchild::run(sysvoicehost(), args, testchild::framedText(text), {{"TALVEX_COMMON_DIR", common_}});
    }

    std::string common_;
};

}  // namespace

TEST_F(SysvoicehostTest, InstalledVoiceSpeaksSentenceAsPcm)
{
    struct Case { const char* voice; std::string text; };
    const Case cases[] = {
        {"TalvexTest_en-US", "The quick brown fox jumps over the lazy dog."},
        {"TalvexTest_he-IL", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d"},  // shalom olam
        {"TalvexTest_en-US", "First line.\r\nSecond line, twenty-six."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const auto o = speak({c.voice}, c.text);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out.size() % 2, 0u);
        const PcmStats s = stats(o.out);
        // At 22050 samples a second, 11025 samples are half a second.
        EXPECT_GT(s.samples, 22050u / 2) << "less than half a second of audio";
        EXPECT_GT(s.rms, 300.0) << "silence";
    }
}

// espeak-ng's own choice by name, in a fresh process as the helper is (its
// output depends on what it spoke before): the reference the helper's quicker
// voice selection must match sample for sample.
std::string espeakByName(const char* voice, const char* text)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Static, because the callback below must be a plain function pointer and so cannot
        // capture a local variable.
        static int out = fds[1];
        // On success espeak_Initialize returns the sample rate, so this also checks that the
        // reference has the helper's 22050 Hz.
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) != 22050)
            _exit(2);
        // Each call brings count samples of two bytes; the last one comes with a null wav.
        // Returning 0 lets the synthesis go on.
        espeak_SetSynthCallback([](short* wav, int count, espeak_EVENT*) {
            if (wav && count > 0 && write(out, wav, static_cast<size_t>(count) * 2) != count * 2)
                _exit(3);
            return 0;
        });
        if (espeak_SetVoiceByName(voice) != EE_OK ||
            espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakSSML, nullptr,
                         nullptr) != EE_OK ||
            espeak_Synchronize() != EE_OK)
            _exit(4);
        // _exit skips the exit handlers and buffered output that the fork copied from the test
        // process.
        _exit(0);
    }
    // With this write end open in the parent, the read loop below would never see the end of the
    // pipe.
    close(fds[1]);
    std::string pcm;
    char buf[65536];
    ssize_t n;
    // Drained before waitpid, since a child blocked on a full pipe would never exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        pcm.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "espeak-ng by name failed for " << voice;
    return pcm;
}

TEST_F(SysvoicehostTest, VoiceFileChosenDirectlySoundsAsEspeaksOwnChoice)
{
    const char* text = "Hello world, twenty-six.";
    const std::string reference = espeakByName("en-us", text);
    // The sizes here are in bytes, so 22050 of them are half a second. Without this check two
    // empty outputs would pass as equal.
    ASSERT_GT(reference.size(), 22050u);
    struct Case { const char* voice; const char* espeakName; };
    // Pairs a stored token with the name espeak-ng is given directly; three spellings of the same
    // voice must all give the en-us reference.
    const Case cases[] = {
        {"TalvexTest_en-US", "en-us"},       // file name, case ignored
        {"TalvexTest_byId", "en-us"},        // identifier below lang/
        {"TalvexTest_upper", "en-us"},
        {"TalvexTest_variant", "en-us+m3"},  // not a file: espeak-ng's look-up by name
        {"TalvexTest_he-IL", "he"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const auto o = speak({c.voice}, text);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        const std::string want = espeakByName(c.espeakName, text);
        // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not the whole audio.
        EXPECT_TRUE(o.out == want) << o.out.size() << " bytes, espeak-ng alone " << want.size();
    }
    // An identifier that climbs out of lang/ is no file of ours; espeak-ng's
    // own look-up does not know it either.
    EXPECT_NE(speak({"TalvexTest_escape"}, text).exitCode, 0);
}

// The text reaches espeak-ng as the same UTF-8 it would be given directly:
// characters of two, three and four bytes (a UTF-16 pair) included.
TEST_F(SysvoicehostTest, TextOfEveryUtf8LengthSoundsAsEspeakAlone)
{
    // The accented letter takes two bytes, the euro sign three and the emoji four; in UTF-16 the
    // last becomes the pair D83D DE00.
    const char* text = "Caf\u00e9, 5 \u20ac, \U0001F600 done.";
    const auto o = speak({"TalvexTest_en-US"}, text);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::string want = espeakByName("en-us", text);
    ASSERT_GT(want.size(), 22050u);
    EXPECT_TRUE(o.out == want) << o.out.size() << " bytes, espeak-ng alone " << want.size();
}

// Judges by length: the same words are spoken plain, with a silence element and inside volume and
// rate elements, and the sample counts are compared.
TEST_F(SysvoicehostTest, MarkupIsObeyedNotReadOut)
{
    const auto plain = stats(speak({"TalvexTest_en-US"}, "Hello. World.").out);
    const auto withSilence = stats(speak({"TalvexTest_en-US"}, "Hello. <silence msec=\"2000\"/> World.").out);
    const auto withElements =
        stats(speak({"TalvexTest_en-US"}, "<volume level=\"80\"><rate speed=\"0\">Hello. World.</rate></volume>").out);
    ASSERT_GT(plain.samples, 0u);
    // 2000 ms are 44100 samples; asking for 33075 more leaves room for the pause between the
    // sentences to change.
    EXPECT_GT(withSilence.samples, plain.samples + 22050 * 3 / 2) << "silence element not obeyed";
    // Read out, the element names would add several words of speech.
    EXPECT_LT(withElements.samples, plain.samples + 22050 / 4) << "markup read out";
}

TEST_F(SysvoicehostTest, FailuresFollowTheProtocol)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string err;
    };
    // The rows stop the helper at successive steps: argument count, token, voice, speaking. A
    // wrong argument count exits before the text is read and without a message. Empty text is no
    // failure: exit code 0 and no audio.
    const Case cases[] = {
        {"no argument", {}, testchild::framedText("Hi."), 1, ""},
        {"two arguments", {"TalvexTest_en-US", "x"}, testchild::framedText("Hi."), 1, ""},
        {"voice not installed", {"NoSuchVoice"}, testchild::framedText("Hi."), 1, "Can't create voice from token\n"},
        {"token of another engine", {"TalvexOwn_Veska"}, testchild::framedText("Hi."), 1, "Can't set voice\n"},
        {"engine refuses the voice", {"TalvexTest_broken"}, testchild::framedText("Hi."), 1, "Can't speak with voice\n"},
        {"empty text", {"TalvexTest_en-US"}, testchild::framedText(""), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = testchild::run(sysvoicehost(), c.args, c.input, {{"TALVEX_COMMON_DIR", common_}});
        EXPECT_FALSE(o.timedOut);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.err, c.err);
        EXPECT_TRUE(o.out.empty());
    }
    // Announces five bytes but sends two. The explicit size 6 keeps the zero bytes of the count in
    // the string, and closing the input turns the wait for the other three into an end of input.
    const auto cut = testchild::run(sysvoicehost(), {"TalvexTest_en-US"}, std::string("\x05\x00\x00\x00Hi", 6),
                                    {{"TALVEX_COMMON_DIR", common_}}, testchild::kHangLimitMs, /*closeInput=*/true);
    EXPECT_FALSE(cut.timedOut);
    EXPECT_EQ(cut.exitCode, 1);
    // rfind from position 0 matches only at the start, so the reason after the prefix may vary.
    EXPECT_EQ(cut.err.rfind("Can't read text", 0), 0u) << cut.err;
    EXPECT_TRUE(cut.out.empty());
}

TEST_F(SysvoicehostTest, TextsThatCrashedEspeakAreSpokenThrough)
{
    // Each of these took espeak-ng (and the helper with it) down: a long run
    // of spelled letters overflows its stack, characters it hands to another
    // language read freed memory.
    std::string dotted, jamo = "word \xe1\x87\x98 word";
    // 25 rounds of 8 characters make a run of 200 without a blank.
    for (int i = 0; i < 25; ++i)
        dotted += "a.b.c.d.";
    std::string longText;
    // The phrase has 51 characters, so the loop stops after 40 rounds at 2040.
    while (longText.size() < 2000)
        longText += "Several words, and then more words without any end ";
    // minSamples catches a helper that survives by dropping the text: the long one must give at
    // least 20 seconds of audio.
    struct Case { const char* what; std::string text; size_t minSamples; };
    const Case cases[] = {
        {"spelled run", dotted, 22050},
        {"spelled run with blanks", "u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. "
                                    "u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. "
                                    "u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s. u.s.", 22050},
        {"Hangul jamo", jamo, 22050 / 2},
        {"scripts in company", "\xe1\xa2\xbc\xd5\x8e\xe9\xbc\x92r\xe1\x92\x96 hello", 22050 / 4},
        {"long text", longText, 22050 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto o = speak({"TalvexTest_en-US"}, c.text);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_GT(stats(o.out).samples, c.minSamples);
    }
}
