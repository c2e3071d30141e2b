// User replacement dictionary: whole-sentence entries and in-sentence
// replacements, matched ignoring case and accents. Built and used within one
// call on one thread; nothing is kept between calls.
//
// Line format: "key<TAB>value" (the first TAB splits; the value keeps further
// TABs). A key enclosed in double quotes replaces a whole sentence. Lines
// without a TAB after trimming are ignored; there is no comment syntax.
#pragma once

#include <string>
#include <tuple>
#include <vector>

class ReplacementDictionary {
public:
    using Entry = std::tuple<std::string, std::string>;  // (key, value), UTF-8

    static ReplacementDictionary fromString(const std::string& text);
    // Throws std::runtime_error("unable to open file: |path|").
    static ReplacementDictionary fromFile(const std::string& path);

    // The trimmed sentence, replaced whole by the first matching whole-sentence
    // entry, or else with every replacement entry applied in line order.
    std::string process(const std::string& sentence) const;

    const std::vector<Entry>& sentenceEntries() const { return sentences_; }
    const std::vector<Entry>& replacementEntries() const { return replacements_; }

private:
    std::vector<Entry> sentences_;
    std::vector<Entry> replacements_;
};

// Removes leading and trailing ASCII white space and full stops.
std::string trimSentence(const std::string& text);
