// The whole road on a fresh demo folder: talvex-say loads voxcom, which binds
// libvoxbridge, which starts voxhost, which speaks through its own voices or
// hands English text of a Hebrew voice to the outside voice (sysvoicehost,
// espeak-ng). Each test builds its own demo folder with the repository's
// script and runs the real programs with a time limit.
#include "SayFixture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace talvex_e2e;

TEST_F(SayTest, EnglishTextForTheHebrewVoiceIsSpokenByTheOutsideEnglishVoice)
{
    settings("[general]\nlog_enabled=yes\n");
    const SayRun r = say(quote("Hello world. How are you today?") + " -o hello.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err << readFile(folder + "/roaming/Talvex-log.txt");
    Wav w;
    ASSERT_TRUE(readWav(folder + "/hello.wav", w));
    EXPECT_EQ(w.formatTag, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.bits, 16);
    expectSpeech(w, "fallback");
    const std::string log = workerLog();
    EXPECT_NE(log.find("/talvex-he-demo/: Hello world."), std::string::npos) << log;
    EXPECT_NE(log.find("Detected language (en) doesn't match voice language (he)"), std::string::npos) << log;
    EXPECT_NE(log.find("Override with external SAPI voice: TalvexOutside_en-US"), std::string::npos) << log;
    // The voice object remembered the voice for the user.
    EXPECT_NE(readFile(folder + "/roaming/Talvex-runtime.ini").find("last-voice=talvex-he-demo"), std::string::npos);
}

TEST_F(SayTest, EveryDemoTextIsSpoken)
{
    settings("[general]\nlog_enabled=yes\n");
    struct Case {
        const char* label;
        std::string text;
        const char* logged;  // what the worker says of the language
    };
    const Case cases[] = {
        // shalom olam. ma shlomcha?
        {"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d. \xd7\x9e\xd7\x94 "
                   "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9e\xd7\x9a?",
         "Detected language (he) matches voice language (he)"},
        {"no language detected", "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln. \xc3\x87" "a va?",
         "Detected language () matches voice language (he)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SayRun r = say(quote(c.text) + " -o every.wav");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Wav w;
        ASSERT_TRUE(readWav(folder + "/every.wav", w));
        expectSpeech(w, c.label);
        EXPECT_NE(workerLog().find(c.logged), std::string::npos);
    }
}

TEST_F(SayTest, WordEventsOfAnOwnVoicePointAtTheWords)
{
    // Two lines: the line break ends the first sentence and is not spoken;
    // positions count it.
    const std::string text = "Hello world.\nHow are you today?";
    std::vector<std::pair<size_t, std::string>> words;  // position, word
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        if (j > i)
            words.emplace_back(i, text.substr(i, j - i));
        i = j;
    }
    const SayRun r = say("--voice Talvex_en-US_Standin -o standin.wav " + quote(text));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.words.empty()) << r.err;
    Wav w;
    ASSERT_TRUE(readWav(folder + "/standin.wav", w));
    double lastMs = -1;
    size_t lastPos = 0;
    std::vector<bool> seen(words.size(), false);
    for (const WordLine& e : r.words) {
        bool matched = false;
        for (size_t k = 0; k < words.size(); ++k)
            if (words[k].first == e.position && words[k].second.size() == e.length) {
                matched = true;
                seen[k] = true;
            }
        EXPECT_TRUE(matched) << "event at " << e.position << "+" << e.length << " (" << e.text << ") is no word";
        EXPECT_GE(e.position, lastPos);
        EXPECT_GE(e.audioMs, lastMs);
        EXPECT_LE(e.audioMs, w.seconds() * 1000 + 1);
        lastPos = e.position;
        lastMs = e.audioMs;
    }
    for (size_t k = 0; k < words.size(); ++k)
        EXPECT_TRUE(seen[k]) << "no event for " << words[k].second;
}

