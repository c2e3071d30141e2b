/*
 * Reshapes IPA in one fixed chain of string passes: stored pair replacements, space and vowel
 * clean-up, pauses set off by spaces, and last the letter swaps. The steps feed one another, so
 * their order matters; "a,b" leaves as "_ a _ b _".
 */
#include "IpaFinishing.h"

#include "Dictionaries.h"
#include "TextOperations.h"

namespace marknet {
namespace {

bool isPauseSource(char c) { return c == '!' || c == ',' || c == '.' || c == '?'; }

}  // namespace

std::string finishIpa(const std::string& ipa) {
    std::string text = ipa;
    for (const auto& [from, to] : mkn::smichutPairs) text = replaceLiteralAll(text, from, to);
    text = collapseSpaces(text);
    text = replaceLiteralAll(text, "ae", "a");
    for (char& c : text)
        if (isPauseSource(c)) c = '_';

    std::string spaced;
    spaced.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // Adjacent marks are parted here as well: "?!" is "__" by now and becomes "_ _".
        if (text[i] == '_' && i > 0 && text[i - 1] != ' ') spaced += ' ';
        spaced += text[i];
    }
    text.clear();
    for (size_t i = 0; i < spaced.size(); ++i) {
        text += spaced[i];
        if (spaced[i] == '_' && i + 1 < spaced.size() && spaced[i + 1] != ' ') text += ' ';
    }

    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.front() != '_') text = "_ " + text;
    if (text.back() != '_') text += " _";
    text = collapseSpaces(text);
    text = replaceLiteralAll(text, "g", "\xC9\xA1");  // ɡ
    return replaceLiteralAll(text, "Z", "\xCA\x92");  // ʒ
}

}  // namespace marknet
