// The normaliser's passes over numeric dates: day/month(/year) patterns read
// with a month name, two-digit years 24 and 25 written in full, and a day
// number in front of a month name read as its day word.
#pragma once

#include <string>

namespace marknet {

std::string replaceNumericDates(const std::string& text);
std::string expandShortYears(const std::string& text);
std::string replaceDayMonthNumbers(const std::string& text);

}  // namespace marknet
