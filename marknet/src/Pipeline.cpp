/*
 * Turns a text into IPA by one of two routes. The aligned route points all words as one text and
 * then puts override IPA back by token index, which works only while the output has one word for
 * each token. When a token may expand, or the counts turn out to differ, the whole-text route
 * leaves the markup in the text to be resolved there. Both routes go through convertWord and
 * diacritizeToIpa and end in finishIpa.
 */
#include "Pipeline.h"

#include <unordered_map>
#include <vector>

#include "HebrewNormaliser.h"
#include "IpaFinishing.h"
#include "NativeDiacritizer.h"
#include "NumberReading.h"
#include "PointedToIpa.h"
#include "TextOperations.h"
#include "WordClassification.h"
#include "WordTokens.h"

namespace marknet {
namespace {

std::string joinWithSpaces(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ' ';
        out += words[i];
    }
    return out;
}

bool isMultiDigitNumber(const std::string& token) {
    if (token.size() < 2) return false;
    for (char c : token)
        if (!isAsciiDigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A token with a digit that is not a lone digit ("-5", "3.5", "5/40"): its
// reading may take several words. The aligned path tells a changed word
// count only by the total, which a word that the conversion drops ("°C")
// can make up for; the words would then take each other's places.
bool mayReadAsSeveralWords(const std::string& token) {
    if (token.size() < 2) return false;
    for (char c : token)
        if (isAsciiDigit(static_cast<unsigned char>(c))) return true;
    return false;
}

// Runs of spaces give no empty pieces, so a word that came out as nothing is missing from the
// result: "a  b" gives two pieces. phoneticizeHebrew relies on this when it compares counts.
std::vector<std::string> splitOnSpaces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Every token through word classification, the result pointed and converted as
// one text, and the markup left in it resolved.
std::string wholeTextIpa(const std::vector<std::string>& tokens, const mkn::WordDictionary& acronymDict,
                         const mkn::WordDictionary& overrideDict, const mkn::WordDictionary& englishIpaDict) {
    std::vector<std::string> converted;
    converted.reserve(tokens.size());
    for (const std::string& token : tokens)
        converted.push_back(convertWord(token, acronymDict, overrideDict, englishIpaDict));
    return resolveOverrides(diacritizeToIpa(joinWithSpaces(converted)));
}

}  // namespace

// The first "/)" after "](/" must end the word. In "[a](/b/)", 8 bytes long, "](/" is at 2, so the
// IPA starts at 5; "/)" is at 6, and 6 + 2 == 8 accepts it with "b". The shortest match, the 6
// bytes of "[](//)", gives an empty IPA.
bool parseOverrideMarkup(const std::string& word, std::string& ipa) {
    if (word.size() < 6 || word[0] != '[') return false;
    const size_t p = word.find("](/");
    if (p == std::string::npos) return false;
    const size_t e = p + 3;
    if (e > word.size() - 2) return false;
    const size_t close = word.find("/)", e);
    if (close == std::string::npos || close + 2 != word.size()) return false;
    ipa = word.substr(e, close - e);
    return true;
}

std::string diacritizeToIpa(const std::string& text) {
    // Numbers are read after the model has run because their words are inserted with points of
    // their own.
    return pointedToIpa(readNumbers(mkn::diacritize(text)));
}

std::string phoneticizeHebrew(const std::string& text, const mkn::WordDictionary& acronymDict,
                              const mkn::WordDictionary& overrideDict,
                              const mkn::WordDictionary& englishIpaDict) {
    const std::vector<std::string> tokens = splitTokens(normalizeHebrew(text));
    if (tokens.empty()) return "";

    // A lone digit such as "7" stays on the aligned route; "12" or "3.5" anywhere moves the whole
    // text off it.
    bool wholeText = false;
    for (const std::string& token : tokens)
        if (isMultiDigitNumber(token) || mayReadAsSeveralWords(token)) wholeText = true;
    if (wholeText) return finishIpa(wholeTextIpa(tokens, acronymDict, overrideDict, englishIpaDict));

    // Starting from the tokens lets an override token keep its written form, which holds its place
    // in the pointed text until its IPA replaces the output at the same index.
    std::vector<std::string> words = tokens;
    std::unordered_map<int, std::string> overrides;
    for (size_t i = 0; i < tokens.size(); ++i) {
        std::string converted = convertWord(tokens[i], acronymDict, overrideDict, englishIpaDict);
        std::string ipa;
        if (parseOverrideMarkup(converted, ipa)) overrides[static_cast<int>(i)] = ipa;
        else words[i] = std::move(converted);
    }
    std::vector<std::string> output = splitOnSpaces(diacritizeToIpa(joinWithSpaces(words)));
    if (output.size() != tokens.size())
        return finishIpa(wholeTextIpa(tokens, acronymDict, overrideDict, englishIpaDict));
    for (const auto& [index, ipa] : overrides)
        if (index >= 0 && static_cast<size_t>(index) < output.size()) output[static_cast<size_t>(index)] = ipa;
    return finishIpa(joinWithSpaces(output));
}

}  // namespace marknet
