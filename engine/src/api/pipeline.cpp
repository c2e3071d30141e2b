#include "api/pipeline.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>

#include "AudioProcessor.h"
#include "Log.h"
#include "ReplacementDictionary.h"
#include "StringUtils.h"
#include "api/cTalvexEngineImpl.h"
#include "api/globals.h"
#include "api/silence.h"
#include "model/cTalvexModelImpl.h"
#include "phonemes/Phonemes.h"
#include "splitter.h"

namespace talvexengine {

namespace {

constexpr const char* kTag = "talvex";
constexpr int kOutputRate = 22050;
// A first stream part slower than this (synthesis time / audio time) makes
// the sentence fall back to one buffer, so a slow model does not stutter.
constexpr double kMaxStreamRealTimeFactor = 0.8;
constexpr int kChunkLimit = 200;

using Clock = std::chrono::steady_clock;

bool stopRequested(const cTalvexSynthesizeOptions* options) {
    return options->isStopRequested && options->isStopRequested(options->userData);
}

// Input byte offset of every UTF-16 unit of wide, the converter's form of
// text (plus one past the end). A character is found in text by its own
// UTF-8 form; a U+FFFD that text does not spell stands for an ill-formed
// sequence the converter replaced, which is the longest run of one to four
// bytes that the converter alone turns into that one U+FFFD.
std::vector<size_t> unitByteOffsets(const std::string& text, const std::u16string& wide) {
    std::vector<size_t> map;
    map.reserve(wide.size() + 1);
    size_t at = 0;
    std::string spelled;
    for (size_t i = 0; i < wide.size();) {
        char32_t cp = wide[i];
        size_t units = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            units = 2;
        }
        spelled.clear();
        StringUtils::appendUtf8(spelled, cp, StringUtils::Unencodable::Replace);
        size_t length = spelled.size();
        if (text.compare(at, length, spelled) != 0) {
            length = 1;
            for (size_t k = 2; k <= 4 && at + k <= text.size(); ++k)
                if (StringUtils::stringUTF8_to_wstring(text.substr(at, k)) == u"\uFFFD") length = k;
        }
        for (size_t u = 0; u < units; ++u) map.push_back(at);
        at = std::min(text.size(), at + length);
        i += units;
    }
    map.push_back(at);
    return map;
}

// For every splitter piece of text: the input byte offset of each byte of the
// piece's text, plus the offset just after its last character. The splitter
// counts a piece's start partly in UTF-16 units and partly in code points, and
// a piece's text is not always the input's bytes (line breaks inside a
// sentence's closing run are dropped, ill-formed bytes become U+FFFD), so the
// pieces are placed by walking the same sentences the splitter cut: their
// positions are exact UTF-16 indexes, and the pieces of a sentence follow each
// other in order, together spelling its text.
std::vector<std::vector<size_t>> placePieces(const std::string& text,
                                             const std::vector<splitter::SplitEntry>& pieces) {
    const std::u16string wide = StringUtils::stringUTF8_to_wstring(text);
    const std::vector<size_t> byteOf = unitByteOffsets(text, wide);
    std::list<splitter::CSentence> sentences;
    splitter::SplitIntoSentences(sentences, wide, std::u16string(), splitter::OffsetMap{{0, 0}}, {}, false);
    auto sentence = sentences.begin();
    size_t unit = wide.size();  // the next unit of the current sentence in wide
    size_t left = 0;            // its units not yet placed
    std::vector<std::vector<size_t>> places;
    places.reserve(pieces.size());
    for (const splitter::SplitEntry& piece : pieces) {
        while (left == 0 && sentence != sentences.end()) {
            unit = static_cast<uint32_t>(sentence->position);
            left = sentence->text.size();
            ++sentence;
        }
        std::vector<size_t> at;
        at.reserve(piece.text.size() + 1);
        const std::string& t = piece.text;  // well-formed: the splitter wrote it
        for (size_t b = 0; b < t.size();) {
            const unsigned char lead = static_cast<unsigned char>(t[b]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const size_t units = length == 4 ? 2 : 1;
            // Line breaks are not part of a sentence's text.
            while (unit < wide.size() && (wide[unit] == u'\r' || wide[unit] == u'\n')) ++unit;
            const size_t here = byteOf[std::min(unit, wide.size())];
            for (size_t k = 0; k < length && b + k < t.size(); ++k) at.push_back(here);
            unit += units;
            left -= std::min(units, left);
            b += length;
        }
        at.push_back(byteOf[std::min(unit, wide.size())]);
        places.push_back(std::move(at));
    }
    return places;
}

// Where each word of a piece (its pieces between spaces, as the timings take
// them) lies in the input, given the input offset of each byte of the piece.
// A word ends just before the input's next character of the piece, and never
// past its own line: a line break that the piece's text lost is no part of it.
std::vector<WordPlace> placeWords(const std::string& text, const std::string& pieceText,
                                  const std::vector<size_t>& at) {
    // Held in 32 bits, as the timing entries are.
    const auto entry = [](size_t offset) { return static_cast<int32_t>(static_cast<uint32_t>(offset)); };
    std::vector<WordPlace> places;
    for (const StringUtils::SplitEntry& word : StringUtils::splitWithMeta(pieceText, " ")) {
        if (word.text.empty()) continue;
        size_t first = at[word.start];
        size_t last = at[std::min<size_t>(word.end + 1, at.size() - 1)] - 1;
        WordPlace place;
        place.timed = splitter::placeWordAsWritten(text, first, last);
        place.textStart = entry(first);
        place.textEnd = entry(last);
        places.push_back(place);
    }
    return places;
}

// Record owned by this unit while a callback runs.
struct Record {
    cTalvexGeneratedAudio audio{};
    ~Record() { freeGeneratedAudio(&audio); }
};

// Builds the record, advances the call's sample offset, calls back.
void deliver(cTalvexAudioCallback callback, void* userData, bool flag, int& sampleOffset,
             const std::vector<int16_t>* samples, int sampleRate, int synthesisMs, int durationMs, float ratio,
             cTalvexTimingsList* timings) {
    Record r;
    r.audio.timings = timings;
    if (samples) {
        r.audio.samples = new int16_t[samples->size()];
        std::copy(samples->begin(), samples->end(), r.audio.samples);
        r.audio.sampleCount = static_cast<int32_t>(samples->size());
    }
    r.audio.sampleRate = sampleRate;
    r.audio.bitsPerSample = 16;
    r.audio.synthesisTimeMs = synthesisMs;
    r.audio.durationMs = durationMs;
    r.audio.realTimeRatio = ratio;
    sampleOffset += r.audio.sampleCount;
    callback(&r.audio, flag, userData);
}

// The all-zero record (no samples, rate 0, 0 bits) with last set: a stop, or
// a text with nothing to say.
void deliverStop(cTalvexAudioCallback callback, void* userData, int& sampleOffset) {
    (void)sampleOffset;  // nothing delivered: the offset stays
    Record r;
    callback(&r.audio, true, userData);
}

// Audio one call may still produce after `produced` samples (never below 0).
int64_t audioBudget(int64_t produced) { return std::max<int64_t>(0, maxRequestSamples() - produced); }

// Cuts samples to at most budget; true (and a log line) when it cut.
bool cutToBudget(std::vector<int16_t>& samples, int64_t budget) {
    if (static_cast<int64_t>(samples.size()) <= budget) return false;
    talvex::logLine(kTag, "Audio limit of %d samples reached, the audio is cut", maxRequestSamples());
    samples.resize(static_cast<size_t>(budget));
    return true;
}

// Cuts samples at sampleRate before a change to speed and to 22050 Hz so
// that the result holds about budget samples at most: a tiny speed would
// otherwise make gigabytes of audio. True when it cut.
bool cutBeforeTempo(std::vector<int16_t>& samples, int sampleRate, float speed, int64_t budget) {
    if (!(speed > 0.0f) || !std::isfinite(speed) || sampleRate <= 0) return false;  // refused later anyway
    const double outputPerInput = static_cast<double>(kOutputRate) / sampleRate / speed;
    const double maxInput = std::floor(static_cast<double>(budget) / outputPerInput);
    if (static_cast<double>(samples.size()) <= maxInput) return false;
    talvex::logLine(kTag, "Audio limit of %d samples reached, the audio is cut", maxRequestSamples());
    samples.resize(static_cast<size_t>(maxInput));
    return true;
}

cTalvexTimingsList* timingsFor(SentenceMappingInfo* sentence, int count, int trimmedAtStart, int offset) {
    if (!sentence) return nullptr;
    return createTimingsListCObject(createTimingsList(sentence, count, trimmedAtStart, offset));
}

// False when the call's audio limit ended the speaking.
bool bufferMode(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                SentenceMappingInfo* sentence, const cTalvexSynthesizeOptions* options,
                cTalvexAudioCallback callback, void* userData, bool last, int& sampleOffset) {
    std::vector<int16_t> samples;
    int rate = kOutputRate;
    SynthInfo info;
    synthesizePhonemesToBufferWithCache(engine, model, phonemes, options, samples, rate, info);
    const bool cut = cutToBudget(samples, audioBudget(sampleOffset));
    const int count = static_cast<int>(samples.size());
    deliver(callback, userData, last || cut, sampleOffset, &samples, rate, info.synthesisTimeMs, info.durationMs,
            info.realTimeRatio, timingsFor(sentence, count, 0, sampleOffset));
    return !cut;
}

bool streamMode(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                SentenceMappingInfo* sentence, const cTalvexSynthesizeOptions* options,
                cTalvexAudioCallback callback, void* userData, bool last, int& sampleOffset) {
    if (verbose) talvex::logLine(kTag, "Cache miss");
    float speedAfter = options->speed;
    const auto t0 = Clock::now();
    StreamHandle stream = model->startStream(engine, phonemes, options);
    int initMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    if (!stream) {
        talvex::logLine(kTag, "Stop requested during init");
        deliverStop(callback, userData, sampleOffset);
        return false;
    }
    if (model->canStreamChangeSpeed()) speedAfter = 1.0f;
    const float pitch = options->pitch;

    bool first = true;
    bool cutByLimit = false;
    std::vector<int16_t> sentenceBuffer;
    int rate = kOutputRate;
    while (true) {
        ModelAudio part = model->nextStream(stream);
        // Only a part with audio counts as the first one (an empty one
        // carries no meaningful ratio).
        if (first && !part.samples.empty() &&
            static_cast<double>(part.realTimeFactor) > kMaxStreamRealTimeFactor) {
            talvex::logLine(kTag, "Too slow synth (%.2f), reverting to full buffer synth",
                            static_cast<double>(part.realTimeFactor));
            stream.reset();
            return bufferMode(engine, model, phonemes, sentence, options, callback, userData, last, sampleOffset);
        }
        const int modelRate = part.sampleRate;
        rate = modelRate;
        if (stopRequested(options)) {
            talvex::logLine(kTag, "Stop was requested");
            deliverStop(callback, userData, sampleOffset);
            return false;
        }
        if (part.samples.empty()) {
            talvex::logLine(kTag, "Empty samples buffer");
            if (part.finished && last)
                deliver(callback, userData, true, sampleOffset, nullptr, rate, 0, 0, 0.0f, nullptr);
            if (part.finished) break;
            continue;
        }
        std::vector<int16_t>& samples = part.samples;
        const int64_t budget = audioBudget(static_cast<int64_t>(sampleOffset));
        bool cut = cutBeforeTempo(samples, rate, speedAfter, budget);
        if (speedAfter != 1.0f || pitch != 1.0f) {
            talvex::logLine(kTag, "Changing speed and pitch to %.1f/%.1f", static_cast<double>(speedAfter),
                            static_cast<double>(pitch));
            AudioProcessor::changeTempo(samples, samples, rate, speedAfter, pitch, 1.0f);
        }
        if (rate != kOutputRate) {
            talvex::logLine(kTag, "Changing sample rate to %d", kOutputRate);
            AudioProcessor::changeSampleRate(samples, samples, rate, kOutputRate);
            rate = kOutputRate;
        }
        cut = cutToBudget(samples, budget) || cut;
        if (cut) part.finished = cutByLimit = true;
        const int before = static_cast<int>(sentenceBuffer.size());
        cTalvexTimingsList* timings = nullptr;
        if (first) {
            if (verbose) talvex::logLine(kTag, "Trimming silence from the beginning");
            const int k = static_cast<int>(samples.size());
            trimSilenceStart(samples);
            if (part.fullSampleCount < 1) {
                talvex::logLine(kTag, "Missing full samples size, no timings will be provided");
            } else {
                // sampleCount x (1 / speedAfter) in float, truncated. Mend: the
                // count is at the model's rate while every other figure of the
                // timings is in delivered 22050 Hz samples, so a model of another
                // rate has it scaled first (a 22050 Hz model is left exact).
                float expectedAtOutput = static_cast<float>(part.fullSampleCount);
                if (modelRate > 0 && modelRate != kOutputRate)
                    expectedAtOutput = static_cast<float>(static_cast<double>(part.fullSampleCount) * kOutputRate /
                                                          modelRate);
                // A tiny speed scales the count past int's range: it is held
                // at INT_MAX (converting it unchecked is undefined).
                const float scaled = expectedAtOutput * (1.0f / speedAfter);
                // Held within what the call may still deliver, so that no
                // word lies beyond the request's audio.
                const int expected = scaled < static_cast<float>(budget) ? static_cast<int>(scaled)
                                                                         : static_cast<int>(budget);
                timings = timingsFor(sentence, expected, k - static_cast<int>(samples.size()), sampleOffset + before);
            }
        }
        if (part.finished) {
            if (verbose) talvex::logLine(kTag, "Trimming silence from the end");
            trimSilenceEnd(samples);
        }
        deliver(callback, userData, (part.finished && last) || cut, sampleOffset, &samples, rate,
                part.synthesisMs + initMs, part.audioMs, part.realTimeFactor, timings);
        sentenceBuffer.insert(sentenceBuffer.begin() + before, samples.begin(), samples.end());
        if (verbose) talvex::logLine(kTag, "Part, appended %d samples", static_cast<int>(samples.size()));
        first = false;
        initMs = 0;
        if (part.finished) break;
    }
    if (verbose)
        talvex::logLine(kTag, "Synth done, generated %d samples in total", static_cast<int>(sentenceBuffer.size()));
    stream.reset();
    // A sentence cut by the limit is not the sentence: never served later.
    if (cutByLimit) return false;
    engine->saveToCache(model, phonemes, options, sentenceBuffer, rate);
    return true;
}

}  // namespace

namespace {
bool synthesizeBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                      const cTalvexSynthesizeOptions* options, std::vector<int16_t>& samples, int& sampleRate,
                      SynthInfo& info);
}  // namespace

