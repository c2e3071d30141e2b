// The normaliser's passes over digits in special shapes: phone numbers,
// durations, clock times and ranges, fractions, decimal numbers, and digit
// strings that are codes rather than quantities.
#pragma once

#include <string>

namespace marknet {

std::string replacePhoneNumbers(const std::string& text);
std::string replaceDurations(const std::string& text);
std::string replaceClockTimes(const std::string& text);
std::string replaceFractions(const std::string& text);
std::string replaceDecimals(const std::string& text);
// Standalone runs with a leading zero are spelt digit by digit; standalone
// six-digit runs not ending in 000 are spelt with comma pauses.
std::string spellDigitStrings(const std::string& text);

}  // namespace marknet
