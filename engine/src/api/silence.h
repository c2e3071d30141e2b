// Silence trimming and word timings of the synthesis pipeline.
//
// Trimming assumes 22050 Hz audio: a window of 661 samples (30 ms) is loud
// when its mean normalised power is above -50 dB; a margin of 220 samples
// (10 ms) is kept before the first and after the last loud window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "talvex_engine.h"

namespace talvexengine {

struct SentenceMappingInfo;

// General scan. first/last are sample indexes (inclusive) of the range to
// keep, -1 when nothing is loud; found = first < last. A buffer shorter than
// one window is judged on the samples it has (never read past its end).
void findNonSilence(const int16_t* samples, int count, int sampleRate, int thresholdDb, int windowMs, int marginMs,
                    bool fromStart, bool fromEnd, int& first, int& last, bool& found);

// In place; audio without a loud window becomes empty. An empty buffer is
// left alone and not logged.
void trimSilence(std::vector<int16_t>& samples);
void trimSilenceStart(std::vector<int16_t>& samples);
void trimSilenceEnd(std::vector<int16_t>& samples);

// Spreads sampleCount - trimmedAtStart samples over the words of the
// sentence's source text in proportion to their byte length. Text positions
// are UTF-8 byte offsets into the call's input text (sentence->start is the
// sentence's byte offset); sample positions start at sampleOffset.
std::vector<cTalvexTimingEntry> createTimingsList(const SentenceMappingInfo* sentence, int sampleCount,
                                                  int trimmedAtStart, int sampleOffset);
// New list owning a copy of the entries (count 0 and an empty array for none);
// released by cTalvex_FreeGeneratedAudio or freeTimingsList.
cTalvexTimingsList* createTimingsListCObject(const std::vector<cTalvexTimingEntry>& list);
void freeTimingsList(cTalvexTimingsList* list);
// Debug dump to standard output.
void printTimings(const std::string& text, const cTalvexTimingEntry* entries, int count);

}  // namespace talvexengine