std::string normalizeSentence(const std::string& s) {
    std::string t = StringUtils::replaceAll(s, "\t", " ");
    while (t.find("  ") != std::string::npos) t = StringUtils::replaceAll(t, "  ", " ");
    return t;
}

std::vector<SentenceMappingInfo> postprocessText(const std::string& text, const cTalvexSynthesizeOptions* options) {
    std::vector<SentenceMappingInfo> sentences;
    const std::vector<splitter::SplitEntry> pieces = splitter::split(text, kChunkLimit);
    const std::vector<std::vector<size_t>> places = placePieces(text, pieces);
    for (size_t n = 0; n < pieces.size(); ++n) {
        const splitter::SplitEntry& piece = pieces[n];
        const std::vector<size_t>& at = places[n];
        std::string normalized = normalizeSentence(piece.text);
        if (normalized.empty()) continue;
        SentenceMappingInfo info;
        info.start = at.front();
        info.end = at.back() - 1;
        info.wordPlaces = placeWords(text, piece.text, at);
        info.sourceText = piece.text;
        info.normalizedText = normalized;
        info.processedText = normalized;
        sentences.push_back(std::move(info));
    }
    if (options->dictionaryText) {
        const ReplacementDictionary dict = ReplacementDictionary::fromString(options->dictionaryText);
        for (SentenceMappingInfo& s : sentences) s.processedText = dict.process(s.processedText);
    }
    if (options->dictionaryPath) {
        const ReplacementDictionary dict = ReplacementDictionary::fromFile(options->dictionaryPath);
        for (SentenceMappingInfo& s : sentences) s.processedText = dict.process(s.processedText);
    }
    if (verbose) {
        talvex::logLine(kTag, "Sentences after post-processing:");
        for (const SentenceMappingInfo& s : sentences)
            talvex::logLine(kTag, "%s", StringUtils::forConsole(s.processedText).c_str());
    }
    return sentences;
}

