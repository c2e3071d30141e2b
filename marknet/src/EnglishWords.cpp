/*
 * Turns a Latin-script token into override markup that pairs it with its IPA. convertEnglishWord
 * peels off a leading Hebrew letter, tries the rest as a short acronym and only then looks it up
 * in the lexicon, whose IPA passes through normalizeEnglishIpa. An all-capital word of up to three
 * letters therefore never reaches the lexicon.
 */
#include "EnglishWords.h"

#include "PhonetizerTables.h"
#include "PointedNumberWords.h"
#include "TextOperations.h"

namespace marknet {

std::string convertEnglishWord(const std::string& token, const mkn::WordDictionary& englishIpaDict) {
    std::string prefixIpa;
    std::string rest = token;
    size_t pos = 0;
    if (isHebrewLetter(decodeUtf8At(token, pos))) {
        const std::string letter = token.substr(0, pos);
        // A letter without a row in the table stands for itself in the IPA.
        prefixIpa = letter;
        for (const auto& row : tables::kPrefixLetterReadings)
            if (letter == row.key) prefixIpa = row.value;
        rest = token.substr(pos);
        if (!rest.empty() && rest[0] == '-') rest.erase(0, 1);
    }

    int letters = 0;
    bool allUpper = true;
    for (char c : rest)
        if (isAsciiLetter(static_cast<unsigned char>(c))) {
            ++letters;
            if (c < 'A' || c > 'Z') allUpper = false;
        }
    // Only ASCII letters are counted, so "U.S." has two, both capitals, and is read as the names
    // of U and S with a space between.
    if (letters >= 1 && letters <= 3 && allUpper) {
        std::string names;
        for (char c : rest)
            if (c >= 'A' && c <= 'Z') {
                if (!names.empty()) names += ' ';
                names += englishLetterName(c);
            }
        return "[" + token + "](/" + prefixIpa + names + "/)";
    }

    const std::string ipa = mkn::lookupUppercase(englishIpaDict, rest);
    if (!ipa.empty()) return "[" + token + "](/" + prefixIpa + normalizeEnglishIpa(ipa) + "/)";
    return token;
}

std::string normalizeEnglishIpa(const std::string& ipa) {
    std::string out = replaceLiteralAll(ipa, "\xCD\xA1", "");  // tie bar
    out = replaceLiteralAll(out, "\xCB\x8C", "");               // secondary stress
    // Rows are applied in turn to the result of the rows before, and diphthongs go first, while
    // their symbols are still as the lexicon wrote them.
    for (const auto& row : tables::kEnglishDiphthongs) out = replaceLiteralAll(out, row.key, row.value);
    for (const auto& row : tables::kEnglishSymbols) out = replaceLiteralAll(out, row.key, row.value);
    return out;
}

}  // namespace marknet
