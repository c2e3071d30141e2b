// Passes of the French normaliser. Each takes the whole UTF-8 text and
// returns a new one; callbacks are what the passes install on their matches.
// Like the expression cache's users, the passes are entered by one thread at
// a time per text, though any thread may run them.
#pragma once

#include <map>
#include <string>

#include "RegexServices.h"

namespace spellnet {

// Character clean-up: the first pass (one Unicode form, one kind of space, no
// ligatures) and the next-to-last (left-over symbols become the mark "_",
// the text framed by a mark at each end).
std::string normalizeCharacters(const std::string& text);
std::string filterCharacters(const std::string& text);

// Abbreviations and titles written out ("M." -> "Monsieur ").
std::string expandAbbreviations(const std::string& text);

// Fixed acronyms spelled letter by letter, then lone letters named.
std::string spellAcronyms(const std::string& text);
std::string nameSingleLetters(const std::string& text);
std::string lookupAcronym(const Match& match, const std::string& input);
std::string nameLetter(const Match& match, const std::string& input);

// E-mail and web addresses and @-handles spelled; numbers with unit
// abbreviations given the unit's words.
std::string readWebAddresses(const std::string& text);
std::string readUnits(const std::string& text);
std::string spellAddressSymbols(const std::string& address);
// A backslash before each of $ ( ) * + . / ? [ \ ] ^ { | }.
std::string escapeRegex(const std::string& text);
std::string spellAddress(const Match& match, const std::string& input);
std::string readUrl(const Match& match, const std::string& input);
std::string readUnitMatch(const std::map<std::string, std::string>& units, const Match& match,
                          const std::string& input);
// Group 1 with a space after it / before it.
std::string spaceAfterMark(const Match& match, const std::string& input);
std::string spaceBeforeMark(const Match& match, const std::string& input);

}  // namespace spellnet