std::string phonemesForSentence(cTalvexModelImpl* model, const SentenceMappingInfo& sentence,
                                const cTalvexSynthesizeOptions* options) {
    std::string phonemes;
    if (model->getPhonemesFromLookup(sentence.processedText, phonemes)) return phonemes;
    const bool smooth = model->features.count("use_smooth_phonemes") != 0;
    return phonemes::generatePhonemes(model, sentence.processedText, &options->phoneticizerOptions, smooth);
}

void synthesizePhonemesToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                                const cTalvexSynthesizeOptions* options, std::vector<int16_t>& samples,
                                int& sampleRate, SynthInfo& info) {
    synthesizeBuffer(engine, model, phonemes, options, samples, sampleRate, info);
}

namespace {

// The model's buffer synthesis with tempo and resampling; true when a stop
// request was seen after it (the audio is then left as the model gave it).
bool synthesizeBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                      const cTalvexSynthesizeOptions* options, std::vector<int16_t>& samples, int& sampleRate,
                      SynthInfo& info) {
    if (verbose) talvex::logLine(kTag, "Synthesize: %s", StringUtils::forConsole(phonemes).c_str());
    ModelAudio result = model->synthesizeToBuffer(engine, phonemes, options);
    samples = std::move(result.samples);
    sampleRate = result.sampleRate;
    info.synthesisTimeMs = result.synthesisMs;
    info.durationMs = result.audioMs;
    info.realTimeRatio = result.realTimeFactor;
    if (stopRequested(options)) {
        talvex::logLine(kTag, "Stop was requested");
        return true;
    }
    if (samples.empty()) {
        talvex::logLine(kTag, "Empty samples buffer");
        return false;
    }
    const bool cut = cutBeforeTempo(samples, sampleRate, options->speed, maxRequestSamples());
    if (options->speed != 1.0f || options->pitch != 1.0f) {
        talvex::logLine(kTag, "Changing speed and pitch to %.1f/%.1f", static_cast<double>(options->speed),
                        static_cast<double>(options->pitch));
        AudioProcessor::changeTempo(samples, samples, sampleRate, options->speed, options->pitch, 1.0f);
    }
    if (sampleRate != kOutputRate) {
        talvex::logLine(kTag, "Changing sample rate to %d", kOutputRate);
        AudioProcessor::changeSampleRate(samples, samples, sampleRate, kOutputRate);
        sampleRate = kOutputRate;
    }
    // Audio cut by the limit is not the sentence: like a stop, never cached.
    return cutToBudget(samples, maxRequestSamples()) || cut;
}

}  // namespace

