// Spoken digit groups of phone numbers and the feminine number words of clock
// hours and minutes.
#pragma once

#include <string>

namespace marknet {

// Exactly 10 bytes: "1800"/"1700"/"1900" numbers in groups of 4, 3, 3, others
// 3, 3, 4; any other length comes back unchanged. Digits stay digits.
std::string readTenDigitPhone(const std::string& digits);
// Exactly 9 bytes: a two-digit area code (02, 03, 04, 08, 09) in groups of
// 2, 3, 4, others 3, 3, 3; any other length comes back unchanged.
std::string readNineDigitPhone(const std::string& digits);
// Feminine words for 0 <= n <= 99 (hours and minutes); other values give "".
std::string clockNumberWords(int n);

}  // namespace marknet
