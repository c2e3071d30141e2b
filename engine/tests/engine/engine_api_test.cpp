// The exported engine API as a caller sees it: the shared library opened by
// name (only its cTalvex_ functions), and the talvex_engine_say program
// speaking through a stand-in Piper voice archive and a synthetic DNN voice.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DnnVoiceFixture.h"
#include "talvex_engine.h"

namespace {

namespace fs = std::filesystem;

// The environment variable names the bin folder itself, while the build directory gets "/bin"
// appended.
std::string binDir() {
    const char* env = std::getenv("TALVEX_BIN_DIR");
    return env ? env : std::string(TALVEX_BINARY_DIR) + "/bin";
}

// The library's exported functions, looked up by name.
struct Api {
    void* handle = nullptr;
    // F is the function pointer type the caller expects. dlsym returns an untyped pointer, so a
    // wrong F compiles and goes wrong only when called. A name that is not exported fails the test
    // but still returns null.
    template <typename F>
    F get(const char* name) {
        void* p = dlsym(handle, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
};

// Gives each test the opened library and a temporary folder of its own. Tests in one process share
// the same loaded library, so process-wide engine state carries over from one to the next.
class EngineApi : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here and not at the first call; RTLD_LOCAL
        // keeps the library's symbols out of the global scope, so they are reached through this
        // handle.
        api.handle = dlopen((binDir() + "/libtalvexengine.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(api.handle, nullptr) << dlerror();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/talvex-engine-api-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed clean-up there and does not throw out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // A stand-in Piper voice: a folder archive with its runtime's files.
    std::string makeVoice(bool streaming, int sampleRate, const std::string& extra = "") {
        // The folder name depends only on streaming, so a second call with the same flag in one
        // test overwrites the first voice.
        const fs::path voice = fs::path(folder) / (streaming ? "voice-stream" : "voice-buffer");
        fs::create_directories(voice);
        // Each temporary stream closes at the end of its statement, so the files are complete on
        // disk before the path is returned.
        std::ofstream(voice / "engine_type") << "piper\n";
        std::ofstream(voice / "lang") << "en-US";
        std::ofstream(voice / "model.onnx") << "stand-in";
        // extra is pasted inside the "standin" object after its last member, so it must be empty
        // or begin with a comma, as in ", \"fail_load\": \"...\"".
        std::ofstream(voice / "model.onnx.json")
            << "{\"audio\": {\"sample_rate\": " << sampleRate << "}, \"streaming\": " << (streaming ? "true" : "false")
            << ", \"standin\": {\"samples_per_phoneme\": 300, \"part_phonemes\": 5" << extra << "}}";
        return voice.string();
    }

    struct Run {
        // Stays -1 when the command could not be started or its shell did not exit normally, so it
        // matches none of the expected codes.
        int exitCode = -1;
        std::string out, err;
    };
    // Runs the say program through the shell and collects both output streams. args is inserted as
    // it stands: callers put single quotes round their paths and texts, and may add a redirection
    // such as "<'file'".
    Run say(const std::string& args) {
        const std::string errFile = folder + "/stderr.txt";
        // HOME points at the test folder, so files the program puts under its home directory
        // vanish with it. timeout ends a hanging program after 60 seconds with a non-zero exit
        // code. popen only pipes standard output, so standard error goes to a file that is read
        // back below.
        const std::string cmd = "HOME='" + folder + "' TALVEX_ENGINE_CACHE_KEY=00112233445566778899aabbccddeeff timeout 60 '" +
                                binDir() + "/talvex_engine_say' --resources '" + binDir() + "/resources.dat' " + args + " 2>'" + errFile + "'";
        Run r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        // pclose waits for the program to end, so the error file is complete when it is read next.
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(errFile);
        r.err.assign(std::istreambuf_iterator<char>(e), {});
        return r;
    }

    Api api;
    std::string folder;
};

struct Word {
    // Text positions are byte offsets with textEnd inclusive, so a word's length is textEnd -
    // textStart + 1. Sample positions count from the start of the round.
    int textStart, textEnd, sampleStart, sampleEnd;
};
struct Parsed {
    std::vector<int> recordCounts;
    std::vector<int> recordLast;
    std::vector<std::pair<Word, int>> words;  // with the samples delivered before its record
    std::vector<long> totals;
};
// Reads the say program's output line by line and ignores unknown kinds. A "record" line adds its
// sample count, "word" lines belong to the record before them, and a "samples" line closes a
// round. With records of 1000 and 500 samples, words after the first get 0 as their second value
// and words after the second get 1000.
Parsed parse(const std::string& out) {
    Parsed p;
    std::istringstream in(out);
    std::string line;
    int delivered = 0, before = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "record") {
            int count, rate, last;
            l >> count >> rate >> last;
            p.recordCounts.push_back(count);
            p.recordLast.push_back(last);
            // Must be taken before the count is added, since words are paired with the samples
            // delivered ahead of their own record.
            before = delivered;
            delivered += count;
        } else if (kind == "word") {
            Word w;
            l >> w.textStart >> w.textEnd >> w.sampleStart >> w.sampleEnd;
            p.words.emplace_back(w, before);
        } else if (kind == "samples") {
            long total;
            l >> total;
            p.totals.push_back(total);
            // The next round of --repeat counts its samples from zero again.
            delivered = before = 0;
        }
    }
    return p;
}

// Covers the calls that need no initialised engine: the version, the default options, and how
// null, zeroed or invalid arguments are treated.
TEST_F(EngineApi, ExportsAndDefaults) {
    auto version = api.get<cTalvexVersion (*)()>("cTalvex_GetVersion")();
    EXPECT_EQ(version.header, 96);
    EXPECT_EQ(version.partCount, 3);
    EXPECT_EQ(version.parts[0], 2);
    EXPECT_EQ(version.parts[1], 4);
    EXPECT_EQ(version.parts[2], 5);
    // Entries beyond partCount have to read as zero.
    for (int k = 3; k < 100; ++k) EXPECT_EQ(version.parts[k], 0);

    cTalvexSynthesizeOptions o;
    // Filling the struct with non-zero bytes first exposes any checked field the function leaves
    // unwritten; in a zeroed struct the null checks would pass by themselves.
    std::memset(&o, 0x5a, sizeof o);
    api.get<void (*)(cTalvexSynthesizeOptions*)>("cTalvex_CreateSynthesizeOptions")(&o);
    ASSERT_NE(o.isStopRequested, nullptr);
    // The default is a real function and not null, and it has to answer false whatever user data
    // it gets.
    EXPECT_FALSE(o.isStopRequested(nullptr));
    EXPECT_FALSE(o.isStopRequested(&o));
    EXPECT_EQ(o.speed, 1.0f);
    EXPECT_EQ(o.pitch, 1.0f);
    EXPECT_EQ(o.userData, nullptr);
    EXPECT_EQ(o.dictionaryText, nullptr);
    EXPECT_EQ(o.dictionaryPath, nullptr);
    EXPECT_EQ(o.useDenoiser, 0);
    EXPECT_EQ(o.phoneticizerOptions.phoneticize, nullptr);
    EXPECT_EQ(o.phoneticizerOptions.freeResult, nullptr);

    // Starts from values opposite to the defaults, so the checks below prove that both fields were
    // written.
    cTalvexModelLoadOptions load{"x", true};
    api.get<void (*)(cTalvexModelLoadOptions*)>("cTalvex_InitializeModelLoadOptions")(&load);
    EXPECT_EQ(load.voiceName, nullptr);
    EXPECT_FALSE(load.loadInBackground);

    // Only the cTalvex_ functions are visible.
    EXPECT_EQ(dlsym(api.handle, "splitter_Split"), nullptr);

    // Refusals and harmless calls.
    auto optimize = api.get<int (*)(int)>("cTalvex_OptimizeForNoOfThreads");
    // Zero and negative thread counts are refused with 0; a positive count is accepted with 1.
    EXPECT_EQ(optimize(0), 0);
    EXPECT_EQ(optimize(-3), 0);
    EXPECT_EQ(optimize(2), 1);
    api.get<void (*)(cTalvexModelImpl*)>("cTalvex_FreeModel")(nullptr);
    api.get<void (*)(cTalvexEngineImpl*)>("cTalvex_FreeEngine")(nullptr);
    cTalvexGeneratedAudio zero{};
    auto freeAudio = api.get<void (*)(cTalvexGeneratedAudio*)>("cTalvex_FreeGeneratedAudio");
    // Freeing twice checks that an empty result can be released and is still releasable
    // afterwards.
    freeAudio(&zero);
    freeAudio(&zero);

    // A missing archive: 0, and *out keeps its value.
    auto create = api.get<int (*)(cTalvexModelImpl**, const char*, const char*)>("cTalvex_CreateModelFromPath");
    // A made-up address that is only compared and not dereferenced. Unlike null, it tells "left
    // alone" apart from "set to null".
    cTalvexModelImpl* sentinel = reinterpret_cast<cTalvexModelImpl*>(0x1234);
    cTalvexModelImpl* model = sentinel;
    EXPECT_EQ(create(&model, (folder + "/missing.zip").c_str(), nullptr), 0);
    EXPECT_EQ(model, sentinel);
}

// Walks through the whole life of the library in one process: initialise, create an engine and a
// model, synthesise from text and from phonemes, free both objects, finalise.
TEST_F(EngineApi, BufferCallsThroughTheLibrary) {
    auto init = api.get<int (*)(const cTalvexInitOptions*)>("cTalvex_InitializeEx");
    auto finalize = api.get<void (*)()>("cTalvex_Finalize");
    auto createEngine = api.get<void (*)(cTalvexEngineImpl**)>("cTalvex_CreateEngine");
    auto freeEngine = api.get<void (*)(cTalvexEngineImpl*)>("cTalvex_FreeEngine");
    auto create = api.get<int (*)(cTalvexModelImpl**, const char*, const char*)>("cTalvex_CreateModelFromPath");
    auto freeModel = api.get<void (*)(cTalvexModelImpl*)>("cTalvex_FreeModel");
    auto lang = api.get<const char* (*)(cTalvexModelImpl*)>("cTalvex_GetVoiceLang");
    auto toBuffer = api.get<int (*)(cTalvexEngineImpl*, cTalvexModelImpl*, const char*, const cTalvexSynthesizeOptions*,
                                    cTalvexGeneratedAudio*)>("cTalvex_SynthesizeTextToBuffer");
    auto phonemesToBuffer =
        api.get<int (*)(cTalvexEngineImpl*, cTalvexModelImpl*, const char*, const cTalvexSynthesizeOptions*,
                        cTalvexGeneratedAudio*)>("cTalvex_SynthesizePhonemesToBuffer");
    auto generate = api.get<char* (*)(cTalvexModelImpl*, const char*, const cTalvexPhoneticizerOptions*)>(
        "cTalvex_GeneratePhonemesForModel");
    auto freeString = api.get<void (*)(const void*)>("cTalvex_Free");
    auto freeAudio = api.get<void (*)(cTalvexGeneratedAudio*)>("cTalvex_FreeGeneratedAudio");

    // English phonemes come from liblexon over the fixture resources folder.
    const std::string resources = binDir() + "/resources.dat";
    cTalvexInitOptions options{0, resources.c_str()};
    // Capturing begins just before init and ends right after it, so the log examined below holds
    // the start-up lines only.
    testing::internal::CaptureStderr();
    ASSERT_EQ(init(&options), 1);
    {
        // The runtimes start in their fixed order between the two progress lines.
        const std::string log = testing::internal::GetCapturedStderr();
        // Position of each expected line in the log; ascending positions prove the order. A
        // missing last line would give npos, the largest size_t, and still count as sorted, so the
        // loop also checks each line by itself.
        std::vector<size_t> at;
        // libLumivox starts with its first voice, not here.
        EXPECT_EQ(log.find("[LVX_RUN]"), std::string::npos) << log;
        for (const char* line : {"[talvex] Initializing audio engines...\n",
                                 "[dnn] Git revision: ", "[talvex] Initializing phoneme engines...\n",
                                 "[talvex] Initialization done\n"}) {
            at.push_back(log.find(line));
            EXPECT_NE(at.back(), std::string::npos) << line << "\n" << log;
        }
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
    }
    cTalvexEngineImpl* engine = nullptr;
    createEngine(&engine);
    ASSERT_NE(engine, nullptr);
    cTalvexModelImpl* model = nullptr;
    ASSERT_EQ(create(&model, makeVoice(false, 22050).c_str(), nullptr), 1);
    // The voice's lang file says "en-US"; the engine reports it in lower case with an underscore.
    EXPECT_STREQ(lang(model), "en_us");

    // Null options mean the defaults; null text fails with 0.
    cTalvexGeneratedAudio audio;
    ASSERT_EQ(toBuffer(engine, model, "Hello world. How are you?", nullptr, &audio), 1);
    EXPECT_GT(audio.sampleCount, 0);
    EXPECT_EQ(audio.sampleRate, 22050);
    ASSERT_NE(audio.timings, nullptr);
    // The five words are "Hello", "world.", "How", "are" and "you?". Entry 2 is "How", which
    // starts at byte 13 because "Hello world. " takes up bytes 0 to 12.
    EXPECT_EQ(audio.timings->count, 5);
    EXPECT_EQ(audio.timings->entries[2].textStart, 13);
    freeAudio(&audio);
    // Freeing also clears the pointers, so the same struct can be reused for the next call.
    EXPECT_EQ(audio.samples, nullptr);
    EXPECT_EQ(audio.timings, nullptr);
    EXPECT_EQ(toBuffer(engine, model, nullptr, nullptr, &audio), 0);

    // The returned string belongs to the caller, who hands it back through cTalvex_Free once the
    // synthesis below has used it.
    char* phonemes = generate(model, "Hello world.", nullptr);
    ASSERT_NE(phonemes, nullptr);
    ASSERT_EQ(phonemesToBuffer(engine, model, phonemes, nullptr, &audio), 1);
    EXPECT_GT(audio.sampleCount, 0);
    // Phoneme input has no text whose words could be timed, so the result carries no timings.
    EXPECT_EQ(audio.timings, nullptr);
    freeAudio(&audio);
    freeString(phonemes);

    // The model and the engine are released before finalize shuts down what they run on.
    freeModel(model);
    freeEngine(engine);
    finalize();
}

TEST_F(EngineApi, SayProgramSpeaksWithTimingsAndUsesTheCache) {
    // A non-ASCII folder is used exactly as given.
    const std::string cache = folder + "/C\xC3\xA4" "che2";
    for (bool streaming : {false, true}) {
        const std::string voice = makeVoice(streaming, streaming ? 16000 : 22050);
        const std::string text = "Hello world. How are you?";
        const std::string wav = folder + "/out.wav";
        // Both voices share one cache folder. Within a run, the first round synthesises the text
        // and the second should find its sentences in the cache.
        Run r = say("--cache '" + cache + "' --repeat 2 '" + voice + "' '" + text + "' '" + wav + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Parsed p = parse(r.out);
        ASSERT_EQ(p.totals.size(), 2u);
        EXPECT_GT(p.totals[0], 0);
        EXPECT_EQ(p.totals[0], p.totals[1]) << "the cached round gives the same audio";
        // A WAV file is a 44-byte header plus two bytes per 16-bit sample, so 1000 samples make
        // 2044 bytes. The match also shows that the file holds one round and not both.
        EXPECT_EQ(static_cast<long>(fs::file_size(wav)), 44 + 2 * p.totals[1]);
        EXPECT_NE(r.err.find("[talvex] Cache hit"), std::string::npos);
        if (streaming) {
            EXPECT_NE(r.err.find("Part, appended"), std::string::npos);
        }

        // "How" (byte 13) starts where the first sentence's records end: it
        // comes with the second sentence's first record.
        bool found = false;
        // The words of both rounds are in this list, so found limits the check to the first
        // round's "How".
        for (auto& [w, before] : p.words)
            if (w.textStart == 13 && !found) {
                found = true;
                EXPECT_GT(before, 0);
                EXPECT_EQ(w.sampleStart, before) << streaming;
            }
        EXPECT_TRUE(found) << r.out;
        // The last record of each round is flagged last.
        EXPECT_EQ(p.recordLast.back(), 1);
    }
    int entries = 0;
    // rfind with position 0 is a starts-with test. The count covers both voices, and the repeated
    // rounds must not have added entries of their own.
    for (const auto& e : fs::directory_iterator(cache))
        if (e.path().filename().string().rfind("synth_e_", 0) == 0 && e.path().extension() == ".dat") ++entries;
    EXPECT_EQ(entries, 4) << "two sentences of two voices";
}

// Offsets must count bytes, not characters: "é" takes two bytes in UTF-8, so "Café" spans bytes 0
// to 4. Offsets counted in characters would cut the later words in the wrong places.
TEST_F(EngineApi, SayProgramTimingsPointAtNonAsciiWords) {
    const std::string voice = makeVoice(true, 22050);
    const std::string text = "Caf\xC3\xA9 cr\xC3\xA8me. Na\xC3\xAFve words here.";
    Run r = say("'" + voice + "' '" + text + "' '" + folder + "/out.wav'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> got;
    for (auto& [w, before] : parse(r.out).words) got.push_back(text.substr(w.textStart, w.textEnd - w.textStart + 1));
    EXPECT_EQ(got, (std::vector<std::string>{"Caf\xC3\xA9", "cr\xC3\xA8me.", "Na\xC3\xAFve", "words", "here."}));
}

// Long sentences cut by the engine's splitter, with characters beyond U+FFFF,
// repeated words, CJK and accented letters before and after the cuts: every
// word event names one whole word at its bytes, each word once, in order, in
// both the callback and the buffer form. One text holds every sentence, so
// each form starts the program once.
TEST_F(EngineApi, SayProgramWordEventsCoverWholeWordsOfLongSentences) {
    // One code point, but four bytes in UTF-8 and two units in UTF-16, so an offset counted in the
    // wrong unit drifts with every occurrence.
    const std::string smile = "\xF0\x9F\x98\x80";
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int k = 0; k < n; ++k) out += s;
        return out;
    };
    // Repeated words catch a search that finds the wrong occurrence of the same text. The long
    // runs of "b" leave no space to cut at, so a word split by the engine must still be reported
    // once and whole.
    const std::string sentences[] = {
        "The " + repeat("world ", 45) + "ends here.",
        smile + std::string(250, 'b') + ".",
        smile + std::string(200, 'b') + " world.",
        "Hi " + smile + smile + " there " + repeat("ab ", 70) + smile + "x " + smile + " " + repeat("cd ", 70) + "end.",
        smile + smile + " " + repeat("b ", 350) + "end.",
        repeat("\xE4\xBD\xA0\xE5\xA5\xBD ok ", 50) + repeat(smile + "\xE4\xB8\xAD ok ", 40) + "end.",
        repeat("Caf\xC3\xA9 cr\xC3\xA8me ", 25) + repeat("na\xC3\xAFve e\xCC\x81te\xCC\x81 ", 12) + "fin.",
    };
    std::string text;
    for (const std::string& s : sentences) text += (text.empty() ? "" : " ") + s;
    std::vector<std::pair<int, int>> words;  // first and last byte
    // Builds the expected list: each run of bytes between spaces, with an inclusive end. "Hi yo"
    // gives (0, 1) and (3, 4). For the last word find returns npos, which min turns into the
    // text's length, and i then moves past the end and stops the loop.
    for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find(' ', i), text.size());
        if (end > i) words.emplace_back(static_cast<int>(i), static_cast<int>(end - 1));
        i = end + 1;
    }
    // The text reaches the program on standard input, selected by the "-" argument below, so its
    // length does not burden the command line.
    std::ofstream(folder + "/text.txt") << text;
    const std::string voice = makeVoice(true, 22050);
    for (const char* form : {"", "--buffer "}) {
        SCOPED_TRACE(*form ? "buffer" : "callback");
        Run r = say(std::string(form) + "'" + voice + "' - '" + folder + "/out.wav' <'" + folder + "/text.txt'");
        // Only the last 3000 bytes of the error output are shown on failure.
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        std::vector<std::pair<int, int>> timed;
        for (auto& [w, before] : parse(r.out).words) timed.emplace_back(w.textStart, w.textEnd);
        // Has to be an ASSERT: the loop below indexes timed by the size of words and would read
        // past the end if events were missing.
        ASSERT_EQ(timed.size(), words.size()) << r.out.substr(0, 3000);
        for (size_t k = 0; k < words.size(); ++k)
            EXPECT_EQ(timed[k], words[k]) << "word " << k << ": "
                                          << text.substr(words[k].first, words[k].second - words[k].first + 1);
    }
}