void synthesizePhonemesToBufferWithCache(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                         const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                                         std::vector<int16_t>& samples, int& sampleRate, SynthInfo& info) {
    talvex::logLine(kTag, "Phonemes: %s", StringUtils::forConsole(phonemes).c_str());
    if (model->getPrepopulatedData(phonemes, options, samples, sampleRate)) {
        info = SynthInfo();
        if (verbose) talvex::logLine(kTag, "Got %d samples from prepopulated file", static_cast<int>(samples.size()));
        return;
    }
    if (engine->getFromCache(model, phonemes, options, samples, sampleRate)) {
        info = SynthInfo();
        if (verbose) talvex::logLine(kTag, "Got %d samples from cache", static_cast<int>(samples.size()));
        return;
    }
    if (verbose) talvex::logLine(kTag, "Cache miss");
    // Audio cut short by a stop request must never be served later as the whole sentence.
    const bool stopped = synthesizeBuffer(engine, model, phonemes, options, samples, sampleRate, info);
    if (verbose) talvex::logLine(kTag, "Trimming silence");
    trimSilence(samples);
    if (verbose) talvex::logLine(kTag, "Synth done, appended %d samples", static_cast<int>(samples.size()));
    if (!stopped) engine->saveToCache(model, phonemes, options, samples, sampleRate);
}