// A word whose audio spans many parts has its event once per part: each
// line shows only the word's first 60 characters, cut between characters,
// so the output stays small however long the word is.
TEST_F(SayTest, WordLinesShowAShortPrefixOfALongWord)
{
    const std::string prefix = std::string(59, 'a') + "\xF0\x9F\x98\x80";  // the 60th character is two UTF-16 units
    const std::string longWord = prefix + std::string(3000, 'b');
    const SayRun r = say("--voice Talvex_en-US_Standin -o long.wav " + quote("Hello " + longWord + " world"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t longLines = 0;
    bool hello = false, world = false;
    for (const WordLine& e : r.words) {
        if (e.position == 6) {
            ++longLines;
            EXPECT_GT(e.length, 3000u);  // the length field still gives the whole word
            EXPECT_EQ(e.text, prefix + "\u2026");
        } else {
            hello |= e.position == 0 && e.text == "Hello";
            world |= e.position == 6 + 3061 + 1 && e.text == "world";
        }
    }
    EXPECT_GE(longLines, 1u) << r.out.substr(0, 2000);
    EXPECT_TRUE(hello && world) << "short words are shown whole\n" << r.out.substr(0, 2000);
    EXPECT_LT(r.out.size(), 200 * (r.words.size() + 1)) << "a line holds more than the word's prefix";
}

TEST_F(SayTest, RateAndVolumeReachTheAudio)
{
    settings("[general]\nuse_cache=no\n");
    const std::string text = quote("The quick brown fox jumps over the lazy dog.");
    struct Case {
        const char* options;
        double durationRatioMin, durationRatioMax;  // against the normal run
        double rmsRatioMin, rmsRatioMax;
    };
    const SayRun normal = say(text + " -o normal.wav");
    ASSERT_EQ(normal.exitCode, 0) << normal.err;
    Wav base;
    ASSERT_TRUE(readWav(folder + "/normal.wav", base));
    const Case cases[] = {
        {"--rate 10", 0.2, 0.5, 0.5, 2.0},     // speed factor 3
        {"--rate -10", 2.0, 4.5, 0.5, 2.0},    // speed factor 0.3
        {"--volume 25", 0.9, 1.1, 0.15, 0.35},  // volume factor 0.25
    };
    for (const Case& c : cases) {
        const SayRun r = say(std::string(c.options) + " " + text + " -o case.wav");
        ASSERT_EQ(r.exitCode, 0) << c.options << r.err;
        Wav w;
        ASSERT_TRUE(readWav(folder + "/case.wav", w)) << c.options;
        const double d = w.seconds() / base.seconds();
        const double v = rms(w.samples) / rms(base.samples);
        EXPECT_GE(d, c.durationRatioMin) << c.options;
        EXPECT_LE(d, c.durationRatioMax) << c.options;
        EXPECT_GE(v, c.rmsRatioMin) << c.options;
        EXPECT_LE(v, c.rmsRatioMax) << c.options;
    }
}

TEST_F(SayTest, VoiceObjectWithoutItsBridgeFailsCleanly)
{
    // voxcom alone in a folder: its load cannot bind the bridge, so the class
    // is not offered and the application gets a clear failure, not a crash.
    fs::create_directories(folder + "/lonely");
    fs::copy_file(binDir() + "/libvoxcom.so", folder + "/lonely/libvoxcom.so");
    std::string tokens = readFile(folder + "/common/Talvex/voice-tokens.ini");
    tokens += "\n[Lonely]\nCLSID=" +
              tokens.substr(tokens.find("CLSID=") + 6, 38) + "\nInprocServer32=" + folder +
              "/lonely/libvoxcom.so\ninternal-name=talvex-he-demo\n";
    std::ofstream(folder + "/common/Talvex/voice-tokens.ini") << tokens;
    const SayRun r = say("--voice Lonely " + quote("Hello.") + " -o lonely.wav");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("unable to load libvoxbridge.so: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not available from " + folder + "/lonely/libvoxcom.so"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder + "/lonely.wav"));
}

TEST_F(SayTest, AudioCutShortOrMissingEndsWithAFailure)
{
    // A worker that stops answering mid-text: the bridge gives it up and
    // tells the user; the audio is cut short.
    settings("[general]\nuse_cache=no\nworker_reply_timeout_ms=1\n");
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "Sentence number " + std::to_string(i) + " of a text that goes on. ";
    std::ofstream(folder + "/cut.txt") << text;
    const SayRun cut = say("--voice Talvex_he-IL_Demo --file cut.txt -o cut.wav");
    EXPECT_EQ(cut.exitCode, 1) << cut.err.substr(cut.err.size() > 3000 ? cut.err.size() - 3000 : 0);
    EXPECT_NE(cut.err.find("talvex-say: the audio was cut short: Voice engine has stopped."), std::string::npos)
        << cut.err.substr(cut.err.size() > 3000 ? cut.err.size() - 3000 : 0);

    // A voice the worker does not know: no audio at all.
    settings("[general]\nuse_cache=no\n");
    std::string tokens = readFile(folder + "/common/Talvex/voice-tokens.ini");
    const size_t clsid = tokens.find("CLSID=");
    ASSERT_NE(clsid, std::string::npos);
    tokens += "\n[Unknown]\nCLSID=" + tokens.substr(clsid + 6, 38) + "\ninternal-name=no-such-voice\n";
    std::ofstream(folder + "/common/Talvex/voice-tokens.ini") << tokens;
    const SayRun missing = say("--voice Unknown " + quote("Hello there.") + " -o missing.wav");
    EXPECT_EQ(missing.exitCode, 1) << missing.err;
    EXPECT_NE(missing.err.find("talvex-say: the voice gave no audio"), std::string::npos) << missing.err;
}

TEST_F(SayTest, AudioCutByTheWorkersLimitIsToldAndFails)
{
    // One long sentence: each part the bridge sends gets at most a second of
    // audio, so most of every part is cut. The caller hears of it and the
    // program fails, whichever back end spoke: the engine's own voice, or the
    // outside voice that speaks English text for the Hebrew voice. The cut
    // part ends its request as every final part does, with `last` 1 (the
    // bridge logs it as "final: 1"); the cut is the byte after it.
    std::string sentence = "This sentence goes on";
    while (sentence.size() < 600)
        sentence += " and on";
    sentence += ".";
    struct Case {
        const char* what;
        const char* voice;
    };
    const Case cases[] = {
        {"own voice", "Talvex_en-US_Standin"},
        {"outside voice", "Talvex_he-IL_Demo"},
    };
    settings("[general]\nuse_cache=no\nlog_enabled=yes\n");
    const std::string tail = "talvex-say: the audio was cut short: Audio limit reached; part of the text was not spoken.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SayRun cut = say(std::string("--voice ") + c.voice + " " + quote(sentence) + " -o cut.wav",
                               "TALVEX_MAX_AUDIO_SECONDS=1");
        EXPECT_EQ(cut.exitCode, 1) << cut.err;
        EXPECT_NE(cut.err.find(tail), std::string::npos) << cut.err;
        // Told once per call, however many parts were cut.
        EXPECT_EQ(cut.err.find(tail), cut.err.rfind(tail)) << cut.err;
        const std::string bridgeLog = readFile(folder + "/roaming/Talvex-log.txt");
        EXPECT_NE(bridgeLog.find("Part cut by the worker's audio limit"), std::string::npos) << bridgeLog;
        EXPECT_NE(bridgeLog.find("Speak request part finished, final: 1"), std::string::npos) << bridgeLog;
        EXPECT_EQ(bridgeLog.find("final: 2"), std::string::npos) << bridgeLog;
        Wav w;
        ASSERT_TRUE(readWav(folder + "/cut.wav", w));
        EXPECT_GT(w.seconds(), 0.5);

        // A text within the limit says nothing and succeeds.
        const SayRun whole = say(std::string("--voice ") + c.voice + " " + quote("Hello.") + " -o whole.wav",
                                 "TALVEX_MAX_AUDIO_SECONDS=5");
        EXPECT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(whole.err.find("cut short"), std::string::npos) << whole.err;
    }
}