// A sentence through the DNN runner with each vocoder: durations, acoustic
// pass and PARAVOC at 22050 Hz or the built-in Lpcvox network at 16 kHz;
// the audio is not silent and every word is timed, in order, inside it.
TEST_F(EngineApi, SayProgramSpeaksASentenceWithASyntheticDnnVoice) {
    struct Case {
        const char* vocoder;
        int sampleRate;
    };
    for (const Case& c : {Case{"PARAVOC", 22050}, Case{"LPCVOX", 16000}}) {
        SCOPED_TRACE(c.vocoder);
        dnnfixture::VoiceSpec spec;
        spec.voiceName = "";  // a folder loaded without a name
        spec.vocoder = c.vocoder;
        spec.sampleRate = c.sampleRate;
        spec.symbolWidth = 1;
        spec.acousticHidden = {64, 64};
        const fs::path voice = fs::path(folder) / (std::string("dnn-voice-") + c.vocoder);
        dnnfixture::WriteFolder(voice, dnnfixture::MakeVoice(spec));
        const std::string text = "Hello world. How are you today?";
        const std::string wav = folder + "/out-" + c.vocoder + ".wav";
        Run r = say("'" + voice.string() + "' '" + text + "' '" + wav + "'");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Parsed p = parse(r.out);
        ASSERT_EQ(p.totals.size(), 1u) << r.out;
        // The bound is 11025 samples: half a second at 22050 Hz and about 0.69 seconds at 16000
        // Hz.
        EXPECT_GT(p.totals[0], 22050 / 2) << "about half a second or more of speech";
        std::vector<std::string> got;
        // Starting at -1 lets the first word begin at sample 0 while each later word must begin
        // strictly after the one before.
        int lastStart = -1;
        for (auto& [w, before] : p.words) {
            got.push_back(text.substr(w.textStart, w.textEnd - w.textStart + 1));
            EXPECT_GT(w.sampleStart, lastStart);
            EXPECT_LE(w.sampleEnd, p.totals[0]);
            lastStart = w.sampleStart;
        }
        EXPECT_EQ(got, (std::vector<std::string>{"Hello", "world.", "How", "are", "you", "today?"})) << r.out;
        // The unload message in the log shows that the program released the voice before it ended.
        EXPECT_NE(r.err.find("[dnn] unloading model"), std::string::npos) << r.err;
        // The written audio holds sound, not only silence.
        std::ifstream in(wav, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 44u);
        size_t loud = 0;
        // Skips the 44-byte WAV header and steps through the samples two bytes at a time; the i +
        // 1 test keeps an odd last byte from being read as half a sample.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
            // Samples are stored low byte first. The casts to uint8_t stop a byte of 0x80 or more
            // from being sign-extended: 0x9C 0x00 must read as 156, not -100.
            const int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                        static_cast<uint8_t>(bytes[i + 1]) << 8);
            if (sample > 100 || sample < -100) ++loud;
        }
        // Halving the byte count after the header gives the number of samples, so 22044 bytes hold
        // 11000 samples and more than 1100 of them must be loud.
        EXPECT_GT(loud, (bytes.size() - 44) / 2 / 10) << "at least a tenth of the samples are audible";
    }
}

TEST_F(EngineApi, FailedBackgroundLoadFailsEachUseButFreesCleanly) {
    const std::string voice = makeVoice(false, 22050, ", \"fail_load\": \"broken network\"");
    Run r = say("--background '" + voice + "' 'Hello.' '" + folder + "/out.wav'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("[talvex] loading error: loading failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("record"), std::string::npos) << "no record follows a failure";
}

TEST_F(EngineApi, SayProgramReportsAMissingVoice) {
    Run r = say("'" + folder + "/nothing.zip' 'Hi.' '" + folder + "/out.wav'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("model loading error: "), std::string::npos) << r.err;
    // Without a voice, text and output file the program exits with 1, which keeps wrong usage
    // apart from the 2 of a voice that fails to load.
    EXPECT_EQ(say("").exitCode, 1);
}

}  // namespace