bool synthesizePhonemesToCallbackWithCache(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                           const std::string& phonemes, SentenceMappingInfo* sentence,
                                           const cTalvexSynthesizeOptions* options, cTalvexAudioCallback callback,
                                           void* userData, bool last, int& sampleOffset) {
    if (verbose) talvex::logLine(kTag, "Phonemes: %s", StringUtils::forConsole(phonemes).c_str());
    if (stopRequested(options)) {
        talvex::logLine(kTag, "Stop was requested");
        deliverStop(callback, userData, sampleOffset);
        return false;
    }
    std::vector<int16_t> samples;
    int rate = kOutputRate;
    if (model->getPrepopulatedData(phonemes, options, samples, rate)) {
        if (verbose) talvex::logLine(kTag, "Got %d samples from prepopulated file", static_cast<int>(samples.size()));
        const bool cut = cutToBudget(samples, audioBudget(sampleOffset));
        const int count = static_cast<int>(samples.size());
        deliver(callback, userData, last || cut, sampleOffset, &samples, rate, 0, 0, 0.0f,
                timingsFor(sentence, count, 0, sampleOffset));
        return !cut;
    }
    if (engine->getFromCache(model, phonemes, options, samples, rate)) {
        if (verbose) talvex::logLine(kTag, "Got %d samples from cache", static_cast<int>(samples.size()));
        const bool cut = cutToBudget(samples, audioBudget(sampleOffset));
        const int count = static_cast<int>(samples.size());
        deliver(callback, userData, last || cut, sampleOffset, &samples, rate, 0, 0, 0.0f,
                timingsFor(sentence, count, 0, sampleOffset));
        return !cut;
    }
    if (!model->isStreamSupported()) {
        if (verbose) talvex::logLine(kTag, "Stream not supported, reverting to buffer mode");
        return bufferMode(engine, model, phonemes, sentence, options, callback, userData, last, sampleOffset);
    }
    if (options->pitch != 1.0f) {
        talvex::logLine(kTag, "Batch mode due to pitch change");
        return bufferMode(engine, model, phonemes, sentence, options, callback, userData, last, sampleOffset);
    }
    return streamMode(engine, model, phonemes, sentence, options, callback, userData, last, sampleOffset);
}

void synthesizeTextToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& text,
                              const cTalvexSynthesizeOptions* options, cTalvexAudioCallback callback,
                              void* userData) {
    std::vector<SentenceMappingInfo> sentences = postprocessText(text, options);
    phonemes::warmupEngineInBackground(model->voiceLanguage);
    std::vector<std::pair<SentenceMappingInfo*, std::string>> work;
    for (SentenceMappingInfo& s : sentences) {
        std::string ph = phonemesForSentence(model, s, options);
        if (!ph.empty()) work.emplace_back(&s, std::move(ph));
    }
    int sampleOffset = 0;
    if (work.empty()) {
        deliverStop(callback, userData, sampleOffset);
        return;
    }
    for (size_t i = 0; i < work.size(); ++i) {
        if (!synthesizePhonemesToCallbackWithCache(engine, model, work[i].second, work[i].first, options, callback,
                                                   userData, i + 1 == work.size(), sampleOffset))
            break;
    }
}

void synthesizeTextToBuffer(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& text,
                            const cTalvexSynthesizeOptions* options, cTalvexGeneratedAudio* out) {
    initGeneratedAudio(out);
    std::vector<SentenceMappingInfo> sentences = postprocessText(text, options);
    if (model->getPhonemizerType() == 0) phonemes::warmupEngineInBackground(model->voiceLanguage);
    std::vector<int16_t> total;
    std::vector<cTalvexTimingEntry> timings;
    int rate = kOutputRate;
    for (SentenceMappingInfo& s : sentences) {
        if (stopRequested(options)) break;
        const std::string ph = phonemesForSentence(model, s, options);
        if (ph.empty()) continue;
        std::vector<int16_t> buffer;
        SynthInfo info;
        synthesizePhonemesToBufferWithCache(engine, model, ph, options, buffer, rate, info);
        const bool cut = cutToBudget(buffer, audioBudget(static_cast<int64_t>(total.size())));
        printSamplesHash(buffer);
        const int before = static_cast<int>(total.size());
        total.insert(total.end(), buffer.begin(), buffer.end());
        if (verbose) talvex::logLine(kTag, "Done, appended %d samples", static_cast<int>(buffer.size()));
        out->synthesisTimeMs += info.synthesisTimeMs;
        out->durationMs += info.durationMs;
        std::vector<cTalvexTimingEntry> words = createTimingsList(&s, static_cast<int>(buffer.size()), 0, before);
        timings.insert(timings.end(), words.begin(), words.end());
        if (cut) break;
    }
    out->timings = createTimingsListCObject(timings);
    out->realTimeRatio = out->durationMs >= 1 ? static_cast<float>(out->synthesisTimeMs) / out->durationMs : 0.0f;
    printSamplesHash(total);
    fillOutputFromSamples(out, total, rate);
}

