/*
 * Finds where speech begins and ends in 16-bit audio and shares the remaining samples out over the
 * words of a sentence. The three trim functions run one scan, findNonSilence, with the same
 * settings and differ in which ends they scan; keepRange then cuts the buffer to the range found.
 * Timings are built separately, from sample counts and byte lengths and not from the audio itself,
 * so the caller has to pass how much was trimmed at the start. No state is shared between calls.
 */
#include "silence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Log.h"
#include "SentenceMappingInfo.h"
#include "StringUtils.h"

namespace talvexengine {

namespace {

constexpr int kRate = 22050;
constexpr int kThresholdDb = -50;
constexpr int kWindowMs = 30;
constexpr int kMarginMs = 10;

// Mean of the squared normalised samples of samples[start .. start+window-1].
// Eight lanes of float partial sums let the compiler vectorise the loop.
float windowPower(const int16_t* samples, int start, int window) {
    constexpr float kNorm = 1.0f / 32768.0f;
    float lanes[8] = {};
    const int16_t* p = samples + start;
    int k = 0;
    for (; k + 8 <= window; k += 8)
        for (int l = 0; l < 8; ++l) {
            const float v = static_cast<float>(p[k + l]) * kNorm;
            lanes[l] += v * v;
        }
    // The lanes are added in pairs in a fixed order, since float addition gives slightly different
    // sums in another order.
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    // Takes the samples left over after the groups of eight: a window of 661 is 82 groups and 5
    // single samples.
    for (; k < window; ++k) {
        const float v = static_cast<float>(p[k]) * kNorm;
        sum += v * v;
    }
    return sum * (1.0f / static_cast<float>(window));
}

// Compares in powers of ten instead of decibels: -50 dB becomes -5, so the mean power must exceed
// 0.00001, an RMS level of about 104 in 16-bit units.
bool isLoud(const int16_t* samples, int start, int window, int thresholdDb) {
    const float power = windowPower(samples, start, window);
    // A window of zeros ends here, before a logarithm of zero is taken.
    if (!(power > 0.0f)) return false;
    return std::log10(power) > static_cast<float>(thresholdDb) / 10.0f;
}

// Both bounds are inclusive, so the caller must pass 0 <= first <= last < size.
void keepRange(std::vector<int16_t>& samples, int first, int last) {
    std::vector<int16_t> kept(samples.begin() + first, samples.begin() + last + 1);
    samples.swap(kept);
}

}  // namespace

void findNonSilence(const int16_t* samples, int n, int sampleRate, int thresholdDb, int windowMs, int marginMs,
                    bool fromStart, bool fromEnd, int& first, int& last, bool& found) {
    first = -1;
    last = -1;
    found = false;
    if (n <= 0 || !samples) return;
    // Multiplies before dividing, because 30 / 1000 would be 0 in integers; 661.5 is cut to 661.
    int window = windowMs * sampleRate / 1000;
    if (window < 1) window = 1;
    // A buffer shorter than one window is judged on the samples it has.
    if (window > n) window = n;
    const int windows = n / window;
    const int margin = sampleRate * marginMs / 1000;

    if (fromStart) {
        bool any = false;
        for (int i = 0; i <= windows; ++i) {
            // The last step moves back to end exactly at n, so the tail is judged too. With n =
            // 1500 and window = 661 the starts are 0, 661 and 839.
            const int start = (i * window + window - 1 < n) ? i * window : n - window;
            if (isLoud(samples, start, window, thresholdDb)) {
                // Keeps the margin in front of the window, so a soft onset is not cut off.
                first = std::max(0, start - margin);
                any = true;
                break;
            }
        }
        if (!any) return;
    } else {
        first = 0;
    }

    if (fromEnd) {
        bool any = false;
        for (int j = 0; j <= windows; ++j) {
            // Steps back from the end and stops at 0. With n = 1500 and window = 661 the starts
            // are 839, 178 and 0.
            const int start = std::max(0, n - window - j * window);
            if (isLoud(samples, start, window, thresholdDb)) {
                last = std::min(n - 1, start + window + margin);
                any = true;
                break;
            }
        }
        if (!any) {
            // first may already be set here; found stays false, and callers go by that.
            last = -1;
            return;
        }
    } else {
        last = n - 1;
    }
    found = first < last;
}

void trimSilence(std::vector<int16_t>& samples) {
    if (samples.empty()) return;
    const int n = static_cast<int>(samples.size());
    int first, last;
    bool found;
    findNonSilence(samples.data(), n, kRate, kThresholdDb, kWindowMs, kMarginMs, true, true, first, last, found);
    // Printed as unsigned, a bound of -1 shows up as 4294967295.
    talvex::logLine("talvex/silence", "ss: %u, fns: %u, lns: %u", static_cast<unsigned>(n),
                    static_cast<unsigned>(first), static_cast<unsigned>(last));
    if (found)
        keepRange(samples, first, last);
    else
        samples.clear();
}

// Scans from the front only, so silence at the end stays in the buffer.
void trimSilenceStart(std::vector<int16_t>& samples) {
    if (samples.empty()) return;
    const int n = static_cast<int>(samples.size());
    int first, last;
    bool found;
    findNonSilence(samples.data(), n, kRate, kThresholdDb, kWindowMs, kMarginMs, true, false, first, last, found);
    if (first < 0) last = -1;
    talvex::logLine("talvex/silence", "ss: %u, fns: %u, lns: %u", static_cast<unsigned>(n),
                    static_cast<unsigned>(first), static_cast<unsigned>(last));
    if (found)
        keepRange(samples, first, n - 1);
    else
        samples.clear();
}

// Scans from the back only; first is 0, and any silence in front is kept.
void trimSilenceEnd(std::vector<int16_t>& samples) {
    if (samples.empty()) return;
    const int n = static_cast<int>(samples.size());
    int first, last;
    bool found;
    findNonSilence(samples.data(), n, kRate, kThresholdDb, kWindowMs, kMarginMs, false, true, first, last, found);
    talvex::logLine("talvex/silence", "ss: %d, fns: %d, lns: %d", n, 0, last);
    if (found)
        keepRange(samples, 0, last);
    else
        samples.clear();
}

std::vector<cTalvexTimingEntry> createTimingsList(const SentenceMappingInfo* sentence, int sampleCount,
                                                  int trimmedAtStart, int sampleOffset) {
    std::vector<cTalvexTimingEntry> list;
    if (!sentence || sentence->normalizedText.empty()) return list;
    // Sample figures are summed in 64 bits and held within int32: a count
    // scaled by a tiny speed can be close to INT_MAX, and int sums would wrap.
    const auto toInt32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const int64_t total = static_cast<int64_t>(sampleCount) - trimmedAtStart;
    // Samples per byte of the normalised text, while the words below come from sourceText. The
    // early return above rules out a division by zero.
    const float perByte = static_cast<float>(total) / static_cast<float>(sentence->normalizedText.size());
    const int32_t base = static_cast<int32_t>(static_cast<uint32_t>(sentence->start));
    // Placed words, when the pipeline placed them; otherwise a word is at
    // start plus its bytes in sourceText.
    const std::vector<WordPlace>& places = sentence->wordPlaces;
    size_t index = 0;
    int64_t pos = 0;
    for (const StringUtils::SplitEntry& word : StringUtils::splitWithMeta(sentence->sourceText, " ")) {
        if (word.text.empty()) continue;
        const int first = static_cast<int>(word.start);
        const int last = static_cast<int>(word.end);
        // A word is charged for its bytes plus one space. At 100 samples per byte, a word at bytes
        // 0 to 1 gets (1 - 0 + 2) * 100 = 300 samples.
        const int64_t span = std::llround(perByte * static_cast<float>(last - first + 2));
        WordPlace place{first + base, last + base, true};
        if (index < places.size()) place = places[index];
        // Counts untimed words as well, so that index stays in step with places.
        ++index;
        cTalvexTimingEntry e;
        e.textStart = place.textStart;
        e.textEnd = place.textEnd;
        e.sampleStart = toInt32(sampleOffset + pos);
        // The last word has no space after it, so its span can overshoot; it is cut at total. With
        // 500 samples, two words of 300 get 0 to 299 and 300 to 499.
        pos = std::min(total, pos + span);
        e.sampleEnd = toInt32(sampleOffset + pos - 1);
        // An untimed word adds no entry but has still used up its samples, so later words keep
        // their positions.
        if (place.timed) list.push_back(e);
    }
    return list;
}

cTalvexTimingsList* createTimingsListCObject(const std::vector<cTalvexTimingEntry>& list) {
    auto* out = new cTalvexTimingsList;
    out->count = static_cast<int32_t>(list.size());
    // An empty list still gets an array from new[], which freeTimingsList can delete like any
    // other.
    out->entries = new cTalvexTimingEntry[list.size()];
    std::copy(list.begin(), list.end(), out->entries);
    return out;
}

void freeTimingsList(cTalvexTimingsList* list) {
    if (!list) return;
    delete[] list->entries;
    delete list;
}

void printTimings(const std::string& text, const cTalvexTimingEntry* entries, int count) {
    std::printf("Timings:\n");
    for (int k = 0; k < count; ++k) {
        const cTalvexTimingEntry& e = entries[k];
        if (text.empty()) {
            std::printf("  sample %6d -> %-6d, text %2d -> %-2d\n", e.sampleStart, e.sampleEnd, e.textStart,
                        e.textEnd);
            continue;
        }
        std::string word;
        // A start outside the text leaves the word blank; an end past the text is cut by substr.
        if (e.textStart >= 0 && static_cast<size_t>(e.textStart) < text.size() && e.textEnd >= e.textStart)
            word = text.substr(static_cast<size_t>(e.textStart), static_cast<size_t>(e.textEnd - e.textStart + 1));
        std::printf("  sample %6d -> %-6d, text %2d -> %-2d = %s\n", e.sampleStart, e.sampleEnd, e.textStart,
                    e.textEnd, word.c_str());
    }
}

}  // namespace talvexengine
