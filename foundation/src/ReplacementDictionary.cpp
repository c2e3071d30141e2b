/*
 * Rewrites sentences by a tab-separated dictionary. A quoted key stands for a whole sentence and
 * is tried first; the other keys are replaced wherever they occur in the text.
 */
#include "ReplacementDictionary.h"

#include "StringUtils.h"

std::string trimSentence(const std::string& text) {
    return StringUtils::trim(text, [](int c) {
        return c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

ReplacementDictionary ReplacementDictionary::fromString(const std::string& text) {
    ReplacementDictionary dict;
    for (const std::string& rawLine : StringUtils::splitLines(text)) {
        const std::string line = StringUtils::trim(rawLine);
        // The limit of 2 leaves further tabs inside the value.
        std::vector<std::string> parts = StringUtils::split(line, "\t", 2);
        if (parts.size() != 2) continue;
        std::string& key = parts[0];
        std::string& value = parts[1];
        if (key.size() > 1 && key.front() == '"' && key.back() == '"') {
            // Trimmed the same way as the input of process, so "Hello." in the dictionary also
            // matches Hello.
            dict.sentences_.emplace_back(trimSentence(key.substr(1, key.size() - 2)), value);
        } else {
            dict.replacements_.emplace_back(key, value);
        }
    }
    return dict;
}

ReplacementDictionary ReplacementDictionary::fromFile(const std::string& path) {
    return fromString(StringUtils::readTextFile(path));
}

std::string ReplacementDictionary::process(const std::string& sentence) const {
    std::string t = trimSentence(sentence);
    for (const Entry& e : sentences_)
        if (StringUtils::areEqualCaseInsensitive(std::get<0>(e), t)) return std::get<1>(e);
    // Runs in dictionary order on the result so far, so a later entry can change what an earlier
    // one inserted.
    for (const Entry& e : replacements_)
        t = StringUtils::replaceAllCaseInsensitive(t, std::get<0>(e), std::get<1>(e));
    return t;
}
