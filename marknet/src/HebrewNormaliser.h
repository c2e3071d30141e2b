// The Hebrew text normaliser: turns raw text into the text the phonetization
// pipeline tokenises. Numbers, dates, times, phone numbers and symbols are read
// as Hebrew words, brackets and dashes become comma pauses, quotes, apostrophes
// and spaces are unified, and long clauses get pauses before connectives.
#pragma once

#include <string>

namespace marknet {

// Never rejects input; the result has no leading or trailing space, tab, LF
// or CR and no run of two or more spaces.
std::string normalizeHebrew(const std::string& text);

// A one-letter prefix glued by a dash to a Hebrew or Latin word gets a space
// after the dash.
std::string markPrefixDashes(const std::string& text);

}  // namespace marknet
