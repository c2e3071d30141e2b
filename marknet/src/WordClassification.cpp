/*
 * Sorts a token into one of seven kinds and, for three of them, looks for a pronunciation.
 * convertWord calls classifyToken and hands abbreviations, English and Hebrew words to their own
 * lookups; the other kinds pass through unchanged. Hebrew words try the prefix table first, then
 * the points the writer put in, then the override dictionary. The tests in classifyToken overlap,
 * so their order decides the result.
 */
#include "WordClassification.h"

#include <regex>

#include "EnglishWords.h"
#include "NativeDiacritizer.h"
#include "PhonetizerTables.h"
#include "PointedToIpa.h"
#include "TextOperations.h"
#include "WrittenPoints.h"

namespace marknet {
namespace {

std::string markup(const std::string& written, const std::string& ipa) {
    return "[" + written + "](/" + ipa + "/)";
}

// An empty token is refused, as the + in the patterns below demands.
bool allBytesIn(const std::string& token, const char* set) {
    if (token.empty()) return false;
    for (char c : token)
        if (!std::char_traits<char>::find(set, std::char_traits<char>::length(set), c)) return false;
    return true;
}

// Whole match of \[.+\]\(/.+/\) (the wildcard takes any byte but a line end).
// Checked by hand: the regular-expression engine recurses once per character,
// which a long token would turn into a stack overflow.
bool isOverrideForm(const std::string& token) {
    const size_t n = token.size();
    // The shortest form is "[a](/b/)", eight bytes.
    if (n < 8 || token[0] != '[' || token.compare(n - 2, 2, "/)") != 0) return false;
    if (token.find_first_of("\n\r") != std::string::npos) return false;
    // The search starts at 2 so that at least one byte stands between the brackets. The closing
    // "/)" begins at n - 2, so p + 3 <= n - 3 leaves at least one byte of IPA; "[ab](//)" fails
    // here.
    for (size_t p = token.find("](/", 2); p != std::string::npos; p = token.find("](/", p + 1))
        if (p + 3 <= n - 3) return true;
    return false;
}

// ^[,.!?]+$
bool isPunctuationForm(const std::string& token) { return allBytesIn(token, ",.!?"); }
// ^[\d,.:\/\-]+$
bool isNumberForm(const std::string& token) { return allBytesIn(token, "0123456789,.:/-"); }

uint32_t firstCodePoint(const std::string& piece) {
    size_t pos = 0;
    return decodeUtf8At(piece, pos);
}

bool isHebrewLetterPiece(const std::string& piece) { return isHebrewLetter(firstCodePoint(piece)); }

bool isLetterWithMark(const std::vector<std::string>& pieces) {
    if (pieces.size() != 2 || !isHebrewLetterPiece(pieces[0])) return false;
    const uint32_t mark = firstCodePoint(pieces[1]);
    return mark == 0x0027 || mark == 0x05F4 || mark == 0x02BC;
}

bool hasInnerDoubleQuote(const std::vector<std::string>& pieces) {
    // Written as i + 2 < size because size() - 2 would wrap around for short tokens. The quote
    // must have a Hebrew letter directly on both sides, so one at either end of the word does not
    // count.
    for (size_t i = 0; i + 2 < pieces.size(); ++i)
        if (isHebrewLetterPiece(pieces[i]) && pieces[i + 1] == "\"" && isHebrewLetterPiece(pieces[i + 2]))
            return true;
    return false;
}

// The same eight points that isVowelPoint accepts. Dagesh is not among them, so a word carrying
// only dagesh goes to the dictionary.
bool isPointingTrigger(uint32_t c) {
    switch (c) {
        case 0x05B0: case 0x05B4: case 0x05B5: case 0x05B6: case 0x05B7: case 0x05B8: case 0x05B9: case 0x05BB:
            return true;
        default:
            return false;
    }
}

bool hasPointingTrigger(const std::string& token) {
    for (size_t pos = 0; pos < token.size();) {
        const int length = utf8SequenceLength(token, pos);
        if (isPointingTrigger(codePointAt(token, pos))) return true;
        // A step of at least one byte keeps the loop from standing still.
        pos += static_cast<size_t>(length > 0 ? length : 1);
    }
    return false;
}

std::string convertHebrewWord(const std::string& token, const mkn::WordDictionary& overrideDict) {
    for (const auto& row : tables::kPrefixDashReadings)
        if (token == row.key) return markup(token, row.value);
    if (hasPointingTrigger(token)) {
        // The diacritizer's reading supplies the whole word, then the token's own points correct
        // it. An empty result falls through to the dictionary.
        const std::string corrected = applyWrittenPoints(pointedToIpa(mkn::diacritize(token)), token);
        if (!corrected.empty()) return markup(token, corrected);
    }
    return mkn::lookupMarkup(overrideDict, token);
}

}  // namespace

bool regexFullMatch(const std::string& pattern, const std::string& text) {
    try {
        // The pattern is compiled anew on each call, inside the try so that an invalid pattern
        // also gives false.
        return std::regex_match(text, std::regex(pattern, std::regex::ECMAScript));
    } catch (...) {
        return false;
    }
}

std::vector<std::string> splitCharacters(const std::string& text) {
    std::vector<std::string> pieces;
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = static_cast<size_t>(utf8SequenceLength(text, pos));
        // substr cuts the last piece short when the lead byte promises more bytes than remain.
        pieces.push_back(text.substr(pos, length));
        pos += length;
    }
    return pieces;
}

std::string classifyToken(const std::string& token) {
    // Override comes first because its IPA may hold ASCII letters, which would make it "english".
    if (token.size() > 4 && token[0] == '[' && isOverrideForm(token)) return "override";
    // Must precede the number test, whose set also contains ',' and '.'; "..." would pass both.
    if (isPunctuationForm(token)) return "punctuation";
    if (isNumberForm(token)) return "number";
    const std::vector<std::string> pieces = splitCharacters(token);
    // Abbreviations contain Hebrew letters and have to be caught before the "hebrew" test.
    if (isLetterWithMark(pieces) || hasInnerDoubleQuote(pieces)) return "abbreviation";
    // One ASCII letter is enough, so a token mixing both scripts counts as English.
    for (char c : token)
        if (isAsciiLetter(static_cast<unsigned char>(c))) return "english";
    for (const std::string& piece : pieces)
        if (isHebrewLetterPiece(piece)) return "hebrew";
    return "other";
}

std::string convertWord(const std::string& token, const mkn::WordDictionary& acronymDict,
                        const mkn::WordDictionary& overrideDict, const mkn::WordDictionary& englishIpaDict) {
    const std::string kind = classifyToken(token);
    if (kind == "abbreviation") return mkn::lookupMarkup(acronymDict, token);
    if (kind == "english") return convertEnglishWord(token, englishIpaDict);
    if (kind == "hebrew") return convertHebrewWord(token, overrideDict);
    return token;  // override, punctuation, number, other
}

}  // namespace marknet