// Input that the voice object could not take whole, and mistakes on the
// command line: each is refused with a message that names the cause, and
// nothing is spoken or written.
TEST_F(SayTest, BadInputIsRefusedWithAClearMessage)
{
    const auto write = [this](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    using namespace std::string_literals;
    fs::create_directories(folder + "/adir");
    write("nul.txt", "Hello\0world after it."s);
    write("utf16-odd.txt", "\xFF\xFEH\0i"s);
    write("utf16-lone-high.txt", "\xFF\xFEH\0\x00\xD8i\0"s);
    write("utf16-lone-low.txt", "\xFE\xFF\0H\xDC\x00\0i"s);
    write("utf16-high-at-end.txt", "\xFF\xFEH\0\x3D\xD8"s);
    write("utf16-nul.txt", "\xFF\xFEH\0\0\0i\0"s);
    write("utf32.txt", "\xFF\xFE\0\0H\0\0\0"s);
    write("latin1.txt", "Gr\xFC\xDF" "e aus K\xF6ln."s);
    write("overlong.txt", "a\xC0\xAF"s);
    write("utf8-surrogate.txt", "ab\xED\xA0\x80"s);
    write("utf8-cut.txt", "Hello \xE2\x82"s);
    write("utf8-mark-nul.txt", "\xEF\xBB\xBFHi\0"s);
    write("utf16le-no-mark.txt", "H\0e\0l\0l\0o\0.\0"s);
    write("utf16be-no-mark.txt", "\0H\0e\0l\0l\0o\0."s);
    write("utf32le-no-mark.txt", "H\0\0\0i\0\0\0.\0\0\0"s);
    write("utf32be-no-mark.txt", "\0\0\0H\0\0\0i\0\0\0."s);
    write("empty.txt", "");
    write("blank.txt", "  \n\r\n\t \n");
    write("utf8-mark-only.txt", "\xEF\xBB\xBF");
    write("utf16-mark-only.txt", "\xFF\xFE");
    write("utf16-mark-blank.txt", "\xFE\xFF\0 \0\n"s);
    write("a.txt", "Zebra crossing ahead.");
    write("g.txt", "Green light.");
    const std::string notes = "Notes to keep.\n";
    write("notes.txt", notes);
    fs::create_symlink("notes.txt", folder + "/notes-link.txt");
    fs::create_hard_link(folder + "/notes.txt", folder + "/notes-hard.txt");
    // A voice folder without voices: the token file missing, or empty.
    fs::create_directories(folder + "/no-voices/Talvex");
    fs::create_directories(folder + "/empty-voices/Talvex");
    write("empty-voices/Talvex/voice-tokens.ini", "");
    const std::string noVoices = "TALVEX_COMMON_DIR=" + quote(folder + "/no-voices");
    const std::string emptyVoices = "TALVEX_COMMON_DIR=" + quote(folder + "/empty-voices");
    const std::string oneText = "only one text per call, from one place";
    const std::string standin = "--voice Talvex_en-US_Standin ";

    struct Case {
        const char* label;
        std::string args;
        int exitCode;
        std::vector<std::string> said;     // each in the message
        std::vector<std::string> notSaid = {};  // none in the message
        std::string environment = {};           // for say()
        // Refused only once the voice is loaded: run without --verbose, and
        // standard error holds the one line of `said` and nothing else.
        bool onlyThat = false;
    };
    const Case cases[] = {
        // One text per call, from one place: never one spoken and another dropped.
        {"a text, then a file", "-o bad.wav 'Zebra crossing' --file a.txt", 2, {oneText, "usage:"}},
        {"a file, then a text", "-o bad.wav --file a.txt 'Zebra crossing'", 2, {oneText}},
        {"a text, then standard input", "-o bad.wav text - <g.txt", 2, {oneText}},
        {"two files", "-o bad.wav --file a.txt --file g.txt", 2, {oneText}},
        {"a file, then standard input", "-o bad.wav --file a.txt - <g.txt", 2, {oneText}},
        {"standard input, then a file", "-o bad.wav - --file a.txt <g.txt", 2, {oneText}},
        // The output is the text's own file, under any name: refused before
        // anything is read or written.
        {"output is the file", "--file notes.txt -o notes.txt", 2,
         {"the output notes.txt is the text's file notes.txt: the WAV file would overwrite the text"}},
        {"output is the file by another name", "--file ./notes.txt -o notes.txt", 2, {"would overwrite the text"}},
        {"output is a link to the file", "--file notes.txt -o notes-link.txt", 2, {"would overwrite the text"}},
        {"output is a hard link of the file", "--file notes-hard.txt -o notes.txt", 2, {"would overwrite the text"}},
        {"output is standard input's file", "-o notes.txt - <notes.txt", 2,
         {"the output notes.txt is the text's file (on standard input)"}},
        // A write error is all that is told, with the system's reason.
        {"a full device", standin + "-o /dev/full Hello.", 1,
         {"talvex-say: cannot write /dev/full: No space left on device\n"}, {}, "", true},
        {"a missing folder", standin + "-o no-folder/out.wav Hello.", 1,
         {"talvex-say: cannot write no-folder/out.wav: No such file or directory\n"}, {}, "", true},
        // Nothing to speak: told, and no WAV file.
        {"an empty text", "-o bad.wav ''", 1, {"the text is empty: nothing to speak, so no WAV file is written"},
         {"-1 ms"}},
        {"an empty file", "-o bad.wav --file empty.txt", 1, {"empty.txt is empty: nothing to speak"}, {"-1 ms"}},
        {"blanks and line breaks", "-o bad.wav --file blank.txt", 1,
         {"blank.txt holds only white space (spaces, tabs, line breaks): nothing to speak"}, {"-1 ms"}},
        {"blanks on standard input", "-o bad.wav - <blank.txt", 1, {"standard input holds only white space"}},
        {"a UTF-8 mark alone", "-o bad.wav --file utf8-mark-only.txt", 1,
         {"utf8-mark-only.txt holds only a byte-order mark: nothing to speak"}},
        {"a UTF-16 mark alone", "-o bad.wav --file utf16-mark-only.txt", 1, {"holds only a byte-order mark"}},
        {"a UTF-16 mark and blanks", "-o bad.wav --file utf16-mark-blank.txt", 1, {"holds only white space"}},
        // The speech API's text ends at a NUL: nothing after it could be spoken.
        {"NUL in a file", "--file nul.txt -o bad.wav", 1, {"nul.txt holds a NUL character at byte offset 5"},
         {"looks like"}},
        // Read errors name the path.
        {"a directory", "--file adir -o bad.wav", 1, {"cannot read adir: Is a directory"}},
        {"no such file", "--file nothere.txt -o bad.wav", 1, {"cannot read nothere.txt: No such file"}},
        {"a read error after opening", "--file /proc/self/mem -o bad.wav", 1, {"cannot read /proc/self/mem: "}},
        {"standard input a directory", "-o bad.wav - <adir", 1, {"cannot read standard input: Is a directory"}},
        {"NUL on standard input", "-o bad.wav - <nul.txt", 1,
         {"standard input holds a NUL character at byte offset 5"}},
        {"NUL in UTF-16", "--file utf16-nul.txt -o bad.wav", 1, {"NUL character at byte offset 4"}},
        {"NUL after a UTF-8 mark", "--file utf8-mark-nul.txt -o bad.wav", 1, {"NUL character at byte offset 5"}},
        // Ill-formed text and encodings not read.
        {"UTF-16 of an odd length", "--file utf16-odd.txt -o bad.wav", 1,
         {"UTF-16 (little-endian byte-order mark)", "odd number of bytes (5)"}},
        {"UTF-16 lone high surrogate", "--file utf16-lone-high.txt -o bad.wav", 1,
         {"lone surrogate 0xD800 at byte offset 4"}},
        {"UTF-16 high surrogate at the end", "--file utf16-high-at-end.txt -o bad.wav", 1,
         {"lone surrogate 0xD83D at byte offset 4"}},
        {"UTF-16 lone low surrogate", "--file utf16-lone-low.txt -o bad.wav", 1,
         {"UTF-16 (big-endian byte-order mark)", "lone surrogate 0xDC00 at byte offset 4"}},
        {"UTF-32", "--file utf32.txt -o bad.wav", 1, {"is UTF-32", "not read"}},
        {"Latin-1", "--file latin1.txt -o bad.wav", 1, {"is not UTF-8: ill-formed byte 0xFC at byte offset 2"}},
        {"overlong UTF-8", "--file overlong.txt -o bad.wav", 1, {"ill-formed byte 0xC0 at byte offset 1"}},
        {"UTF-8 of a surrogate", "--file utf8-surrogate.txt -o bad.wav", 1, {"ill-formed byte 0xED at byte offset 2"}},
        {"UTF-8 cut at the end", "--file utf8-cut.txt -o bad.wav", 1, {"ill-formed byte 0xE2 at byte offset 6"}},
        // UTF-16 and UTF-32 without a byte-order mark hold NUL bytes.
        {"UTF-16 without a mark", "--file utf16le-no-mark.txt -o bad.wav", 1,
         {"NUL character at byte offset 1: the text looks like UTF-16 (little-endian) without a byte-order mark"}},
        {"big-endian UTF-16 without a mark", "--file utf16be-no-mark.txt -o bad.wav", 1,
         {"NUL character at byte offset 0: the text looks like UTF-16 (big-endian) without a byte-order mark"}},
        {"UTF-32 without a mark", "--file utf32le-no-mark.txt -o bad.wav", 1,
         {"looks like UTF-32 (little-endian) without a byte-order mark"}},
        {"big-endian UTF-32 without a mark", "- -o bad.wav <utf32be-no-mark.txt", 1,
         {"standard input holds a NUL character at byte offset 0: the text looks like UTF-32 (big-endian)"}},
        // An empty value is a usage error, never the default.
        {"empty output", "-o '' Hello.", 2, {"-o needs a value that is not empty", "usage:"}},
        {"empty voice", "--voice '' -o bad.wav Hello.", 2, {"--voice needs a value that is not empty"}},
        {"empty file", "--file '' -o bad.wav", 2, {"--file needs a value that is not empty"}},
        // A voice of another engine, listed by --list-voices.
        {"outside voice", "--voice TalvexOutside_en-US -o bad.wav Hello.", 1,
         {"the voice TalvexOutside_en-US belongs to another engine, which this program cannot create"}},
        // No voice installed: where the program looked, and what to set.
        {"no voice to list", "--list-voices", 1,
         {"found no voice: " + folder + "/no-voices/Talvex/voice-tokens.ini does not exist (TALVEX_COMMON_DIR=" +
          folder + "/no-voices)", "set TALVEX_COMMON_DIR"},
         {}, noVoices},
        {"an empty voice list", "--list-voices", 1,
         {"found no voice: " + folder + "/empty-voices/Talvex/voice-tokens.ini lists none"}, {}, emptyVoices},
        {"no voice to speak with", "-o bad.wav Hello.", 1, {"found no voice: ", "does not exist"}, {}, noVoices},
        // The module as the user named it, not a file derived from it.
        {"missing module", "--register-voice Extra --internal-name x --module /nonexistent/lib.so", 1,
         {"cannot use the module /nonexistent/lib.so: No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SayRun r = say(c.args, c.environment, /*verbose=*/!c.onlyThat);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.onlyThat) {
            EXPECT_EQ(r.err, c.said.at(0));
        }
        for (const std::string& word : c.said)
            EXPECT_NE(r.err.find(word), std::string::npos) << r.err;
        for (const std::string& word : c.notSaid)
            EXPECT_EQ(r.err.find(word), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("libvoxbridge.so"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder + "/bad.wav"));
        EXPECT_TRUE(r.words.empty());
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readFile(folder + "/notes.txt"), notes) << "the text was overwritten";
    }
    EXPECT_EQ(readFile(folder + "/common/Talvex/voice-tokens.ini").find("[Extra]"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/no-folder"));
}

// Audio beyond what a WAV file can hold (4 GiB; a lower limit here, through
// TALVEX_MAX_WAV_BYTES) ends the speaking with a clear error, and the file is
// a valid WAV of the whole samples that fit.
TEST_F(SayTest, AudioBeyondWhatAWavFileHoldsStopsWithAValidFile)
{
    struct Case {
        const char* limit;
        uint32_t dataBytes;  // what the file holds
    };
    const Case cases[] = {{"30000", 30000}, {"30001", 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const SayRun r = say("--voice Talvex_en-US_Standin -o big.wav " +
                                 quote("A text much longer than the limit allows, spoken as tones."),
                             std::string("TALVEX_MAX_WAV_BYTES=") + c.limit);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("talvex-say: cannot write big.wav: the audio would pass ") + c.limit +
                             " bytes, the most a WAV file can hold; the file holds the first 0.7 s of the speech, "
                             "and the rest of the text was not spoken"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("bytes of audio"), std::string::npos) << r.err;
        EXPECT_TRUE(r.words.empty());
        Wav w;
        ASSERT_TRUE(readWav(folder + "/big.wav", w));
        EXPECT_EQ(w.samples.size() * 2, c.dataBytes);
        EXPECT_EQ(fs::file_size(folder + "/big.wav"), 44u + c.dataBytes);
        const std::string bytes = readFile(folder + "/big.wav");
        const uint32_t riff = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8 |
                              static_cast<uint8_t>(bytes[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[7])) << 24;
        EXPECT_EQ(riff, 36 + c.dataBytes);
    }
    // Within the limit the same text is spoken whole.
    const SayRun whole = say("--voice Talvex_en-US_Standin -o whole.wav " + quote("Hello."),
                             "TALVEX_MAX_WAV_BYTES=100000000");
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
}

// A byte-order mark says how the text is written and is no part of it: word
// positions count UTF-16 units from the first character after the mark.
TEST_F(SayTest, AByteOrderMarkIsReadAndLeftOutOfTheText)
{
    const std::string text = "Hello world.";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char c : text) {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    struct Case {
        const char* label;
        std::string bytes;
        bool onStandardInput;
    };
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + text, false},
        {"UTF-8 mark on standard input", "\xEF\xBB\xBF" + text, true},
        {"UTF-16 little-endian", le, false},
        {"UTF-16 big-endian", be, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(folder + "/marked.txt", std::ios::binary) << c.bytes;
        const SayRun r = say(std::string("--voice Talvex_en-US_Standin -o marked.wav ") +
                             (c.onStandardInput ? "- <marked.txt" : "--file marked.txt"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_FALSE(r.words.empty()) << r.err;
        EXPECT_EQ(r.words[0].position, 0u);
        EXPECT_EQ(r.words[0].length, 5u);
        EXPECT_EQ(r.words[0].text, "Hello");
        bool world = false;
        for (const WordLine& w : r.words)
            world |= w.position == 6 && w.text.rfind("world", 0) == 0;
        EXPECT_TRUE(world) << r.out;
    }
}

// The demo's default voice is a vendor voice: make-demo-folder puts the
// vendor bundle in the vendor SDK's install folder, so talvex-say alone
// speaks Hebrew with it. TALVEX_VENDOR_BUNDLE_DIRS still overrides; naming
// no bundle there makes the worker answer with an error, which the user
// hears of with the place of its cause.
TEST_F(SayTest, TheDemoVoiceSpeaksFromTheVendorInstallFolder)
{
    // Every run asks the vendor voice anew, not the worker's audio cache.
    settings("[general]\nuse_cache=no\n");
    EXPECT_TRUE(fs::exists(folder + "/common/ProgramFilesX86/Veska2Bundle/Veska2/libAcaTTS.so"));
    // shalom olam.
    const std::string hebrew = quote("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d.");
    const SayRun spoken = say(hebrew + " -o hebrew.wav", "", /*verbose=*/false);
    ASSERT_EQ(spoken.exitCode, 0) << spoken.err;
    Wav w;
    ASSERT_TRUE(readWav(folder + "/hebrew.wav", w));
    expectSpeech(w, "Hebrew through the vendor voice");
    // The second install folder serves when the first is missing.
    fs::create_directories(folder + "/common/ProgramFiles/Veska2Bundle");
    fs::rename(folder + "/common/ProgramFilesX86/Veska2Bundle/Veska2",
               folder + "/common/ProgramFiles/Veska2Bundle/Veska2");
    const SayRun second = say(hebrew + " -o second.wav", "", /*verbose=*/false);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    ASSERT_TRUE(readWav(folder + "/second.wav", w));
    expectSpeech(w, "Hebrew from the second install folder");

    const std::string override = "TALVEX_VENDOR_BUNDLE_DIRS=" + quote(folder + "/no-such-bundle");
    const std::string told = "talvex-say: the voice gave no audio: the worker answered with an error";
    const std::string where = "log_enabled=yes in section [general] of " + folder + "/roaming/Talvex.ini";
    struct Case {
        const char* label;
        const char* settings;
        bool verbose;
    };
    const Case cases[] = {
        {"quiet", "[general]\nuse_cache=no\n", false},
        {"verbose", "[general]\nuse_cache=no\n", true},
        {"with the logs on", "[general]\nuse_cache=no\nlog_enabled=yes\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        settings(c.settings);
        const SayRun failed = say(hebrew + " -o failed.wav", override, c.verbose);
        EXPECT_EQ(failed.exitCode, 1) << failed.err;
        EXPECT_NE(failed.err.find(told), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find(where), std::string::npos) << failed.err;
    }
    // The cause is in the worker's log.
    EXPECT_NE(workerLog().find("[vendorhost] FAILURE: Not installed"), std::string::npos) << workerLog();
}

// Registering a voice loads the bridge, which writes notes of its own: they
// show with --verbose only.
TEST_F(SayTest, RegisteringAVoiceShowsTheLibrariesNotesOnlyWhenVerbose)
{
    const std::string args =
        "--register-voice Extra --internal-name talvex-he-demo --module " + quote(binDir() + "/libvoxcom.so");
    const SayRun quiet = say(args, "", /*verbose=*/false);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_NE(quiet.out.find("registered Extra (talvex-he-demo)"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out.find("libvoxbridge"), std::string::npos) << quiet.out;

    const SayRun verbose = say(args);
    ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
    EXPECT_NE(verbose.out.find("registered Extra (talvex-he-demo)"), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.err.find("[libvoxbridge]"), std::string::npos) << verbose.err;
}

TEST_F(SayTest, AbortMidTextEndsTheSpeakingPromptly)
{
    settings("[general]\nuse_cache=no\nlog_enabled=yes\n");
    const auto sentence = [](int i) {
        return "Sentence number " + std::to_string(i * 13) + " of a long text that goes on and on. ";
    };
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += sentence(i);
    std::ofstream(folder + "/long.txt") << text;
    // The outside voice speaks each sentence with one helper run. The
    // application aborts as soon as the first audio has arrived: a point in
    // the speech, not a time, so the outcome is the same on any machine.
    const SayRun r = say("--voice Talvex_he-IL_Demo --abort-after-audio-ms 1 --file long.txt -o abort.wav");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(" ms after the abort"), std::string::npos)
        << "the abort was never asked for\n"
        << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    // Speaking stopped at once: the bridge keeps at most three sentences in
    // the worker's queue and sends no new one once the abort is seen, so the
    // worker was asked for a handful of the 150 sentences (the three first,
    // and one more when the first answer ends its sentence before the abort
    // is looked at).
    const std::string log = workerLog();
    size_t requests = 0;
    for (size_t at = log.find("Got speak request"); at != std::string::npos;
         at = log.find("Got speak request", at + 1))
        ++requests;
    EXPECT_GE(requests, 1u) << log;
    EXPECT_LE(requests, 4u) << "sentences went on being sent after the abort\n" << log;
    // Nothing was taken after the abort: the file holds at most the first
    // sentence's audio.
    Wav aborted;
    ASSERT_TRUE(readWav(folder + "/abort.wav", aborted));
    EXPECT_GT(aborted.seconds(), 0.0);
    const SayRun first = say("--voice Talvex_he-IL_Demo " + quote(sentence(0)) + " -o first.wav");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    Wav firstSentence;
    ASSERT_TRUE(readWav(folder + "/first.wav", firstSentence));
    ASSERT_GT(firstSentence.seconds(), 0.5);
    EXPECT_LE(aborted.samples.size(), firstSentence.samples.size());
}

}  // namespace
