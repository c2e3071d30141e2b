// talvex_engine_say: speaks a text with a voice archive through the engine
// API into a 16-bit mono WAV file and prints what the API delivered:
//   record <sampleCount> <sampleRate> <last>     one line per callback record
//   word <textStart> <textEnd> <sampleStart> <sampleEnd> <the word's bytes>
//   samples <total>
// Exit codes: 0 done, 1 bad command line, 2 the engine API failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "talvex_engine.h"

namespace {

// Goes to standard error even for --help, so standard output carries nothing but the record, word
// and samples lines.
void usage() {
    std::fprintf(stderr,
                 "usage: talvex_engine_say [options] <voice archive> <text | -> <out.wav>\n"
                 "  text '-' reads the text from standard input\n"
                 "  --resources PATH   resource archive of the phoneme front\n"
                 "  --voice NAME       voice name the archive must carry\n"
                 "  --cache DIR        engine cache folder (off without it)\n"
                 "  --speed X          tempo factor (1.0)\n"
                 "  --pitch X          pitch factor (1.0)\n"
                 "  --dictionary PATH  replacement dictionary file\n"
                 "  --buffer           one buffer instead of the callback form\n"
                 "  --background       load the model in the background\n"
                 "  --repeat N         speak the text N times (cache checks)\n");
}

// Collects what onAudio receives. text is borrowed from main and must outlive the synthesis; it is
// needed to print the bytes of each word. The sample rate stays at 22050 if no record brings a
// positive one.
struct Output {
    const std::string* text = nullptr;
    std::vector<int16_t> samples;
    int sampleRate = 22050;
};

void printTimings(const Output& out, const cTalvexTimingsList* timings) {
    if (!timings) return;
    for (int k = 0; k < timings->count; ++k) {
        const cTalvexTimingEntry& e = timings->entries[k];
        std::string word;
        // textEnd is inclusive: 0 to 4 selects five bytes, "Hello" in "Hello world". The sign is
        // tested before the cast to size_t, where a negative value would turn huge. A range
        // outside the text still prints its line, with an empty word.
        if (e.textStart >= 0 && e.textEnd >= e.textStart && static_cast<size_t>(e.textEnd) < out.text->size())
            word = out.text->substr(static_cast<size_t>(e.textStart), static_cast<size_t>(e.textEnd - e.textStart + 1));
        std::printf("word %d %d %d %d %s\n", e.textStart, e.textEnd, e.sampleStart, e.sampleEnd, word.c_str());
    }
}

// Serves both forms: the engine calls it for each record, and main calls it once for the single
// buffer. It copies the samples, so nothing of audio is needed after it returns.
void onAudio(cTalvexGeneratedAudio* audio, bool last, void* userData) {
    auto* out = static_cast<Output*>(userData);
    std::printf("record %d %d %d\n", audio->sampleCount, audio->sampleRate, last ? 1 : 0);
    // A record without samples still prints its line and timings, but adds nothing to the output.
    if (audio->samples && audio->sampleCount > 0)
        out->samples.insert(out->samples.end(), audio->samples, audio->samples + audio->sampleCount);
    if (audio->sampleRate > 0) out->sampleRate = audio->sampleRate;
    printTimings(*out, audio->timings);
}

// Writes the lowest byte first whatever the host's byte order: 22050 (0x5622) in four bytes
// becomes 22 56 00 00.
void putLE(std::ofstream& f, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) f.put(static_cast<char>((v >> (8 * k)) & 0xff));
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 bytes "WAVE", 24 for the format
    // chunk, 8 for the data chunk's header, then the samples. For 100 samples that is 36 + 200 =
    // 236, in a file of 244 bytes.
    putLE(f, 36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    putLE(f, 16, 4);
    putLE(f, 1, 2);  // PCM
    putLE(f, 1, 2);  // mono
    putLE(f, static_cast<uint32_t>(sampleRate), 4);
    // Bytes per second: one channel of two bytes per sample, so 22050 Hz gives 44100. The next two
    // fields are the bytes per sample frame and the bits per sample.
    putLE(f, static_cast<uint32_t>(sampleRate) * 2, 4);
    putLE(f, 2, 2);
    putLE(f, 16, 2);
    f.write("data", 4);
    putLE(f, dataBytes, 4);
    for (int16_t s : samples) putLE(f, static_cast<uint16_t>(s), 2);
    // Flushing before the state is tested makes a late write error, such as a full disk, count as
    // failure.
    return static_cast<bool>(f.flush());
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources, voiceName, cacheDir, dictionary;
    float speed = 1.0f, pitch = 1.0f;
    bool buffer = false, background = false;
    int repeat = 1;
    std::vector<std::string> positional;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // Takes the next argument as the option's value and moves k past it, so the loop does not
        // read it again. It is taken even when it starts with "--"; false means that there is
        // none.
        auto value = [&](std::string& target) {
            if (k + 1 >= argc) return false;
            target = argv[++k];
            return true;
        };
        std::string v;
        if (arg == "--resources") {
            if (!value(resources)) return usage(), 1;
        } else if (arg == "--voice") {
            if (!value(voiceName)) return usage(), 1;
        } else if (arg == "--cache") {
            if (!value(cacheDir)) return usage(), 1;
        } else if (arg == "--dictionary") {
            if (!value(dictionary)) return usage(), 1;
        } else if (arg == "--speed" || arg == "--pitch" || arg == "--repeat") {
            if (!value(v)) return usage(), 1;
            char* end = nullptr;
            const double d = std::strtod(v.c_str(), &end);
            // The whole argument has to be a number, so "1.5x" fails on the leftover 'x'. Writing
            // !(d > 0.0) rather than d <= 0.0 also rejects NaN, and the upper bound rejects
            // infinity.
            if (!end || *end || !(d > 0.0) || d > 1000.0) return usage(), 1;
            if (arg == "--speed") speed = static_cast<float>(d);
            if (arg == "--pitch") pitch = static_cast<float>(d);
            // The fraction is cut off: 2.9 speaks twice, while 0.5 becomes 0 and is refused by the
            // repeat check after the loop.
            if (arg == "--repeat") repeat = static_cast<int>(d);
        } else if (arg == "--buffer") {
            buffer = true;
        } else if (arg == "--background") {
            background = true;
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            usage();
            return 1;
        } else {
            // A lone "-" lands here because the unknown-option test needs more than two
            // characters; it must, as it stands for standard input. An argument with a single
            // dash, such as "-x", also counts as positional.
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3 || repeat < 1) {
        usage();
        return 1;
    }
    std::string text = positional[1];
    if (text == "-") {
        std::ostringstream all;
        all << std::cin.rdbuf();
        text = all.str();
    }

    cTalvexInitOptions init;
    // Fills in the defaults first; only the fields set afterwards differ from them. The load and
    // synthesis options below follow the same order.
    cTalvex_InitializeInitOptions(&init);
    init.resourcesPath = resources.c_str();
    if (!cTalvex_InitializeEx(&init)) {
        std::fprintf(stderr, "talvex_engine_say: initialisation failed\n");
        return 2;
    }
    cTalvexEngineImpl* engine = nullptr;
    cTalvex_CreateEngine(&engine);
    // Success is judged by the pointer alone, which is why engine starts as null.
    if (!engine) {
        cTalvex_Finalize();
        return 2;
    }
    if (!cacheDir.empty()) cTalvex_SetupCache(engine, cacheDir.c_str(), 0, 7 * 86400);

    cTalvexModelLoadOptions load;
    cTalvex_InitializeModelLoadOptions(&load);
    // The option structures hold pointers into main's strings, which stay unchanged until the end
    // of main. An option not given is passed as null rather than as an empty string.
    load.voiceName = voiceName.empty() ? nullptr : voiceName.c_str();
    load.loadInBackground = background;
    cTalvexModelImpl* model = nullptr;
    if (!cTalvex_CreateModelFromPathWithOptions(&model, positional[0].c_str(), &load)) {
        std::fprintf(stderr, "talvex_engine_say: cannot open voice %s\n", positional[0].c_str());
        cTalvex_FreeEngine(engine);
        cTalvex_Finalize();
        return 2;
    }

    cTalvexSynthesizeOptions options;
    cTalvex_CreateSynthesizeOptions(&options);
    options.speed = speed;
    options.pitch = pitch;
    options.dictionaryPath = dictionary.empty() ? nullptr : dictionary.c_str();

    int ok = 1;
    Output out;
    out.text = &text;
    for (int round = 0; round < repeat && ok; ++round) {
        // Each round starts afresh, so the WAV file holds the last round only and the samples line
        // gives the count of one round, not a running sum.
        out.samples.clear();
        if (buffer) {
            cTalvexGeneratedAudio audio;
            ok = cTalvex_SynthesizeTextToBuffer(engine, model, text.c_str(), &options, &audio);
            if (ok) {
                // Passing the buffer through the callback function keeps the printed format the
                // same in both forms: one record line with last set to 1. The samples are copied
                // here, before the audio is freed.
                onAudio(&audio, true, &out);
                cTalvex_FreeGeneratedAudio(&audio);
            }
        } else {
            ok = cTalvex_SynthesizeTextToCallback(engine, model, text.c_str(), &options, onAudio, &out);
        }
        std::printf("samples %zu\n", out.samples.size());
    }
    // Pushes the printed lines out before teardown and any error message, which keeps the order
    // right when both streams go to one place.
    std::fflush(stdout);

    // Released in reverse order of creation. The WAV file can still be written afterwards because
    // out owns its samples.
    cTalvex_FreeModel(model);
    cTalvex_FreeEngine(engine);
    cTalvex_Finalize();
    if (!ok) {
        std::fprintf(stderr, "talvex_engine_say: synthesis failed\n");
        return 2;
    }
    // Reached only when each round succeeded, so a failed synthesis leaves an existing output file
    // as it was.
    if (!writeWav(positional[2], out.samples, out.sampleRate)) {
        std::fprintf(stderr, "talvex_engine_say: cannot write %s\n", positional[2].c_str());
        return 2;
    }
    return 0;
}
