/*
 * Surrounds each free-standing sentence mark with spaces, then lets collapseSpaces and splitWords
 * do the cutting: "hi?!" gives "hi", "?", "!".
 */
#include "WordTokens.h"

#include "ClauseCommas.h"
#include "TextOperations.h"

namespace marknet {

std::vector<std::string> splitTokens(const std::string& text) {
    std::string padded;
    padded.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool mark = c == '!' || c == ',' || c == '.' || c == '?';
        // Looks at the original text, not the padded copy. "3.5" stays whole, and so does "5." at
        // a sentence end.
        const bool nextToDigit =
            (i > 0 && isAsciiDigit(static_cast<unsigned char>(text[i - 1]))) ||
            (i + 1 < text.size() && isAsciiDigit(static_cast<unsigned char>(text[i + 1])));
        if (mark && !nextToDigit) {
            padded += ' ';
            padded += c;
            padded += ' ';
        } else {
            padded += c;
        }
    }
    return splitWords(collapseSpaces(padded));
}

}  // namespace marknet
