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
// A space between a typographic double quote or guillemet and a digit
// beside it ("«16»" -> "« 16 »"), and a single typographic quote beside a
// digit made the apostrophe ("‘3,5’" -> "'3,5'"): the number rules take a
// non-ASCII byte beside a number for a letter of a word glued to it.
std::string spaceQuotesFromDigits(const std::string& text);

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

// Telephone numbers and numeric dates (the callbacks below read them).
std::string readPhoneNumbers(const std::string& text);
std::string readDates(const std::string& text);

// Dates, clock times, telephone numbers and fractions.
// year -1: a date without a year. Empty when the date is not in the calendar.
std::string readDate(int day, int month, int year);
std::string readFraction(int numerator, int denominator, bool spokenAsRatio);
std::string denominatorWord(int denominator, int numerator);
std::string readTimes(const std::string& text);
std::string readIsoDate(const Match& match, const std::string& input);
std::string readSlashDate(const Match& match, const std::string& input);
std::string readArticleDate(const Match& match, const std::string& input);
std::string readTimeMatch(const Match& match, const std::string& input);
std::string readPhoneMatch(const Match& match, const std::string& input);
std::string readFractionMatch(bool spokenAsRatio, const Match& match, const std::string& input);

// Ranges written with a hyphen brought to the en-dash form, en-dash ranges
// read as "X à Y", and fractions.
std::string readHyphenRanges(const std::string& text);
std::string readDashRanges(const std::string& text);
std::string readFractions(const std::string& text, bool spokenAsRatio);

// Amounts with a scale abbreviation and a currency sign ("8 M€", "US$5M")
// written as the amount, the scale's word and the currency's words.
std::string readScaledAmounts(const std::string& text);
// Symbols, domain endings and amounts with a currency sign or code.
std::string readAmountsAndSymbols(const std::string& text);
// Thousands separators (spaces, "," or "." before three digits) removed.
std::string stripDigitGrouping(const std::string& amount);
std::string readCodedDollarAmount(const Match& match, const std::string& input);
std::string readAmountDollarCode(const Match& match, const std::string& input);
std::string readAmountWithCode(const Match& match, const std::string& input);
std::string readAmountSymbolAfter(const Match& match, const std::string& input);
std::string readAmountSymbolBefore(const Match& match, const std::string& input);
std::string shieldIsoDate(const Match& match, const std::string& input);
std::string dashCodedCurrencyRange(const Match& match, const std::string& input);
std::string dashSuffixSymbolRange(const Match& match, const std::string& input);
std::string dashSymbolRange(const Match& match, const std::string& input);
std::string readCodedCurrencyRange(const Match& match, const std::string& input);
std::string readSuffixSymbolRange(const Match& match, const std::string& input);
std::string readSymbolRange(const Match& match, const std::string& input);

// Start finders (see replaceEachFrom) for the range and amount expressions,
// which begin with a currency sign, white space, "-" or a repeat of digits.
// A match beginning inside a run of digits would begin at the run's first
// digit as well, so only that one is offered; nextAmountStart offers the last
// three digits of each run too, for an amount read as groups of three.
size_t nextNumberStart(const std::string& text, size_t from, size_t searchStart);
size_t nextAmountStart(const std::string& text, size_t from, size_t searchStart);

// Digit-group spaces removed, numbers still in digits read, punctuation spaced.
std::string joinDigitGroups(const std::string& text);
std::string readOrdinals(const std::string& text);
std::string spacePunctuation(const std::string& text);

// Roman numerals, and the callbacks that read numbers left in digits.
std::string readRomanNumerals(const std::string& text);
std::string readRomanOrdinal(const Match& match, const std::string& input);
std::string readRomanCardinal(const Match& match, const std::string& input);
std::string readOrdinalSuffix(const Match& match, const std::string& input);
std::string readDecimalMatch(const Match& match, const std::string& input);
std::string readNumberToken(const Match& match, const std::string& input);

// A run of decimal digits (optionally led by "-") read as a cardinal; a run
// beyond the signed 64-bit range is read digit by digit.
std::string readDigitRun(const std::string& digits);

}  // namespace spellnet
