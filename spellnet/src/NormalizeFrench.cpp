#include "NormalizeFrench.h"

#include "FrenchPasses.h"

namespace spellnet {

std::string normalizeFrench(const std::string& text)
{
    if (text.empty())
        return text;
    std::string out = normalizeCharacters(text);
    out = expandAbbreviations(out);
    out = readWebAddresses(out);
    out = spellAcronyms(out);
    out = nameSingleLetters(out);
    out = readUnits(out);
    out = readRomanNumerals(out);
    out = readPhoneNumbers(out);
    out = readDates(out);
    out = readTimes(out);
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
