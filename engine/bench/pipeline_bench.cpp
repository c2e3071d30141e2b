// The synthesis pipeline's own cost over a voice that costs next to nothing:
// a 2,000-character text through the callback form (splitting, phonemes from
// a hook that echoes the text, silence trimming, resampling, tempo, cache),
// reported as time to first audio and as the real-time factor of the
// pipeline's work (wall time minus the voice's own time, over the audio's
// duration). Target: under 0.02.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/FakeVoice.h"
#include "api/cTalvexEngineImpl.h"
#include "api/globals.h"
#include "api/pipeline.h"
#include "phonemes/Phonemes.h"

namespace {

using Clock = std::chrono::steady_clock;

// One round's measurements, passed to onAudio as its user data. A negative firstAudioMs means that
// no audio has arrived yet, so each round needs a fresh Probe with start set just before the call.
struct Probe {
    Clock::time_point start;
    double firstAudioMs = -1;
    long samples = 0;
};

void onAudio(cTalvexGeneratedAudio* audio, bool, void* userData) {
    auto* p = static_cast<Probe*>(userData);
    // Chunks without samples do not count as first audio.
    if (p->firstAudioMs < 0 && audio->sampleCount > 0)
        p->firstAudioMs = std::chrono::duration<double, std::milli>(Clock::now() - p->start).count();
    p->samples += audio->sampleCount;
}

// Repeats the sentences in turn and cuts the result to exactly the requested number of characters,
// so the last sentence may end in the middle.
std::string makeText(size_t chars) {
    const char* sentences[] = {"The quick brown fox jumps over the lazy dog. ",
                               "Speech synthesis turns written words into sound! ",
                               "Is this sentence long enough to need a second look? ",
                               "Numbers like 3.5 and 42 stay inside their sentence. "};
    std::string text;
    for (size_t k = 0; text.size() < chars; ++k) text += sentences[k % 4];
    text.resize(chars);
    return text;
}

// Time the voice itself spends for the same phoneme strings.
double voiceOwnMs(const enginetest::FakeVoiceConfig& config, const std::vector<std::string>& phonemes) {
    enginetest::FakeVoiceStats stats;
    enginetest::FakeVoice voice(config, &stats);
    cTalvexSynthesizeOptions o{};
    o.speed = 1.0f;
    o.pitch = 1.0f;
    // The clock starts after the voice is built, so construction is not charged to it.
    const auto t0 = Clock::now();
    for (const std::string& ph : phonemes) {
        // Follows the same kind of call as the scenario; a stream has to be drained until it
        // reports finished to count its whole cost.
        if (config.streaming) {
            auto s = voice.startStream(nullptr, ph, &o);
            while (!voice.nextStream(s).finished) {
            }
        } else {
            voice.synthesizeToBuffer(nullptr, ph, &o);
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The name is more than a label: main looks for "first" and "second" in it to choose how a cached
// row is measured, so renaming a row can change its figures.
struct Scenario {
    const char* name;
    bool streaming;
    int sampleRate;
    float speed;
    bool cache;
};

}  // namespace

int main() {
    talvexengine::verbose = false;
    // The engine's always-written lines (loads, raw phonemes) would be
    // thousands; they go to /dev/null unless TALVEX_BENCH_LOG is set.
    if (!std::getenv("TALVEX_BENCH_LOG")) {
        // Only stderr is redirected; the results table goes to stdout and stays visible.
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devNull >= 0) {
            ::dup2(devNull, STDERR_FILENO);
            ::close(devNull);
        }
    }
    talvexengine::phonemes::initialize("", false);
    const std::string text = makeText(2000);
    const std::filesystem::path cacheDir = std::filesystem::temp_directory_path() / "talvex-pipeline-bench-cache";
    const Scenario scenarios[] = {
        {"buffer voice 22050 Hz", false, 22050, 1.0f, false},
        {"buffer voice 16000 Hz (resampling)", false, 16000, 1.0f, false},
        {"buffer voice, speed 1.25 (tempo)", false, 22050, 1.25f, false},
        {"streaming voice 22050 Hz", true, 22050, 1.0f, false},
        {"streaming voice 16000 Hz (resampling)", true, 16000, 1.0f, false},
        {"buffer voice, cache on, first round", false, 22050, 1.0f, true},
        {"buffer voice, cache on, second round (hits)", false, 22050, 1.0f, true},
    };
    // Leftovers from an earlier run would turn the first cached round into hits.
    std::filesystem::remove_all(cacheDir);
    std::printf("text: %zu characters\n", text.size());
    std::printf("%-45s %10s %10s %10s %10s %8s\n", "scenario", "audio s", "wall ms", "voice ms", "1st ms", "RTF");
    // Declared before the models that receive its address, so it is destroyed after cachedModel.
    enginetest::FakeVoiceStats stats;
    // Both cached rows use this one model and the same cacheDir, but each has its own engine. The
    // row that fills the cache has to come before the row that expects hits.
    std::unique_ptr<cTalvexModelImpl> cachedModel;
    for (const Scenario& s : scenarios) {
        enginetest::FakeVoiceConfig config;
        config.streaming = s.streaming;
        config.sampleRate = s.sampleRate;
        config.realTimeFactor = 0.1f;
        config.partSamples = 8000;
        // Owns the model of an uncached row until the iteration ends; model below is only a
        // borrowed pointer.
        std::unique_ptr<cTalvexModelImpl> fresh;
        cTalvexModelImpl* model;
        if (s.cache) {
            if (!cachedModel) cachedModel = enginetest::makeFakeModel(config, &stats);
            model = cachedModel.get();
        } else {
            fresh = enginetest::makeFakeModel(config, &stats);
            model = fresh.get();
        }
        cTalvexEngineImpl engine;
        if (s.cache) {
            const std::string d = cacheDir.string();
            // Widens the path one char at a time, which suits plain ASCII paths.
            engine.setupCache(std::u16string(d.begin(), d.end()), 0, 7 * 86400);
        }
        cTalvexSynthesizeOptions options{};
        options.speed = s.speed;
        options.pitch = 1.0f;
        options.phoneticizerOptions.phoneticize = enginetest::echoPhoneticize;
        options.phoneticizerOptions.freeResult = enginetest::freeEcho;

        // The phoneme strings the voice will get, for its own time.
        std::vector<std::string> phonemes;
        // Runs outside the timed rounds with the same model and options, so that voiceOwnMs speaks
        // the strings this scenario produces.
        for (const auto& sentence : talvexengine::postprocessText(text, &options))
            phonemes.push_back(talvexengine::phonemesForSentence(model, sentence, &options));

        const int rounds = 5;
        double wallMs = 0, firstMs = 0;
        long samples = 0;
        for (int r = 0; r < rounds; ++r) {
            Probe probe;
            probe.start = Clock::now();
            talvexengine::synthesizeTextToCallback(&engine, model, text, &options, onAudio, &probe);
            wallMs += std::chrono::duration<double, std::milli>(Clock::now() - probe.start).count();
            firstMs += probe.firstAudioMs;
            // Overwritten rather than summed: the audio length is that of one round, to match the
            // averaged wall time.
            samples = probe.samples;
            if (s.cache && r == 0 && std::string(s.name).find("first") != std::string::npos) {
                // The first round fills the cache; measure it alone.
                wallMs *= rounds;
                // Scaling up cancels the division by rounds after the loop: a single round of 40
                // ms becomes 200 and then 40 again.
                firstMs *= rounds;
                break;
            }
        }
        wallMs /= rounds;
        firstMs /= rounds;
        // On hits the voice has nothing to synthesise, so no voice time is subtracted and the
        // whole wall time counts as the pipeline's.
        const bool hits = std::string(s.name).find("second") != std::string::npos;
        const double voiceMs = hits ? 0.0 : voiceOwnMs(config, phonemes);
        // Delivered samples are counted at 22050 Hz in each row, including those whose voice runs
        // at 16000 Hz.
        const double audioS = samples / 22050.0;
        // With 30 ms of wall time, 10 ms of voice time and 100 s of audio this gives 0.0002. The
        // voice time comes from a separate run, so noise can push a very small result below zero.
        const double rtf = (wallMs - voiceMs) / 1000.0 / audioS;
        std::printf("%-45s %10.2f %10.2f %10.2f %10.2f %8.4f\n", s.name, audioS, wallMs, voiceMs, firstMs, rtf);
    }
    // Removes the cache directory again, so the run leaves no audio behind in the temporary
    // folder.
    std::filesystem::remove_all(cacheDir);
    talvexengine::phonemes::finalize();
    return 0;
}
