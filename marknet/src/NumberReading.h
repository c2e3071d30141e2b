// Reading free-standing numbers of (pointed) Hebrew text as pointed Hebrew
// cardinal words.
#pragma once

#include <string>

namespace marknet {

// Every free-standing number written in digits (optional minus sign, optional
// '.' or ',' fraction) becomes pointed number words, set off by one space.
// Digits glued to letters, override markup "[..](/../)" and values beyond the
// signed 64-bit range pass through unchanged.
std::string readNumbers(const std::string& text);
// Unpointed words of n, separated by single spaces; n must not be the most
// negative 64-bit value.
std::string numberToHebrewWords(long long n);
// Words for 1..999 (feminine last element, respectively masculine); "" for n <= 0.
std::string feminineBelowThousand(int n);
std::string masculineBelowThousand(int n);
// Words for 1..99; "" for n <= 0.
std::string feminineBelowHundred(int n);
std::string masculineBelowHundred(int n);
// The count in front of the thousands word, for 11..99.
std::string thousandsCountWords(int n);
// Joins with the conjunction unless `right` already holds one.
std::string joinWithVav(const std::string& left, const std::string& right);

}  // namespace marknet
