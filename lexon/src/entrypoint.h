#pragma once
// The library-wide clean-up around every engine run, and the state behind the
// exported lexon_ functions (lexon.h).
#include <mutex>
#include <string>

namespace lexon {

// Last data path given to lexon_InitializeEx.
extern std::string dataPath;
// Held for the whole of every phoneticize, normalise and process call.
extern std::mutex phoneticizeMutex;

// Typographic dashes, apostrophes and commas replaced by their ASCII forms.
std::string preprocessText(const std::string& text);
// The same, leaving "、" and "，" as they are when keepWideCommas is set.
std::string preprocessText(const std::string& text, bool keepWideCommas);
// Trimmed; zero width joiners removed; runs of spaces and of " _" word
// boundaries collapsed; leading and trailing "_" and spaces removed. Raises
// std::invalid_argument when the string is not well-formed UTF-8.
std::string postprocessPhonemes(const std::string& phonemes);

}  // namespace lexon
