/*
 * Looks up fixed tables that give Hebrew number words their points and English letters their IPA
 * names. A text is cut at spaces and each word goes through pointWord, which tries the whole word
 * before splitting off its first character. The tables are copied once, on first use, into
 * function-local statics, so the pointers and references handed out stay valid after the call.
 */
#include "PointedNumberWords.h"

#include "HebrewTables.h"
#include "TextOperations.h"

#include <array>
#include <unordered_map>

namespace marknet {

namespace {

const std::unordered_map<std::string, std::string>& pointedWordMap() {
    static const std::unordered_map<std::string, std::string> map = [] {
        std::unordered_map<std::string, std::string> m;
        // emplace keeps the first entry if a key occurs twice in the table.
        for (const auto& entry : tables::kPointedWords) m.emplace(entry.key, entry.value);
        return m;
    }();
    return map;
}

}  // namespace

const std::string* pointedFormOf(const std::string& word) {
    const auto& map = pointedWordMap();
    auto it = map.find(word);
    return it == map.end() ? nullptr : &it->second;
}

std::string pointWord(const std::string& word) {
    if (const std::string* pointed = pointedFormOf(word)) return *pointed;
    if (!word.empty()) {
        // The prefix is one UTF-8 character, two bytes for a Hebrew letter. Both halves must be
        // keys, and a lone character has no rest to look up.
        const auto k = static_cast<size_t>(utf8SequenceLength(word, 0));
        if (k < word.size()) {
            const std::string* prefix = pointedFormOf(word.substr(0, k));
            const std::string* rest = pointedFormOf(word.substr(k));
            if (prefix && rest) return *prefix + *rest;
        }
    }
    return word;
}

std::string pointNumberWords(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t space = text.find(' ', i);
        const size_t end = space == std::string::npos ? text.size() : space;
        if (end > i) {
            if (!out.empty()) out += ' ';
            out += pointWord(text.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

const std::string& englishLetterName(char upperCaseLetter) {
    static const std::array<std::string, 26> names = [] {
        std::array<std::string, 26> a;
        for (size_t k = 0; k < a.size(); ++k) a[k] = tables::kEnglishLetterNames[k];
        return a;
    }();
    static const std::string none;
    if (upperCaseLetter < 'A' || upperCaseLetter > 'Z') return none;
    return names[static_cast<size_t>(upperCaseLetter - 'A')];
}

}  // namespace marknet
