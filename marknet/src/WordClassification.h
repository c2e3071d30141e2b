// Word classification ahead of the sentence-level pointing: every token of
// the normalised text is classified, and the kinds whose pronunciation is
// known here (dictionary words, acronyms, English words, prefix letters with a
// dash, words the writer pointed) come back as override markup
// "[written](/ipa/)"; everything else comes back unchanged.
#pragma once

#include <string>
#include <vector>

#include "Dictionaries.h"

namespace marknet {

// One of "override", "punctuation", "number", "abbreviation", "english",
// "hebrew", "other".
std::string classifyToken(const std::string& token);
// Whole-text match of an ECMAScript pattern over bytes; any error is false.
bool regexFullMatch(const std::string& pattern, const std::string& text);
// One piece per character, its length taken from the lead byte (cut short at
// the end of the text).
std::vector<std::string> splitCharacters(const std::string& text);
// The token unchanged, or as override markup carrying its IPA.
std::string convertWord(const std::string& token, const mkn::WordDictionary& acronymDict,
                        const mkn::WordDictionary& overrideDict, const mkn::WordDictionary& englishIpaDict);

}  // namespace marknet
