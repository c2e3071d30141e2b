// A controllable voice for the pipeline tests and the benchmark: a back end
// (talvexengine::IModelImpl) that synthesises a tone whose length follows the
// phoneme string, reports a chosen real-time ratio, streams in parts of a
// chosen size at a chosen sample rate, and costs next to nothing. It is put
// into a cTalvexModelImpl directly, so no runtime or archive is involved.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/cTalvexModelImpl.h"
#include "phonemes/Phonemes.h"

namespace enginetest {

struct FakeVoiceConfig {
    bool streaming = false;
    int sampleRate = 22050;
    float realTimeFactor = 0.1f;
    int samplesPerPhonemeByte = 100;  // audio length per byte of the phoneme string
    int silenceSamples = 1500;        // zeros before and after the tone (buffer mode)
    int partSamples = 3000;           // stream part size
    bool reportFullCount = true;
    bool emptyFirstPart = false;      // the stream's first part carries no audio
    bool emptyFinalPart = false;      // the stream ends with a finished part without audio
    bool streamChangesSpeed = true;   // false: the stream plays at 1.0, the pipeline changes the tempo
};

struct FakeVoiceStats {
    int bufferCalls = 0;
    int streamStarts = 0;
    int parts = 0;
    std::vector<std::string> phonemes;  // every phoneme string synthesised
};

class FakeVoice : public talvexengine::IModelImpl {
public:
    FakeVoice(FakeVoiceConfig config, FakeVoiceStats* stats) : config(config), stats(stats) {}

    void unload() override {}
    bool isStreamSupported() override { return config.streaming; }
    int32_t getPhonemizerType() override { return 0; }
    bool canStreamChangeSpeed() override { return config.streamChangesSpeed; }

    talvexengine::ModelAudio synthesizeToBuffer(cTalvexEngineImpl*, const std::string& phonemes,
                                                const cTalvexSynthesizeOptions*) override {
        ++stats->bufferCalls;
        stats->phonemes.push_back(phonemes);
        talvexengine::ModelAudio a;
        a.ok = true;
        a.samples.assign(config.silenceSamples, 0);
        const std::vector<int16_t> t = tone(phonemes);
        a.samples.insert(a.samples.end(), t.begin(), t.end());
        a.samples.insert(a.samples.end(), config.silenceSamples, 0);
        fillFigures(a, static_cast<int>(a.samples.size()));
        a.fullSampleCount = static_cast<int32_t>(a.samples.size());
        return a;
    }

    struct Stream {
        std::vector<int16_t> audio;
        size_t next = 0;
    };
    static void freeStream(void* p) { delete static_cast<Stream*>(p); }

    talvexengine::StreamHandle startStream(cTalvexEngineImpl*, const std::string& phonemes,
                                           const cTalvexSynthesizeOptions* options) override {
        ++stats->streamStarts;
        stats->phonemes.push_back(phonemes);
        if (options->isStopRequested && options->isStopRequested(options->userData))
            return talvexengine::emptyStreamHandle();
        auto* s = new Stream;
        s->audio = tone(phonemes, config.streamChangesSpeed ? options->speed : 1.0f);
        return talvexengine::StreamHandle(s, &FakeVoice::freeStream);
    }

    talvexengine::ModelAudio nextStream(talvexengine::StreamHandle& handle) override {
        ++stats->parts;
        auto* s = static_cast<Stream*>(handle.get());
        talvexengine::ModelAudio a;
        a.ok = true;
        if (config.emptyFirstPart && stats->parts == 1) {
            a.sampleRate = config.sampleRate;
            a.realTimeFactor = 5.0f;  // must not count: the part has no audio
            return a;
        }
        if (config.emptyFinalPart && s->next >= s->audio.size()) {
            a.sampleRate = config.sampleRate;
            a.finished = true;
            return a;
        }
        const size_t n = std::min(static_cast<size_t>(config.partSamples), s->audio.size() - s->next);
        a.samples.assign(s->audio.begin() + s->next, s->audio.begin() + s->next + n);
        s->next += n;
        a.finished = !config.emptyFinalPart && s->next >= s->audio.size();
        fillFigures(a, static_cast<int>(n));
        a.fullSampleCount = config.reportFullCount ? static_cast<int32_t>(s->audio.size()) : 0;
        return a;
    }

private:
    // A 220 Hz tone copied from a one-second table, so the voice costs
    // next to nothing (the benchmark measures the pipeline, not the voice).
    std::vector<int16_t> tone(const std::string& phonemes, float speed = 1.0f) const {
        if (static_cast<int>(table.size()) != config.sampleRate) {
            table.resize(config.sampleRate);
            for (int k = 0; k < config.sampleRate; ++k)
                table[k] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 220.0 * k / config.sampleRate));
        }
        const size_t n = static_cast<size_t>(phonemes.size() * config.samplesPerPhonemeByte / speed);
        std::vector<int16_t> t;
        t.reserve(n);
        while (t.size() < n) t.insert(t.end(), table.begin(), table.begin() + std::min(table.size(), n - t.size()));
        return t;
    }
    mutable std::vector<int16_t> table;
    void fillFigures(talvexengine::ModelAudio& a, int count) const {
        a.sampleRate = config.sampleRate;
        a.audioMs = static_cast<int32_t>(static_cast<int64_t>(count) * 1000 / config.sampleRate);
        a.synthesisMs = static_cast<int32_t>(a.audioMs * config.realTimeFactor);
        a.realTimeFactor = config.realTimeFactor;
    }

    FakeVoiceConfig config;
    FakeVoiceStats* stats;
};

// A loaded model whose back end is a FakeVoice.
inline std::unique_ptr<cTalvexModelImpl> makeFakeModel(FakeVoiceConfig config, FakeVoiceStats* stats,
                                                       const std::string& path = "/voices/fake.zip") {
    auto model = std::make_unique<cTalvexModelImpl>();
    model->path = path;
    model->voiceName = "Fake";
    model->engineType = "piper";
    model->voiceLanguage = "en_us";
    cTalvexModelImpl* raw = model.get();
    model->loader.loadWait([raw, config, stats] {
        raw->impl = std::make_unique<FakeVoice>(config, stats);
        return true;
    });
    return model;
}

// Phoneticizer hook that answers with the text itself, so the phoneme
// string (and the audio length) follows the sentence.
inline bool echoPhoneticize(const char*, const char* text, char** result, void*) {
    *result = strdup(text);
    return true;
}
inline void freeEcho(char* p) { std::free(p); }

}  // namespace enginetest
