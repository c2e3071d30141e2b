#include "NormalizeFrench.h"

#include "FrenchPasses.h"

namespace spellnet {

std::string normalizeFrench(const std::string& text)
{
    if (text.empty())
        return text;
    std::string out = spaceQuotesFromDigits(normalizeCharacters(text));
    out = expandAbbreviations(out);
    out = readWebAddresses(out);
    // Before the units and the lone letters: the "M" of "8 M€" is a scale,
    // neither metres nor the letter's name.
    out = readScaledAmounts(out);
    // A number's unit or hour mark is often a lone letter ("100 m", "8 h"):
    // it is read with its number before lone letters are named, or it would
    // be spoken as the letter's name. Before the acronyms too, so that the
    // letters an acronym is spelled into are never taken for a unit.
    out = readUnits(out);
    out = readTimes(out);
    out = spellAcronyms(out);
    out = nameSingleLetters(out);
    out = readRomanNumerals(out);
    out = readPhoneNumbers(out);
    out = readDates(out);
    out = readHyphenRanges(out);
    out = readDashRanges(out);
    out = readFractions(out, true);
    out = readAmountsAndSymbols(out);
    out = joinDigitGroups(out);
    out = readOrdinals(out);
    out = spacePunctuation(out);
    out = squeezeBlanks(out);
    out = filterCharacters(out);
    return normalizeNfcFold(out);
}

}  // namespace spellnet
