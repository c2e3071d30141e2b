#pragma once

#include <cstdint>
#include <string>

namespace talvexengine {

// One sentence piece after post-processing.
struct SentenceMappingInfo {
    // UTF-8 byte offset of the piece in the call's input text (the splitter
    // counts characters; the pipeline converts, so word timings of later
    // sentences are not shifted by multi-byte text before them).
    uint64_t start = 0;
    uint64_t end = 0;            // byte offset of the piece's last byte, inclusive
    std::string sourceText;      // the splitter's text of the piece
    std::string normalizedText;  // tabs to spaces, space runs collapsed
    std::string processedText;   // after the replacement dictionaries; becomes phonemes
};

}  // namespace talvexengine
