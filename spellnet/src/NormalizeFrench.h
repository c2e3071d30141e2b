// French text to the lower-case spoken words the phonetizer's model reads:
// numbers, dates, times, amounts, units, telephone numbers, addresses,
// abbreviations and acronyms become words; punctuation becomes boundary
// marks "_"; the result is framed by a mark at each end ("" stays "").
#pragma once

#include <string>

namespace spellnet {

std::string normalizeFrench(const std::string& text);

}  // namespace spellnet