void synthesizePhonemesToBufferRecord(cTalvexEngineImpl* engine, cTalvexModelImpl* model,
                                      const std::string& phonemes, const cTalvexSynthesizeOptions* options,
                                      cTalvexGeneratedAudio* out) {
    initGeneratedAudio(out);
    std::vector<int16_t> samples;
    int rate = kOutputRate;
    SynthInfo info;
    synthesizePhonemesToBufferWithCache(engine, model, phonemes, options, samples, rate, info);
    printSamplesHash(samples);
    fillOutputFromSamples(out, samples, rate);
}

void synthesizePhonemesToCallback(cTalvexEngineImpl* engine, cTalvexModelImpl* model, const std::string& phonemes,
                                  const cTalvexSynthesizeOptions* options, cTalvexAudioCallback callback,
                                  void* userData) {
    int sampleOffset = 0;
    synthesizePhonemesToCallbackWithCache(engine, model, phonemes, nullptr, options, callback, userData, true,
                                          sampleOffset);
}

void printSamplesHash(const std::vector<int16_t>& samples) {
    if (!verbose) return;
    uint32_t h = 0;
    for (int16_t s : samples) h += static_cast<uint32_t>(static_cast<int32_t>(s));
    talvex::logLine(kTag, "Samples hash: %08x", h);
}

void initGeneratedAudio(cTalvexGeneratedAudio* audio) { std::memset(audio, 0, sizeof *audio); }

void fillOutputFromSamples(cTalvexGeneratedAudio* audio, const std::vector<int16_t>& samples, int sampleRate) {
    audio->samples = new int16_t[samples.size()];
    std::copy(samples.begin(), samples.end(), audio->samples);
    audio->sampleCount = static_cast<int32_t>(samples.size());
    audio->sampleRate = sampleRate;
    audio->bitsPerSample = 16;
}

void freeGeneratedAudio(cTalvexGeneratedAudio* audio) {
    if (!audio) return;
    delete[] audio->samples;
    audio->samples = nullptr;
    freeTimingsList(audio->timings);
    audio->timings = nullptr;
}

}  // namespace talvexengine
