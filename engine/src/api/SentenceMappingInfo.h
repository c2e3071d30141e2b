#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace talvexengine {

// One sentence piece after post-processing.
struct SentenceMappingInfo {
    // UTF-8 byte offset of the piece in the call's input text (the splitter
    // counts characters; the pipeline converts, so word timings of later
    // sentences are not shifted by multi-byte text before them).
    uint64_t start = 0;
    uint64_t end = 0;            // byte offset of the piece's last byte, inclusive
    std::string sourceText;      // the splitter's text of the piece
    // The input byte offset of each byte of sourceText, then the offset just
    // after its last character. Empty when sourceText is the input's bytes
    // from start on (the usual case); filled when it is not: a line break
    // dropped inside the sentence's closing run, ill-formed input bytes
    // turned into U+FFFD.
    std::vector<size_t> sourceOffsets;
    std::string normalizedText;  // tabs to spaces, space runs collapsed
    std::string processedText;   // after the replacement dictionaries; becomes phonemes
};

}  // namespace talvexengine
