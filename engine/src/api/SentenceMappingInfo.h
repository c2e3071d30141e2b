#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace talvexengine {

// A word of a sentence piece in the call's input text: UTF-8 byte offsets of
// its first and last byte, inclusive. An untimed word still takes its share
// of the sentence's samples but gets no timing entry (punctuation whose
// written word the next sentence's first entry covers).
struct WordPlace {
    int32_t textStart = 0;
    int32_t textEnd = 0;
    bool timed = true;
};

// One sentence piece after post-processing.
struct SentenceMappingInfo {
    // UTF-8 byte offset of the piece in the call's input text (the splitter
    // counts characters; the pipeline converts, so word timings of later
    // sentences are not shifted by multi-byte text before them).
    uint64_t start = 0;
    uint64_t end = 0;            // byte offset of the piece's last byte, inclusive
    std::string sourceText;      // the splitter's text of the piece
    // Where each word of sourceText (its pieces between spaces, empty ones
    // left out, in order) lies in the call's input text; postprocessText
    // fills it. Without it a word is at start plus its bytes in sourceText,
    // which is right only while sourceText is the input's bytes from start on.
    std::vector<WordPlace> wordPlaces;
    std::string normalizedText;  // tabs to spaces, space runs collapsed
    std::string processedText;   // after the replacement dictionaries; becomes phonemes
};

}  // namespace talvexengine
